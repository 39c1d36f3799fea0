#include "certificates/extensions.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>

#include "certificates/extension_object_identifier.h"
#include "certificates/extension_values.h"
#include "der/der_reader.h"

namespace certlist {

namespace {

constexpr const char* kMalformedExtension = "x509: malformed extension";
constexpr const char* kMalformedExtensionOid = "x509: malformed extension OID";
constexpr const char* kMalformedCriticalField = "x509: malformed extension critical field";
constexpr const char* kMalformedValueField = "x509: malformed extension value field";
// RFC 5280 4.2: a certificate must not include more than one instance of an extension.
constexpr const char* kDuplicateExtensions = "x509: certificate contains duplicate extensions";

// The extnIDs seen so far. Most are id-ce arcs (2.5.29.n, content 55 1D n), kept as one bit
// each. The others a certificate holds are a handful, compared in a small array without
// allocating; beyond that an ordered set keeps hostile inputs with millions of extensions at
// n log n comparisons.
class ExtensionIdSet {
 public:
  // Adds id unless an equal one (same content octets) is there; whether it was added.
  [[nodiscard]] bool insert(Bytes id) {
    if (id.size() == 3 && id[0] == 0x55 && id[1] == 0x1D) {
      std::uint64_t& word = idCeArcs_[id[2] / 64];
      const std::uint64_t bit = std::uint64_t{1} << (id[2] % 64);
      if ((word & bit) != 0) return false;
      word |= bit;
      return true;
    }
    for (std::size_t i = 0; i < firstCount_; ++i) {
      if (sameFromTheEnd(firstIds_[i], id)) return false;
    }
    if (firstCount_ < firstIds_.size()) {
      firstIds_[firstCount_++] = id;
      return true;
    }
    return moreIds_.insert(id).second;
  }

 private:
  // extnIDs are a few octets long and mostly differ only in their last one: a plain loop beats
  // a call to memcmp.
  static bool sameFromTheEnd(Bytes a, Bytes b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = a.size(); i > 0; --i) {
      if (a[i - 1] != b[i - 1]) return false;
    }
    return true;
  }

  // Any strict order serves; by length first, so most comparisons look at no octet.
  struct OctetOrder {
    bool operator()(Bytes a, Bytes b) const {
      if (a.size() != b.size()) return a.size() < b.size();
      return !a.empty() && std::memcmp(a.data(), b.data(), a.size()) < 0;
    }
  };

  // One bit for each last octet of a three-octet 2.5.29 arc.
  std::array<std::uint64_t, 4> idCeArcs_{};
  std::array<Bytes, 16> firstIds_{};
  std::size_t firstCount_ = 0;
  std::set<Bytes, OctetOrder> moreIds_;
};

// A recognised extension whose value is checked after the last Extension. Duplicates are
// refused, so a certificate holds at most one of each.
struct PendingValue {
  RecognisedExtension extension;
  Bytes extnValue;
};

constexpr std::size_t kRecognisedExtensionCount = 10;

}  // namespace

Check checkExtensions(Bytes content) {
  DerReader extensions(content);
  ExtensionIdSet seenIds;
  std::array<PendingValue, kRecognisedExtensionCount> pending{};
  std::size_t pendingCount = 0;

  while (!extensions.atEnd()) {
    // Extension ::= SEQUENCE { extnID, critical BOOLEAN DEFAULT FALSE, extnValue OCTET STRING }
    const auto extension = extensions.readContent(identifier::kSequence);
    if (!extension) return Failure(kMalformedExtension);
    DerReader fields(*extension);

    // extnID OBJECT IDENTIFIER
    const auto extnId = readExtensionObjectIdentifier(fields);
    if (!extnId) return Failure(kMalformedExtensionOid);

    // critical BOOLEAN DEFAULT FALSE; nothing here depends on its value.
    if (fields.nextIs(identifier::kBoolean) && !fields.readBoolean()) {
      return Failure(kMalformedCriticalField);
    }

    // extnValue OCTET STRING
    const auto extnValue = fields.readContent(identifier::kOctetString);
    if (!extnValue) return Failure(kMalformedValueField);

    if (!seenIds.insert(*extnId)) return Failure(kDuplicateExtensions);
    if (const auto recognised = recogniseExtension(*extnId)) {
      pending[pendingCount++] = {*recognised, *extnValue};
    }
  }

  for (std::size_t i = 0; i < pendingCount; ++i) {
    if (Check value = checkExtensionValue(pending[i].extension, pending[i].extnValue);
        !value.ok()) {
      return value;
    }
  }
  return {};
}

}  // namespace certlist
