#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "der/object_identifier.h"
#include "names/name_text_1_grouped_attributes.h"

namespace certlist {

// One member of an arranged RDN: a type and a value text, both held elsewhere.
struct ArrangedAttribute {
  const ObjectIdentifier* type;
  std::string_view value;
};

// The arranged RDN list, kept flat so that a name of many RDNs costs two allocations, not one
// per RDN: the members of all RDNs in order, and for each RDN the index in `members` just past
// its last member. Every RDN has at least one member.
struct ArrangedRdns {
  std::vector<ArrangedAttribute> members;
  std::vector<std::size_t> rdnEnds;

  std::size_t rdnCount() const { return rdnEnds.size(); }
  std::span<const ArrangedAttribute> rdn(std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : rdnEnds[index - 1];
    return std::span<const ArrangedAttribute>(members).subspan(begin, rdnEnds[index] - begin);
  }
};

// The RDNs to write, first to last: one per attribute without a label, in certificate order;
// then one per non-empty value list, each holding all its values, in the order countryName,
// stateOrProvinceName, localityName, streetAddress, postalCode, organizationName,
// organizationalUnitName; then commonName and serialNumber when not empty. Refers into the
// grouped name's DecodedName, which must outlive the result.
ArrangedRdns arrangeRDNs(const GroupedName& grouped);

}  // namespace certlist
