#pragma once

#include <string>
#include <string_view>

#include "basics/utf8.h"

namespace certlist {

// A value as it stands after a label: backslash before each of , + " \ < > ; before a space
// that is the first or last character, and before a "#" that is the first; nothing else is
// escaped, control characters and non-ASCII included. Each octet at which no well-formed UTF-8
// sequence begins is written as U+FFFD (EF BF BD).
std::string escapeAttributeValue(std::string_view value);

// Appends the escaped value to `text`. A value known to be well-formed UTF-8 is not read as
// UTF-8 again: its octets of 0x80 and above are copied as they are.
void appendEscapedAttributeValue(std::string& text, std::string_view value,
                                 TextForm form = TextForm::kAnyOctets);

}  // namespace certlist
