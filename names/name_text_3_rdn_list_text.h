#pragma once

#include <string>

#include "names/name_text_2_arranged_rdns.h"

namespace certlist {

// The arranged RDNs written from the last to the first, joined by ","; the members of one RDN in
// their order, joined by "+". No spaces are added; no RDNs give the empty text.
std::string rdnListText(const ArrangedRdns& arranged);
void appendRdnListText(std::string& text, const ArrangedRdns& arranged);

}  // namespace certlist
