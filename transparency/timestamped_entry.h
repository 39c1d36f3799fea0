#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// Inline: a data tile reads one entry after another, thousands a tile.
inline Result<TimestampedEntry, TimestampedEntryFault> readTimestampedEntry(TlsReader& reader) {
  // RFC 6962 3.1: enum { x509_entry(0), precert_entry(1), (65535) } LogEntryType;
  constexpr std::uint64_t kX509Entry = 0;
  constexpr std::uint64_t kPrecertEntry = 1;
  constexpr std::size_t kTimestampSize = 8;
  constexpr std::size_t kEntryTypeSize = 2;
  constexpr std::size_t kIssuerKeyHashSize = 32;
  // opaque ASN.1Cert<1..2^24-1>, and TBSCertificate likewise.
  constexpr std::size_t kCertificatePrefix = 3;
  // opaque CtExtensions<0..2^16-1>
  constexpr std::size_t kExtensionsPrefix = 2;
  using Fault = TimestampedEntryFault;

  const Bytes start = reader.rest();
  TimestampedEntry entry;
  // uint64 timestamp; LogEntryType entry_type;
  const auto timestamp = reader.readUint(kTimestampSize);
  const auto entryType = timestamp ? reader.readUint(kEntryTypeSize) : std::nullopt;
  if (!entryType) return Fault{Fault::Kind::kCutShort};
  entry.timestamp = *timestamp;
  if (*entryType == kX509Entry) {
    // ASN.1Cert signed_entry;
    const auto certificate = reader.readOpaque(kCertificatePrefix);
    if (!certificate) return Fault{Fault::Kind::kCutShort};
    if (certificate->empty()) return Fault{Fault::Kind::kEmptyCertificate};
    entry.certificate = *certificate;
  } else if (*entryType == kPrecertEntry) {
    // PreCert signed_entry: opaque issuer_key_hash[32]; TBSCertificate tbs_certificate;
    const auto issuerKeyHash = reader.readFixed(kIssuerKeyHashSize);
    const auto tbsCertificate =
        issuerKeyHash ? reader.readOpaque(kCertificatePrefix) : std::nullopt;
    if (!tbsCertificate) return Fault{Fault::Kind::kCutShort};
    if (tbsCertificate->empty()) return Fault{Fault::Kind::kEmptyTbsCertificate};
    entry.precertificate = true;
    entry.issuerKeyHash = *issuerKeyHash;
    entry.tbsCertificate = *tbsCertificate;
  } else {
    return Fault{Fault::Kind::kUnknownEntryType, *entryType};
  }
  // CtExtensions extensions;
  const auto extensions = reader.readOpaque(kExtensionsPrefix);
  if (!extensions) return Fault{Fault::Kind::kCutShort};
  entry.extensions = *extensions;
  entry.octets = start.first(start.size() - reader.rest().size());
  return entry;
}

// A fault's text, cutShort the caller's words for an entry cut short (a tile's "cut short", a
// leaf_input's "TimestampedEntry cut short"); the other texts are the same for every format.
inline std::string timestampedEntryFaultText(const TimestampedEntryFault& fault,
                                             std::string_view cutShort) {
  switch (fault.kind) {
    case TimestampedEntryFault::Kind::kUnknownEntryType:
      return "entry type " + std::to_string(fault.entryType) +
             " is neither x509_entry nor precert_entry";
    case TimestampedEntryFault::Kind::kEmptyCertificate:
      return "empty certificate";
    case TimestampedEntryFault::Kind::kEmptyTbsCertificate:
      return "empty tbs_certificate";
    case TimestampedEntryFault::Kind::kCutShort:
      break;
  }
  return std::string(cutShort);
}

}  // namespace certlist
