#pragma once

#include <cstdint>

#include "basics/bytes.h"
#include "basics/result.h"
#include "transparency/tls_reader.h"

namespace certlist {

// A TimestampedEntry's fields (RFC 6962 3.4), views into the octets read.
struct TimestampedEntry {
  Bytes octets;                 // the whole entry as it stands: what a Merkle leaf holds
  std::uint64_t timestamp = 0;  // milliseconds since the epoch
  bool precertificate = false;
  Bytes certificate;     // x509_entry: the ASN.1Cert
  Bytes issuerKeyHash;   // precert_entry: SHA-256 of the issuer's SubjectPublicKeyInfo
  Bytes tbsCertificate;  // precert_entry: the logged TBSCertificate
  Bytes extensions;      // the content of CtExtensions, not looked into
};

// What stopped a TimestampedEntry's reading, for the caller to name in its own words.
struct TimestampedEntryFault {
  enum class Kind {
    kCutShort,            // a field runs past the octets given
    kUnknownEntryType,    // neither x509_entry nor precert_entry
    kEmptyCertificate,    // ASN.1Cert is <1..2^24-1>
    kEmptyTbsCertificate  // so is TBSCertificate
  };
  Kind kind = Kind::kCutShort;
  std::uint64_t entryType = 0;  // kUnknownEntryType: the type the entry gives
};

// Reads a TimestampedEntry from the front of reader:
//   struct { uint64 timestamp; LogEntryType entry_type;
//            select (entry_type) { case x509_entry: ASN.1Cert;
//                                  case precert_entry: PreCert; } signed_entry;
//            CtExtensions extensions; } TimestampedEntry;
// and moves the reader past it. The extensions are left to the caller, whose format says what
// they must hold (c2sp.org/static-ct-api: a leaf_index; RFC 6962: anything). Fails with the
// fault found; the reader is then not to be used.
[[nodiscard]] Result<TimestampedEntry, TimestampedEntryFault> readTimestampedEntry(
    TlsReader& reader);

}  // namespace certlist
