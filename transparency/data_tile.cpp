/*
 * Splits a static-ct-api data tile into its entries and computes the leaf hash that ties an entry
 * to the log's tree. DataTileReader::next parses one TileLeaf from the front of the remaining
 * octets, with readLeafIndex picking the index out of the extensions, and moves on only when the
 * whole leaf is sound. plainlyNotADataTile works on a whole response and recognises content that
 * is something else altogether.
 */
#include "transparency/data_tile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "transparency/timestamped_entry.h"
#include "transparency/tls_reader.h"

namespace certlist {

namespace {

constexpr const char* kCutShort = "cut short";
constexpr std::string_view kHtmlPage = "an HTML page";
constexpr std::string_view kGzipCompressed = "gzip-compressed";
constexpr std::string_view kHtmlType = "text/html";
// RFC 1952 2.3.1: ID1 ID2.
constexpr std::uint8_t kGzipMagic[] = {0x1f, 0x8b};
constexpr const char* kEmptyPreCertificate = "empty pre_certificate";
constexpr const char* kMalformedExtensions = "malformed extensions";
constexpr const char* kNoLeafIndex = "no leaf_index extension";
constexpr const char* kTwoLeafIndexes = "two leaf_index extensions";

// c2sp.org/static-ct-api: enum { leaf_index(0), (255) } CtExtensionType; uint40 LeafIndex.
constexpr std::uint64_t kLeafIndexType = 0;
constexpr std::size_t kLeafIndexSize = 5;
// opaque Fingerprint[32]: SHA-256 of an issuer.
constexpr std::size_t kFingerprintSize = 32;
// RFC 6962 2.1 and 3.4: a leaf, MerkleTreeLeaf version v1, leaf_type timestamped_entry.
constexpr std::uint8_t kLeafPrefix[] = {0x00, 0x00, 0x00};

// CtExtension CtExtensions<0..2^16-1>, each struct { CtExtensionType extension_type;
// opaque extension_data<0..2^16-1>; }: the leaf_index, found by its type.
Result<std::uint64_t> readLeafIndex(Bytes extensions) {
  TlsReader reader(extensions);
  std::optional<std::uint64_t> leafIndex;
  while (!reader.atEnd()) {
    const auto type = reader.readUint(1);
    // The data is read only when a type was, so the one test below covers both failures.
    const auto data = type ? reader.readOpaque(2) : std::nullopt;
    if (!data) return Failure(kMalformedExtensions);
    // Extensions of other types are stepped over, but they must still parse.
    if (*type != kLeafIndexType) continue;
    // Tested before the size, so a second leaf_index is reported as such whatever its length.
    if (leafIndex) return Failure(kTwoLeafIndexes);
    if (data->size() != kLeafIndexSize) {
      return Failure("leaf_index extension of " + std::to_string(data->size()) + " octets, not " +
                     std::to_string(kLeafIndexSize));
    }
    // Big-endian: the octets 00 00 00 01 00 give index 256.
    leafIndex = TlsReader(*data).readUint(kLeafIndexSize);
  }
  if (!leafIndex) return Failure(kNoLeafIndex);
  return *leafIndex;
}

}  // namespace

std::optional<std::string_view> plainlyNotADataTile(Bytes octets, std::string_view contentType) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  // Only the front is compared, and without regard to case, so "Text/HTML; charset=utf-8" matches
  // as well.
  if (contentType.size() >= kHtmlType.size() &&
      std::equal(kHtmlType.begin(), kHtmlType.end(), contentType.begin(),
                 [&](char wanted, char given) { return wanted == lower(given); })) {
    return kHtmlPage;
  }
  std::size_t first = 0;
  while (first < octets.size() && (octets[first] == ' ' || octets[first] == '\t' ||
                                   octets[first] == '\r' || octets[first] == '\n')) {
    ++first;
  }
  // A tile opens with the top octet of a 64-bit millisecond timestamp, which is 0 for any
  // realistic date, so neither '<' nor the gzip octets below can start a real one. The bounds test
  // covers empty and all-whitespace content.
  if (first < octets.size() && octets[first] == '<') return kHtmlPage;
  if (octets.size() >= 2 && octets[0] == kGzipMagic[0] && octets[1] == kGzipMagic[1]) {
    return kGzipCompressed;
  }
  return std::nullopt;
}

// Parsing runs on a local reader, and rest_ changes only at the end, which is why a failure leaves
// the position as it was.
Result<TileEntry> DataTileReader::next() {
  TlsReader reader(rest_);
  // TimestampedEntry timestamped_entry;
  const auto timestamped = readTimestampedEntry(reader);
  if (!timestamped.ok())
    return Failure(timestampedEntryFaultText(timestamped.failure(), kCutShort));
  const TimestampedEntry& read = timestamped.value();
  const auto leafIndex = readLeafIndex(read.extensions);
  if (!leafIndex.ok()) return leafIndex.failure();
  TileEntry entry{read.octets,      read.timestamp,      read.precertificate,
                  read.certificate, read.tbsCertificate, leafIndex.value()};

  if (entry.precertificate) {
    // ASN.1Cert pre_certificate;
    const auto preCertificate = reader.readOpaque(3);
    if (!preCertificate) return Failure(kCutShort);
    if (preCertificate->empty()) return Failure(kEmptyPreCertificate);
    // The TimestampedEntry of a precertificate carries only the TBSCertificate, so the certificate
    // to list is taken from the field that follows it.
    entry.certificate = *preCertificate;
  }
  // Fingerprint certificate_chain<0..2^16-1>;
  const auto chain = reader.readOpaque(2);
  if (!chain) return Failure(kCutShort);
  // The chain is checked and passed over, not returned. An empty one is accepted, 64 octets are
  // two fingerprints, and 33 fail.
  if (chain->size() % kFingerprintSize != 0) {
    return Failure("certificate_chain of " + std::to_string(chain->size()) +
                   " octets, not a multiple of " + std::to_string(kFingerprintSize));
  }
  rest_ = reader.rest();
  return entry;
}

Sha256Digest leafHashOf(Bytes timestampedEntry) {
  Sha256Stream hash;
  // The prefix and the entry are hashed as one stream, so the entry must be the exact octets of
  // the tile, without its pre_certificate or chain.
  hash.add(kLeafPrefix);
  hash.add(timestampedEntry);
  return hash.finish();
}

}  // namespace certlist
