#pragma once

#include <string>
#include <vector>

#include "certificates/object_identifier.h"

namespace certlist {

// One AttributeTypeAndValue as decoded. The value is the decoded text: UTF-8, except for a
// TeletexString, whose content octets are kept unchanged and need not be UTF-8.
struct NameAttribute {
  ObjectIdentifier type;
  std::string value;

  friend bool operator==(const NameAttribute&, const NameAttribute&) = default;
};

// A RelativeDistinguishedName: its members in encoded order, neither sorted nor merged; it may
// be empty.
using RelativeDistinguishedName = std::vector<NameAttribute>;

// An X.501 Name: its RDNs in the order of the RDNSequence.
struct DecodedName {
  std::vector<RelativeDistinguishedName> rdns;

  friend bool operator==(const DecodedName&, const DecodedName&) = default;
};

}  // namespace certlist
