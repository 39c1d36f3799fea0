#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "basics/bytes.h"
#include "basics/utf8.h"
#include "der/object_identifier.h"

namespace certlist {

// The form of an attribute whose type has no label: the dotted type, "=#", and the lowercase
// hexadecimal of the value re-encoded as one DER element (X.690): PrintableString (0x13) when
// every octet is in the X.680 PrintableString set, else UTF8String (0x0C) when the value is
// well-formed UTF-8, with a definite length in the fewest octets and the value's octets as
// content. Nothing (a refusal) when the value is neither.
std::optional<std::string> unlabelledAttributeText(const ObjectIdentifier& type,
                                                   std::string_view value);

// Appends the unlabelled form to `text` and returns true, or returns false and leaves `text`
// alone on a refusal.
bool appendUnlabelledAttributeText(std::string& text, const ObjectIdentifier& type,
                                   std::string_view value);

// As appendUnlabelledAttributeText, for a type given as the content octets of its OBJECT
// IDENTIFIER, which the object identifier rules accept. A value known to be well-formed UTF-8
// is not read as UTF-8 again.
bool appendUnlabelledAttributeTextOfContent(std::string& text, Bytes typeContent,
                                            std::string_view value, TextForm form);

}  // namespace certlist
