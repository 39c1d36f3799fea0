#pragma once

// Shorthands for building names in tests, and renderings that let a failing table row show its
// input whatever octets it holds.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basics/utf8.h"
#include "certificates/decoded_name.h"
#include "support/der_builder.h"

namespace certlist::name_testing {

// The octets with everything outside printable ASCII, and the backslash, written as \xNN.
inline std::string printable(std::string_view octets) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string shown;
  for (const char character : octets) {
    const auto octet = static_cast<std::uint8_t>(character);
    if (octet >= 0x20 && octet < 0x7F && character != '\\') {
      shown += character;
    } else {
      shown += "\\x";
      shown += kDigits[static_cast<std::size_t>(octet >> 4)];
      shown += kDigits[static_cast<std::size_t>(octet & 0x0F)];
    }
  }
  return shown;
}

inline std::string dotted(const ObjectIdentifier& type) {
  std::string text;
  for (const std::uint32_t arc : type.arcs) {
    if (!text.empty()) text += '.';
    text += std::to_string(arc);
  }
  return text;
}

// A name as {type=value + type=value} {type=value}, in certificate order.
inline std::string describe(const DecodedName& name) {
  std::string text;
  for (std::size_t index = 0; index < name.rdnCount(); ++index) {
    const RelativeDistinguishedName rdn = name.rdn(index);
    if (!text.empty()) text += ' ';
    text += '{';
    for (std::size_t member = 0; member < rdn.size(); ++member) {
      if (member > 0) text += " + ";
      text += dotted(rdn[member].type) + '=' + printable(rdn[member].value);
    }
    text += '}';
  }
  return text.empty() ? "no RDNs" : text;
}

// The Name element that decodes to name: each type as an OBJECT IDENTIFIER, each value as a
// UTF8String, or as a TeletexString when it is not UTF-8.
inline testing::Octets nameElement(const DecodedName& name) {
  testing::Octets rdns;
  for (std::size_t index = 0; index < name.rdnCount(); ++index) {
    testing::Octets members;
    for (const NameAttribute& member : name.rdn(index)) {
      const std::uint8_t valueIdentifier = isWellFormedUtf8(member.value) ? 0x0C : 0x14;
      const testing::Octets element =
          testing::sequence({testing::oid(dotted(member.type)),
                             testing::der(valueIdentifier, testing::text(member.value))});
      members.insert(members.end(), element.begin(), element.end());
    }
    const testing::Octets rdn = testing::der(0x31, members);
    rdns.insert(rdns.end(), rdn.begin(), rdn.end());
  }
  return testing::der(0x30, rdns);
}

inline NameAttribute attribute(std::initializer_list<std::uint32_t> arcs, std::string value) {
  return NameAttribute{ObjectIdentifier{arcs}, std::move(value)};
}

inline NameAttribute commonName(std::string value) {
  return attribute({2, 5, 4, 3}, std::move(value));
}
inline NameAttribute serialNumber(std::string value) {
  return attribute({2, 5, 4, 5}, std::move(value));
}
inline NameAttribute countryName(std::string value) {
  return attribute({2, 5, 4, 6}, std::move(value));
}
inline NameAttribute localityName(std::string value) {
  return attribute({2, 5, 4, 7}, std::move(value));
}
inline NameAttribute stateOrProvinceName(std::string value) {
  return attribute({2, 5, 4, 8}, std::move(value));
}
inline NameAttribute streetAddress(std::string value) {
  return attribute({2, 5, 4, 9}, std::move(value));
}
inline NameAttribute organizationName(std::string value) {
  return attribute({2, 5, 4, 10}, std::move(value));
}
inline NameAttribute organizationalUnitName(std::string value) {
  return attribute({2, 5, 4, 11}, std::move(value));
}
inline NameAttribute postalCode(std::string value) {
  return attribute({2, 5, 4, 17}, std::move(value));
}

}  // namespace certlist::name_testing
