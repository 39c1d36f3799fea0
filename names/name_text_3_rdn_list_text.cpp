/*
 * Walks the arranged RDNs backwards, adding the separators and leaving each member's text to
 * appendAttributeText.
 */
#include "names/name_text_3_rdn_list_text.h"

#include "names/attribute_text.h"

namespace certlist {

void appendRdnListText(std::string& text, const ArrangedRdns& arranged) {
  // The index is one past the RDN being written, so the unsigned count can end at 0 without
  // wrapping: three RDNs are written as 2, 1, 0.
  for (std::size_t index = arranged.rdnCount(); index > 0; --index) {
    if (index != arranged.rdnCount()) text += ',';
    bool firstMember = true;
    for (const ArrangedAttribute& member : arranged.rdn(index - 1)) {
      if (!firstMember) text += '+';
      firstMember = false;
      appendAttributeText(text, *member.type, member.value);
    }
  }
}

std::string rdnListText(const ArrangedRdns& arranged) {
  std::string text;
  appendRdnListText(text, arranged);
  return text;
}

}  // namespace certlist
