#pragma once

#include <cstdint>

#include "basics/bytes.h"
#include "basics/result.h"
#include "platform/sha256.h"

namespace certlist {

// One entry of a static-ct-api data tile, views into the tile.
struct TileEntry {
  Bytes timestampedEntry;       // the TimestampedEntry as it stands: the leaf hashes it
  std::uint64_t timestamp = 0;  // milliseconds since the epoch
  bool precertificate = false;
  Bytes certificate;            // what is listed: x509 certificate, or the pre_certificate
  Bytes tbsCertificate;         // precert only: the logged TBSCertificate
  std::uint64_t leafIndex = 0;  // from the leaf_index extension
};

// Reads the entries of a data tile (c2sp.org/static-ct-api), one TileLeaf after another:
//   struct { TimestampedEntry timestamped_entry;
//            select (entry_type) { case x509_entry: Empty;
//                                  case precert_entry: ASN.1Cert pre_certificate; };
//            Fingerprint certificate_chain<0..2^16-1>; } TileLeaf;
// TimestampedEntry as RFC 6962 3.4 has it, its extensions a list of CtExtension of which exactly
// one is leaf_index (type 0, a uint40). A value type over octets it does not own.
class DataTileReader {
 public:
  explicit DataTileReader(Bytes tile) : rest_(tile) {}

  // Whether every entry of the tile has been read.
  bool atEnd() const { return rest_.empty(); }

  // The next entry, and the reader moves past it. Fails with what is wrong with the entry,
  // without its place (the caller names the tile and the entry's index): "cut short",
  // "entry type N is neither x509_entry nor precert_entry", "empty certificate",
  // "empty tbs_certificate", "empty pre_certificate", "malformed extensions",
  // "no leaf_index extension", "two leaf_index extensions",
  // "leaf_index extension of N octets, not 5",
  // "certificate_chain of N octets, not a multiple of 32". After a failure nothing moves, and
  // the rest of the tile cannot be read.
  [[nodiscard]] Result<TileEntry> next();

 private:
  Bytes rest_;
};

// The RFC 6962 2.1 leaf hash of a TimestampedEntry: SHA-256 of 0x00 (a leaf) and the
// MerkleTreeLeaf (3.4) that holds it, version v1 (0x00), leaf_type timestamped_entry (0x00).
[[nodiscard]] Sha256Digest leafHashOf(Bytes timestampedEntry);

}  // namespace certlist
