#pragma once

#include <string>

#include "der/object_identifier.h"

namespace certlist {

// The dotted text of an object identifier: its arcs in decimal, joined by "." (2.5.4.3).
std::string objectIdentifierText(const ObjectIdentifier& identifier);

// Appends the dotted text to `text`.
void appendObjectIdentifierText(std::string& text, const ObjectIdentifier& identifier);

}  // namespace certlist
