#pragma once

#include <string>
#include <string_view>

#include "basics/bytes.h"
#include "basics/utf8.h"
#include "der/object_identifier.h"

namespace certlist {

// The text of one RDN member. A labelled type gives its label, "=" and the escaped value
// (CN=Example CA); any other type gives the unlabelled form (2.5.4.12=#13074d616e61676572), or,
// when the value is not well-formed UTF-8 and so cannot be re-encoded, the dotted type, "=" and
// the escaped value.
std::string attributeText(const ObjectIdentifier& type, std::string_view value);

// Appends the member's text to `text`.
void appendAttributeText(std::string& text, const ObjectIdentifier& type, std::string_view value);

// Appends the text of a member whose type has no label, given as the content octets of its
// OBJECT IDENTIFIER (which the object identifier rules accept): the unlabelled form, or its
// fallback, as appendAttributeText writes them. A value known to be well-formed UTF-8 is not
// read as UTF-8 again.
void appendUnlabelledMemberText(std::string& text, Bytes typeContent, std::string_view value,
                                TextForm form);

}  // namespace certlist
