#include "names/name_text.h"

#include "names/arranged_rdns.h"
#include "names/grouped_name.h"
#include "names/rdn_list_text.h"

namespace certlist {

std::string nameText(const DecodedName& name) {
  return rdnListText(arrangeRDNs(groupNameAttributes(name)));
}

void appendNameText(std::string& text, const DecodedName& name) {
  appendRdnListText(text, arrangeRDNs(groupNameAttributes(name)));
}

void appendNameText(std::string& text, const DecodedName& name, NameTextRoom& room) {
  groupNameAttributes(name, room.grouped);
  arrangeRDNs(room.grouped, room.arranged);
  appendRdnListText(text, room.arranged);
}

}  // namespace certlist
