/*
 * Takes apart the two octet strings of a log entry and picks out the certificate it lists. The
 * leaf is read first, because its entry type decides how extra_data is laid out and which of the
 * two strings holds the certificate. Each reader must then be at its end, so that leftover octets
 * fail. The result holds views, so the caller keeps both inputs alive while using it.
 */
#include "transparency/get_entries.h"

#include <cstdint>
#include <optional>
#include <string>

#include "der/der_reader.h"
#include "der/element_header.h"
#include "transparency/timestamped_entry.h"
#include "transparency/tls_reader.h"

namespace certlist {

namespace {

// Pieces of the failure texts, joined as input, subject and fault: "extra_data: " +
// "certificate_chain" + " cut short".
constexpr const char* kLeafInput = "leaf_input: ";
constexpr const char* kExtraData = "extra_data: ";
constexpr const char* kLeafCutShort = "MerkleTreeLeaf cut short";
constexpr const char* kVersion = "MerkleTreeLeaf version ";
constexpr const char* kNotV1 = ", not 0";
constexpr const char* kLeafType = "leaf_type ";
constexpr const char* kNotTimestampedEntry = ", not timestamped_entry (0)";
constexpr const char* kAfterLeaf = "octets after the MerkleTreeLeaf";
constexpr const char* kEntryCutShort = "TimestampedEntry cut short";
constexpr const char* kNotOneSequence = " that is not exactly one DER SEQUENCE";
constexpr const char* kCutShort = " cut short";
constexpr const char* kNotCertificates = " that is not a list of certificates";
constexpr const char* kOctetsAfter = "octets after the ";
constexpr const char* kCertificate = "certificate";
constexpr const char* kPreCertificate = "pre_certificate";
constexpr const char* kCertificateChain = "certificate_chain";
constexpr const char* kPrecertificateChain = "precertificate_chain";

// RFC 6962 3.4: enum { v1(0), (255) } Version; enum { timestamped_entry(0), (255) } LeafType;
constexpr std::uint64_t kV1 = 0;
constexpr std::uint64_t kTimestampedEntryType = 0;
// An enum whose largest value is 255 takes one octet in the TLS encoding.
constexpr std::size_t kVersionSize = 1;
constexpr std::size_t kLeafTypeSize = 1;
// opaque ASN.1Cert<1..2^24-1> and the chains <0..2^24-1>.
constexpr std::size_t kCertificatePrefix = 3;
// A length of up to 2^24-1 fits in three octets, for the whole chain as for one certificate in it.
constexpr std::size_t kChainPrefix = 3;

// Whether octets are one DER SEQUENCE, whole, by the element rules: cert.der is read as
// elements back to back, so a certificate that does not frame would shift all after it.
bool isOneSequence(Bytes octets) {
  ElementHeader header;
  // The size comparison refuses both trailing octets and a length that runs past the end: 30 03 02
  // 01 05 is 2 + 3 = 5 octets and passes, the same with a sixth octet fails.
  return readElementHeader(octets, header) == HeaderRead::kComplete &&
         header.identifier == identifier::kSequence && header.elementSize() == octets.size();
}

// ASN.1Cert chain<0..2^24-1>, from the front of reader: a list of ASN.1Cert filling the
// chain's content. Fails with its text, named chain.
Check readChain(TlsReader& reader, const std::string& chain) {
  const auto content = reader.readOpaque(kChainPrefix);
  if (!content) return Failure(kExtraData + chain + kCutShort);
  // A second reader confined to the chain's content keeps a certificate's length from reaching
  // into what follows the chain. Content 00 00 02 AA BB is one certificate of two octets; empty
  // content skips the loop and passes, as a chain may be empty.
  TlsReader certificates(*content);
  while (!certificates.atEnd()) {
    const auto certificate = certificates.readOpaque(kCertificatePrefix);
    // The lower bound of ASN.1Cert is 1, so a zero length is refused too. What a chain certificate
    // contains is not examined.
    if (!certificate || certificate->empty()) {
      return Failure(kExtraData + chain + kNotCertificates);
    }
  }
  return {};
}

}  // namespace

Result<ListedCertificate> listedCertificate(Bytes leafInput, Bytes extraData) {
  TlsReader leaf(leafInput);
  // MerkleTreeLeaf: Version version; MerkleLeafType leaf_type; TimestampedEntry timestamped_entry;
  const auto version = leaf.readUint(kVersionSize);
  const auto leafType = leaf.readUint(kLeafTypeSize);
  // Tested before the values, so a leaf of the single octet 1 is reported as cut short, not as
  // version 1.
  if (!version || !leafType) return Failure(std::string(kLeafInput) + kLeafCutShort);
  if (*version != kV1) {
    // The inner parentheses build a std::string first: kLeafInput + kVersion would add two
    // pointers, which does not compile.
    return Failure(kLeafInput + (kVersion + std::to_string(*version)) + kNotV1);
  }
  if (*leafType != kTimestampedEntryType) {
    return Failure(kLeafInput + (kLeafType + std::to_string(*leafType)) + kNotTimestampedEntry);
  }
  // Continues on the same reader, right after the two octets taken above, so the atEnd check below
  // covers the whole leaf.
  const auto entry = readTimestampedEntry(leaf);
  if (!entry.ok())
    return Failure(kLeafInput + timestampedEntryFaultText(entry.failure(), kEntryCutShort));
  if (!leaf.atEnd()) return Failure(std::string(kLeafInput) + kAfterLeaf);

  ListedCertificate listed;
  listed.timestamp = entry.value().timestamp;
  TlsReader extra(extraData);
  if (!entry.value().precertificate) {
    // X509ChainEntry: ASN.1Cert certificate_chain<0..2^24-1>;
    if (Check chain = readChain(extra, kCertificateChain); !chain.ok()) return chain.failure();
    if (!extra.atEnd())
      return Failure(kExtraData + (kOctetsAfter + std::string(kCertificateChain)));
    listed.certificate = entry.value().certificate;
    // Comes after the framing of extra_data, so a broken chain is reported ahead of a broken
    // certificate.
    if (!isOneSequence(listed.certificate)) {
      return Failure(kLeafInput + (kCertificate + std::string(kNotOneSequence)));
    }
    return listed;
  }
  // PrecertChainEntry: ASN.1Cert pre_certificate; ASN.1Cert precertificate_chain<0..2^24-1>;
  const auto preCertificate = extra.readOpaque(kCertificatePrefix);
  if (!preCertificate) return Failure(kExtraData + (kPreCertificate + std::string(kCutShort)));
  if (Check chain = readChain(extra, kPrecertificateChain); !chain.ok()) return chain.failure();
  if (!extra.atEnd()) {
    return Failure(kExtraData + (kOctetsAfter + std::string(kPrecertificateChain)));
  }
  // Here the certificate is a view into extraData, while the TBSCertificate comes from the leaf.
  // Only the first is checked to be one SEQUENCE.
  listed.certificate = *preCertificate;
  listed.precertificate = true;
  listed.tbsCertificate = entry.value().tbsCertificate;
  if (!isOneSequence(listed.certificate)) {
    return Failure(kExtraData + (kPreCertificate + std::string(kNotOneSequence)));
  }
  return listed;
}

}  // namespace certlist
