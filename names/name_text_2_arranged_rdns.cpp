/*
 * Lays the grouped values out as one flat member list cut into RDNs by end indexes, leaving out
 * empty groups.
 */
#include "names/name_text_2_arranged_rdns.h"

#include <array>

#include "names/attribute_labels.h"

namespace certlist {

namespace {

struct LabelledValues {
  LabelledType type;
  std::span<const std::string_view> values;
};

// The caller must pass at least one value; with none, an RDN without members would be recorded.
void appendRdn(ArrangedRdns& arranged, const LabelledValues& rdn) {
  const ObjectIdentifier& type = objectIdentifierOf(rdn.type);
  // The view is copied and the type outlives the program's use of it, so the result does not
  // depend on the GroupedName, which may be a temporary.
  for (const std::string_view value : rdn.values) arranged.members.push_back({&type, value});
  // Recorded after the members: RDNs of one and then two members give the ends 1 and 3, so the
  // second spans members 1 and 2.
  arranged.rdnEnds.push_back(arranged.members.size());
}

}  // namespace

ArrangedRdns arrangeRDNs(const GroupedName& grouped) {
  const std::array<LabelledValues, 7> valueLists{{
      {LabelledType::countryName, grouped.countryName},
      {LabelledType::stateOrProvinceName, grouped.stateOrProvinceName},
      {LabelledType::localityName, grouped.localityName},
      {LabelledType::streetAddress, grouped.streetAddress},
      {LabelledType::postalCode, grouped.postalCode},
      {LabelledType::organizationName, grouped.organizationName},
      {LabelledType::organizationalUnitName, grouped.organizationalUnitName},
  }};
  // Each span covers the field itself and so has one element even when the value is empty;
  // emptiness must be tested on the value.
  const std::array<LabelledValues, 2> singleValues{{
      {LabelledType::commonName, std::span(&grouped.commonName, 1)},
      {LabelledType::serialNumber, std::span(&grouped.serialNumber, 1)},
  }};

  // An upper bound, since both single values are counted even if they are left out later; the
  // vectors therefore never grow while being filled.
  std::size_t memberCount = grouped.otherAttributes.size() + singleValues.size();
  for (const LabelledValues& list : valueLists) memberCount += list.values.size();
  ArrangedRdns arranged;
  arranged.members.reserve(memberCount);
  arranged.rdnEnds.reserve(grouped.otherAttributes.size() + valueLists.size() +
                           singleValues.size());

  for (const NameAttribute* attribute : grouped.otherAttributes) {
    arranged.members.push_back({&attribute->type, attribute->value});
    arranged.rdnEnds.push_back(arranged.members.size());
  }
  for (const LabelledValues& list : valueLists) {
    if (!list.values.empty()) appendRdn(arranged, list);
  }
  // An empty commonName or serialNumber stands for none at all.
  for (const LabelledValues& single : singleValues) {
    if (!single.values.front().empty()) appendRdn(arranged, single);
  }
  return arranged;
}

}  // namespace certlist
