#pragma once

#include <cstddef>
#include <span>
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
using RelativeDistinguishedName = std::span<const NameAttribute>;

// An X.501 Name: its RDNs in the order of the RDNSequence. The attributes of all RDNs lie in
// one list, each RDN being a run of it, so a name costs two allocations however many RDNs it
// holds.
class DecodedName {
 public:
  DecodedName() = default;
  // The RDNs and their members, as written: {{a, b}, {}, {c}}.
  DecodedName(const std::vector<std::vector<NameAttribute>>& rdns) {
    for (const auto& rdn : rdns) {
      beginRdn();
      for (const NameAttribute& attribute : rdn) appendToLastRdn(attribute);
    }
  }

  // Room for that many RDNs and attributes in all.
  void reserve(std::size_t rdns, std::size_t attributes) {
    rdnEnds_.reserve(rdns);
    attributes_.reserve(attributes);
  }

  // Starts a new RDN without members after the others.
  void beginRdn() { rdnEnds_.push_back(attributes_.size()); }
  // Appends a member to the last RDN; there must be one.
  void appendToLastRdn(NameAttribute attribute) {
    attributes_.push_back(std::move(attribute));
    ++rdnEnds_.back();
  }

  std::size_t rdnCount() const { return rdnEnds_.size(); }
  RelativeDistinguishedName rdn(std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : rdnEnds_[index - 1];
    return std::span(attributes_).subspan(begin, rdnEnds_[index] - begin);
  }
  // Every attribute of every RDN, in encoded order.
  std::span<const NameAttribute> attributes() const { return attributes_; }

  friend bool operator==(const DecodedName&, const DecodedName&) = default;

 private:
  std::vector<NameAttribute> attributes_;
  std::vector<std::size_t> rdnEnds_;  // one past the last member of each RDN
};

}  // namespace certlist
