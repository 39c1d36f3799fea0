#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "der/object_identifier.h"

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
// holds; a name that is cleared and filled again reuses them, and its values' room too.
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

  // Removes every RDN. The attributes stay allocated, to be handed out again by addToLastRdn.
  void clear() {
    used_ = 0;
    rdnEnds_.clear();
  }

  // Starts a new RDN without members after the others.
  void beginRdn() { rdnEnds_.push_back(used_); }
  // Appends a member to the last RDN; there must be one.
  void appendToLastRdn(NameAttribute attribute) { addToLastRdn() = std::move(attribute); }
  // Appends a member with an empty value to the last RDN, which must exist, and returns it to be
  // filled in; its type is unspecified until set.
  NameAttribute& addToLastRdn() {
    if (used_ == attributes_.size()) attributes_.emplace_back();
    NameAttribute& member = attributes_[used_++];
    member.value.clear();
    ++rdnEnds_.back();
    return member;
  }

  std::size_t rdnCount() const { return rdnEnds_.size(); }
  RelativeDistinguishedName rdn(std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : rdnEnds_[index - 1];
    return attributes().subspan(begin, rdnEnds_[index] - begin);
  }
  // Every attribute of every RDN, in encoded order.
  std::span<const NameAttribute> attributes() const { return std::span(attributes_).first(used_); }

  friend bool operator==(const DecodedName& a, const DecodedName& b) {
    return a.rdnEnds_ == b.rdnEnds_ && std::ranges::equal(a.attributes(), b.attributes());
  }

 private:
  std::vector<NameAttribute> attributes_;  // the first used_ are this name's
  std::size_t used_ = 0;
  std::vector<std::size_t> rdnEnds_;  // one past the last member of each RDN
};

}  // namespace certlist
