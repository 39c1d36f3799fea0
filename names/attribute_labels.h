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

// As labelledTypeOf, for a type given as the content octets of its OBJECT IDENTIFIER, which the
// object identifier rules accept.
std::optional<LabelledType> labelledTypeOfContent(Bytes type);

// The label written before "=" ("CN", "SERIALNUMBER", "C", ...).
std::string_view labelOf(LabelledType type);

// The object identifier 2.5.4.x of a labelled type; lives as long as the program.
const ObjectIdentifier& objectIdentifierOf(LabelledType type);

}  // namespace certlist
