#include "transparency/data_tile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "transparency/tls_reader.h"

namespace certlist {

namespace {

constexpr const char* kCutShort = "cut short";
constexpr const char* kEmptyCertificate = "empty certificate";
constexpr const char* kEmptyTbsCertificate = "empty tbs_certificate";
constexpr const char* kEmptyPreCertificate = "empty pre_certificate";
constexpr const char* kMalformedExtensions = "malformed extensions";
constexpr const char* kNoLeafIndex = "no leaf_index extension";
constexpr const char* kTwoLeafIndexes = "two leaf_index extensions";

// RFC 6962 3.1: enum { x509_entry(0), precert_entry(1), (65535) } LogEntryType;
constexpr std::uint64_t kX509Entry = 0;
constexpr std::uint64_t kPrecertEntry = 1;
// c2sp.org/static-ct-api: enum { leaf_index(0), (255) } CtExtensionType; uint40 LeafIndex.
constexpr std::uint64_t kLeafIndexType = 0;
constexpr std::size_t kLeafIndexSize = 5;
// opaque Fingerprint[32]: SHA-256 of an issuer.
constexpr std::size_t kFingerprintSize = 32;
constexpr std::size_t kIssuerKeyHashSize = 32;
// RFC 6962 2.1 and 3.4: a leaf, MerkleTreeLeaf version v1, leaf_type timestamped_entry.
constexpr std::uint8_t kLeafPrefix[] = {0x00, 0x00, 0x00};

// CtExtension CtExtensions<0..2^16-1>, each struct { CtExtensionType extension_type;
// opaque extension_data<0..2^16-1>; }: the leaf_index, found by its type.
Result<std::uint64_t> readLeafIndex(Bytes extensions) {
  TlsReader reader(extensions);
  std::optional<std::uint64_t> leafIndex;
  while (!reader.atEnd()) {
    const auto type = reader.readUint(1);
    const auto data = type ? reader.readOpaque(2) : std::nullopt;
    if (!data) return Failure(kMalformedExtensions);
    if (*type != kLeafIndexType) continue;
    if (leafIndex) return Failure(kTwoLeafIndexes);
    if (data->size() != kLeafIndexSize) {
      return Failure("leaf_index extension of " + std::to_string(data->size()) + " octets, not " +
                     std::to_string(kLeafIndexSize));
    }
    leafIndex = TlsReader(*data).readUint(kLeafIndexSize);
  }
  if (!leafIndex) return Failure(kNoLeafIndex);
  return *leafIndex;
}

}  // namespace

Result<TileEntry> DataTileReader::next() {
  TlsReader reader(rest_);
  TileEntry entry;
  // struct { uint64 timestamp; LogEntryType entry_type;
  //          select (entry_type) { case x509_entry: ASN.1Cert;
  //                                case precert_entry: PreCert; } signed_entry;
  //          CtExtensions extensions; } TimestampedEntry;
  const auto timestamp = reader.readUint(8);
  const auto entryType = timestamp ? reader.readUint(2) : std::nullopt;
  if (!entryType) return Failure(kCutShort);
  entry.timestamp = *timestamp;
  if (*entryType == kX509Entry) {
    // opaque ASN.1Cert<1..2^24-1>;
    const auto certificate = reader.readOpaque(3);
    if (!certificate) return Failure(kCutShort);
    if (certificate->empty()) return Failure(kEmptyCertificate);
    entry.certificate = *certificate;
  } else if (*entryType == kPrecertEntry) {
    // struct { opaque issuer_key_hash[32]; TBSCertificate tbs_certificate; } PreCert;
    // TBSCertificate as opaque<1..2^24-1>.
    const auto issuerKeyHash = reader.readFixed(kIssuerKeyHashSize);
    const auto tbsCertificate = issuerKeyHash ? reader.readOpaque(3) : std::nullopt;
    if (!tbsCertificate) return Failure(kCutShort);
    if (tbsCertificate->empty()) return Failure(kEmptyTbsCertificate);
    entry.precertificate = true;
    entry.tbsCertificate = *tbsCertificate;
  } else {
    return Failure("entry type " + std::to_string(*entryType) +
                   " is neither x509_entry nor precert_entry");
  }
  const auto extensions = reader.readOpaque(2);
  if (!extensions) return Failure(kCutShort);
  entry.timestampedEntry = rest_.first(rest_.size() - reader.rest().size());
  const auto leafIndex = readLeafIndex(*extensions);
  if (!leafIndex.ok()) return leafIndex.failure();
  entry.leafIndex = leafIndex.value();

  if (entry.precertificate) {
    // ASN.1Cert pre_certificate;
    const auto preCertificate = reader.readOpaque(3);
    if (!preCertificate) return Failure(kCutShort);
    if (preCertificate->empty()) return Failure(kEmptyPreCertificate);
    entry.certificate = *preCertificate;
  }
  // Fingerprint certificate_chain<0..2^16-1>;
  const auto chain = reader.readOpaque(2);
  if (!chain) return Failure(kCutShort);
  if (chain->size() % kFingerprintSize != 0) {
    return Failure("certificate_chain of " + std::to_string(chain->size()) +
                   " octets, not a multiple of " + std::to_string(kFingerprintSize));
  }
  rest_ = reader.rest();
  return entry;
}

Sha256Digest leafHashOf(Bytes timestampedEntry) {
  Sha256Stream hash;
  hash.add(kLeafPrefix);
  hash.add(timestampedEntry);
  return hash.finish();
}

}  // namespace certlist
