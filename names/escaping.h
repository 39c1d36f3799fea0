#pragma once

#include <string>
#include <string_view>

namespace certlist {

// A value as it stands after a label: backslash before each of , + " \ < > ; before a space
// that is the first or last character, and before a "#" that is the first; nothing else is
// escaped, control characters and non-ASCII included. Each octet at which no well-formed UTF-8
// sequence begins is written as U+FFFD (EF BF BD).
std::string escapeAttributeValue(std::string_view value);

// Appends the escaped value to `text`.
void appendEscapedAttributeValue(std::string& text, std::string_view value);

}  // namespace certlist
