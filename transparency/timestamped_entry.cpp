/*
 * Reads one timestamped entry from a TLS reader, field by field in wire order. The entry type
 * decides which form of signed_entry follows, and both forms end in the same extensions field. The
 * first field that is missing, empty where it may not be, or of unknown type ends the read with a
 * Fault, leaving the reader where it stopped.
 */
#include "transparency/timestamped_entry.h"

#include <cstddef>
#include <cstdint>

namespace certlist {

namespace {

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

}  // namespace

Result<TimestampedEntry, TimestampedEntryFault> readTimestampedEntry(TlsReader& reader) {
  // Kept from before the first read, so that the entry's own extent can be measured at the end.
  const Bytes start = reader.rest();
  TimestampedEntry entry;
  // uint64 timestamp; LogEntryType entry_type;
  const auto timestamp = reader.readUint(kTimestampSize);
  // A missing timestamp skips this read and yields nullopt as well, so the single test below
  // covers both fields.
  const auto entryType = timestamp ? reader.readUint(kEntryTypeSize) : std::nullopt;
  if (!entryType) return Fault{Fault::Kind::kCutShort};
  entry.timestamp = *timestamp;
  if (*entryType == kX509Entry) {
    // ASN.1Cert signed_entry;
    const auto certificate = reader.readOpaque(kCertificatePrefix);
    if (!certificate) return Fault{Fault::Kind::kCutShort};
    // A length of zero can be read but breaks the lower bound of 1, so it has its own fault, apart
    // from kCutShort.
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
    // Without a known type the layout of what follows is unknown, so reading cannot go on; the
    // fault carries the value found.
    return Fault{Fault::Kind::kUnknownEntryType, *entryType};
  }
  // CtExtensions extensions;
  const auto extensions = reader.readOpaque(kExtensionsPrefix);
  if (!extensions) return Fault{Fault::Kind::kCutShort};
  entry.extensions = *extensions;
  // What the reader has consumed is the difference of the two rests, so octets after the entry
  // stay out. A 1000-octet certificate with no extensions gives 8 + 2 + 3 + 1000 + 2 = 1015.
  entry.octets = start.first(start.size() - reader.rest().size());
  return entry;
}

}  // namespace certlist
