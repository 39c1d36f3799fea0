#pragma once

#include <string>

#include "certificates/decoded_name.h"
#include "names/arranged_rdns.h"
#include "names/grouped_name.h"

namespace certlist {

// The one-line text of a subject name: attributes of the nine labelled types grouped by type in
// a fixed order, every other attribute as its dotted type and a hexadecimal DER re-encoding of
// its value, the last RDN first, with backslash escapes. Never fails.
std::string nameText(const DecodedName& name);
// As nameText, appended to text.
void appendNameText(std::string& text, const DecodedName& name);

// The room that the steps of the name text take, kept from one name to the next so that writing
// many names allocates only while they grow.
struct NameTextRoom {
  GroupedName grouped;
  ArrangedRdns arranged;
};

// As appendNameText, with the steps' room taken from room.
void appendNameText(std::string& text, const DecodedName& name, NameTextRoom& room);

}  // namespace certlist
