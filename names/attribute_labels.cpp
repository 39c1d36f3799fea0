#include "names/attribute_labels.h"

#include <array>

#include "der/der_reader.h"

namespace certlist {

namespace {

constexpr std::array<std::uint32_t, 3> kIdAt{2, 5, 4};

}  // namespace

namespace {

// 2.5.4.x with x below 128, in the fewest octets: how nearly every name attribute type stands.
constexpr std::uint8_t kIdAtContent[] = {0x55, 0x04};

}  // namespace

std::optional<LabelledType> labelledTypeOf(const ObjectIdentifier& type) {
  const auto& arcs = type.arcs;
  if (arcs.size() != 4 || arcs[0] != kIdAt[0] || arcs[1] != kIdAt[1] || arcs[2] != kIdAt[2]) {
    return std::nullopt;
  }
  return labelledTypeUnderIdAt(arcs[3]);
}

std::optional<LabelledType> labelledTypeOfOtherContent(Bytes type) {
  // Only a first sub-identifier of 85 gives 2.5: in one octet, or after superfluous 0x80 octets.
  if (type.empty() || (type[0] != kIdAtContent[0] && type[0] != 0x80)) return std::nullopt;
  // Any other content, including 2.5.4.x written with superfluous 0x80 octets, by its arcs.
  const std::optional<ObjectIdentifier> arcs = parseObjectIdentifierContent(type);
  if (!arcs) return std::nullopt;
  return labelledTypeOf(*arcs);
}

std::string_view labelOf(LabelledType type) {
  switch (type) {
    case LabelledType::commonName:
      return "CN";
    case LabelledType::serialNumber:
      return "SERIALNUMBER";
    case LabelledType::countryName:
      return "C";
    case LabelledType::localityName:
      return "L";
    case LabelledType::stateOrProvinceName:
      return "ST";
    case LabelledType::streetAddress:
      return "STREET";
    case LabelledType::organizationName:
      return "O";
    case LabelledType::organizationalUnitName:
      return "OU";
    case LabelledType::postalCode:
      return "POSTALCODE";
  }
  return {};
}

const ObjectIdentifier& objectIdentifierOf(LabelledType type) {
  // Indexed by the last arc, so 2.5.4.0 to 2.5.4.17; only the labelled ones are handed out.
  static const std::array<ObjectIdentifier, 18> byLastArc = [] {
    std::array<ObjectIdentifier, 18> identifiers;
    for (std::uint32_t arc = 0; arc < identifiers.size(); ++arc) {
      identifiers[arc] = ObjectIdentifier{{kIdAt[0], kIdAt[1], kIdAt[2], arc}};
    }
    return identifiers;
  }();
  return byLastArc[static_cast<std::size_t>(type)];
}

}  // namespace certlist
