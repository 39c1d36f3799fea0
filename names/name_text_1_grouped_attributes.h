#pragma once

#include <string_view>
#include <vector>

#include "certificates/decoded_name.h"

namespace certlist {

// A name's attributes gathered by type, its RDN structure given up. The views and pointers
// refer into the DecodedName it was grouped from, which must outlive it.
struct GroupedName {
  // The values of each listed type in certificate order; empty values are entries too.
  std::vector<std::string_view> countryName;
  std::vector<std::string_view> stateOrProvinceName;
  std::vector<std::string_view> localityName;
  std::vector<std::string_view> streetAddress;
  std::vector<std::string_view> postalCode;
  std::vector<std::string_view> organizationName;
  std::vector<std::string_view> organizationalUnitName;
  // The last value of the type, or empty when there is none.
  std::string_view commonName;
  std::string_view serialNumber;
  // Every attribute of a type without a label, in certificate order.
  std::vector<const NameAttribute*> otherAttributes;
};

// Gathers the attributes of `name` by type in one pass; members of a multi-valued RDN count
// exactly like attributes in RDNs of their own.
GroupedName groupNameAttributes(const DecodedName& name);

}  // namespace certlist
