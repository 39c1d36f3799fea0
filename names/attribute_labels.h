#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "basics/bytes.h"
#include "der/object_identifier.h"

namespace certlist {

// The nine X.520 attribute types that the name text writes with a label; each value is the
// type's last arc under id-at (2.5.4).
enum class LabelledType : std::uint32_t {
  commonName = 3,
  serialNumber = 5,
  countryName = 6,
  localityName = 7,
  stateOrProvinceName = 8,
  streetAddress = 9,
  organizationName = 10,
  organizationalUnitName = 11,
  postalCode = 17,
};

// The labelled type that `type` is, if any: only 2.5.4.x with exactly four arcs qualifies.
std::optional<LabelledType> labelledTypeOf(const ObjectIdentifier& type);

// The labelled type whose last arc under id-at (2.5.4) is lastArc, if any.
constexpr std::optional<LabelledType> labelledTypeUnderIdAt(std::uint32_t lastArc) {
  constexpr std::uint32_t kLabelledArcs =
      1u << 3 | 1u << 5 | 1u << 6 | 1u << 7 | 1u << 8 | 1u << 9 | 1u << 10 | 1u << 11 | 1u << 17;
  if (lastArc >= 32 || ((kLabelledArcs >> lastArc) & 1u) == 0) return std::nullopt;
  return static_cast<LabelledType>(lastArc);
}

// As labelledTypeOfContent, for any content but the three octets of 2.5.4.x with x below 128.
std::optional<LabelledType> labelledTypeOfOtherContent(Bytes type);

// As labelledTypeOf, for a type given as the content octets of its OBJECT IDENTIFIER, which the
// object identifier rules accept. 2.5.4.x with x below 128 in the fewest octets, how nearly every
// name attribute type stands, is told here, where a name's writing inlines it.
inline std::optional<LabelledType> labelledTypeOfContent(Bytes type) {
  if (type.size() == 3 && type[0] == 0x55 && type[1] == 0x04 && type[2] < 0x80) {
    return labelledTypeUnderIdAt(type[2]);
  }
  return labelledTypeOfOtherContent(type);
}

// The label written before "=" ("CN", "SERIALNUMBER", "C", ...).
std::string_view labelOf(LabelledType type);

// The object identifier 2.5.4.x of a labelled type; lives as long as the program.
const ObjectIdentifier& objectIdentifierOf(LabelledType type);

}  // namespace certlist
