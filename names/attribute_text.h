#pragma once

#include <string>
#include <string_view>

#include "der/object_identifier.h"

namespace certlist {

// The text of one RDN member. A labelled type gives its label, "=" and the escaped value
// (CN=Example CA); any other type gives the unlabelled form (2.5.4.12=#13074d616e61676572), or,
// when the value is not well-formed UTF-8 and so cannot be re-encoded, the dotted type, "=" and
// the escaped value.
std::string attributeText(const ObjectIdentifier& type, std::string_view value);

// Appends the member's text to `text`.
void appendAttributeText(std::string& text, const ObjectIdentifier& type, std::string_view value);

}  // namespace certlist
