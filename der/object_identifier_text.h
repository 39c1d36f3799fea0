#pragma once

#include <string>

#include "basics/bytes.h"
#include "der/object_identifier.h"

namespace certlist {

// The dotted text of an object identifier: its arcs in decimal, joined by "." (2.5.4.3).
std::string objectIdentifierText(const ObjectIdentifier& identifier);

// Appends the dotted text to `text`.
void appendObjectIdentifierText(std::string& text, const ObjectIdentifier& identifier);

// Appends the dotted text of the object identifier whose content octets are validContent, which
// the object identifier rules accept: written sub-identifier by sub-identifier as it is read,
// without building the arcs. The same text as appendObjectIdentifierText of its arcs.
void appendObjectIdentifierTextOfContent(std::string& text, Bytes validContent);

}  // namespace certlist
