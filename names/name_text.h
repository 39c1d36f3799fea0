#pragma once

#include <string>

#include "certificates/decoded_name.h"

namespace certlist {

// The one-line text of a subject name: attributes of the nine labelled types grouped by type in
// a fixed order, every other attribute as its dotted type and a hexadecimal DER re-encoding of
// its value, the last RDN first, with backslash escapes. Never fails.
std::string nameText(const DecodedName& name);
// As nameText, appended to text.
void appendNameText(std::string& text, const DecodedName& name);

}  // namespace certlist
