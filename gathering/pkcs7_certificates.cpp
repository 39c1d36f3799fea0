#include "gathering/pkcs7_certificates.h"

#include <array>
#include <string>

#include "der/ber_stream_reader.h"
#include "der/der_reader.h"
#include "der/object_identifier_text.h"

namespace certlist {

namespace {

// pkcs-7 (RFC 2315 14), the arc of its content types, and signedData under it. In the fewest
// octets (X.690 8.19.2) the arc takes eight content octets and a content type under it nine.
constexpr std::array<std::uint32_t, 6> kPkcs7Arcs = {1, 2, 840, 113549, 1, 7};
constexpr std::array<std::uint32_t, 7> kSignedDataArcs = {1, 2, 840, 113549, 1, 7, 2};
constexpr std::size_t kPkcs7ArcContentSize = 8;
constexpr std::size_t kContentTypeContentSize = kPkcs7ArcContentSize + 1;
// Content types longer than this are no content type of PKCS#7 and are not read whole.
constexpr std::uint64_t kLongestContentType = 64;

constexpr std::uint8_t kExplicitContent = 0xA0;    // content [0] EXPLICIT
constexpr std::uint8_t kCertificatesField = 0xA0;  // certificates [0] IMPLICIT
constexpr std::uint8_t kCrlsField = 0xA1;          // crls [1] IMPLICIT
constexpr std::uint8_t kFirstOtherChoice = 0xA0;   // extendedCertificate [0] ...
constexpr std::uint8_t kLastOtherChoice = 0xA3;    // ... other [3]

constexpr const char* kCutShort = "PKCS#7: cut short by the end of the input";
constexpr const char* kMalformedContentInfo = "PKCS#7: malformed ContentInfo";
constexpr const char* kNotSignedData = " is not signedData (1.2.840.113549.1.7.2)";
constexpr const char* kMalformedSignedData = "PKCS#7: malformed SignedData";
constexpr const char* kMalformedCertificates = "PKCS#7: malformed certificates field";
constexpr const char* kMalformedCrls = "PKCS#7: malformed crls field";
constexpr const char* kMalformedCertificate =
    "PKCS#7: a certificate that is not one DER SEQUENCE by the element rules";
constexpr const char* kHasSigners = "PKCS#7: not certs-only: the SignedData has signers";

// The walk over one ContentInfo, as deep as its structure and no deeper: what lies inside the
// fields it skips is followed by the reader without recursion.
class Pkcs7Walk {
 public:
  Pkcs7Walk(OctetWindow& window, CertificateSink& sink) : ber_(window, kCutShort), sink_(sink) {}

  StreamResult<Pkcs7Contents> run();

 private:
  StreamCheck readContentInfo(const BerContent& contentInfo);
  StreamCheck readContentType(const BerContent& contentInfo);
  StreamCheck readSignedData(const BerContent& signedData);
  StreamCheck readCertificates(const BerContent& certificates);
  StreamCheck skipCrls(const BerContent& crls);

  BerStreamReader ber_;
  CertificateSink& sink_;
  Pkcs7Contents contents_;
};

StreamResult<Pkcs7Contents> Pkcs7Walk::run() {
  // ContentInfo ::= SEQUENCE { contentType ContentType, content [0] EXPLICIT ANY OPTIONAL }
  StreamCheck read = ber_.readConstructed(
      BerStreamReader::kWholeStream, identifier::kSequence, kMalformedContentInfo,
      [this](const BerContent& contentInfo) { return readContentInfo(contentInfo); });
  if (!read.ok()) return std::move(read.failure());
  return contents_;
}

StreamCheck Pkcs7Walk::readContentInfo(const BerContent& contentInfo) {
  if (StreamCheck type = readContentType(contentInfo); !type.ok()) return type;
  // content [0] EXPLICIT SignedData
  return ber_.readConstructed(
      contentInfo, kExplicitContent, kMalformedContentInfo, [this](const BerContent& content) {
        // SignedData ::= SEQUENCE { version, digestAlgorithms SET, encapContentInfo SEQUENCE,
        //   certificates [0] IMPLICIT OPTIONAL, crls [1] IMPLICIT OPTIONAL, signerInfos SET }
        return ber_.readConstructed(
            content, identifier::kSequence, kMalformedSignedData,
            [this](const BerContent& signedData) { return readSignedData(signedData); });
      });
}

StreamCheck Pkcs7Walk::readContentType(const BerContent& contentInfo) {
  // contentType ContentType ::= OBJECT IDENTIFIER: signedData
  auto element = ber_.expect(contentInfo, identifier::kObjectIdentifier, kMalformedContentInfo);
  if (!element.ok()) return std::move(element.failure());
  if (element.value().header.header.contentLength > kLongestContentType) {
    return BerStreamReader::faultAt(element.value(), kMalformedContentInfo);
  }
  auto content = ber_.readContent(element.value());
  if (!content.ok()) return std::move(content.failure());
  const auto type = parseObjectIdentifierContent(content.value());
  if (!type) return BerStreamReader::faultAt(element.value(), kMalformedContentInfo);
  // In the fewest octets: a sub-identifier that begins with 0x80 is none of PKCS#7's.
  if (content.value().size() != kContentTypeContentSize ||
      !hasArcs(content.value(), kSignedDataArcs)) {
    return BerStreamReader::faultAt(
        element.value(), "PKCS#7: content type " + objectIdentifierText(*type) + kNotSignedData);
  }
  return {};
}

StreamCheck Pkcs7Walk::readSignedData(const BerContent& signedData) {
  // version CMSVersion, digestAlgorithms DigestAlgorithmIdentifiers, encapContentInfo
  // EncapsulatedContentInfo: skipped.
  for (const std::uint8_t expected :
       {identifier::kInteger, identifier::kSet, identifier::kSequence}) {
    auto field = ber_.expect(signedData, expected, kMalformedSignedData);
    if (!field.ok()) return std::move(field.failure());
    if (StreamCheck skipped = ber_.skip(signedData, field.value(), kMalformedSignedData);
        !skipped.ok()) {
      return skipped;
    }
  }
  // certificates [0] IMPLICIT CertificateSet OPTIONAL
  StreamCheck read = ber_.readOptional(
      signedData, kCertificatesField, kMalformedSignedData, kMalformedCertificates,
      [this](const BerContent& certificates) { return readCertificates(certificates); });
  if (!read.ok()) return read;
  // crls [1] IMPLICIT RevocationInfoChoices OPTIONAL
  read = ber_.readOptional(signedData, kCrlsField, kMalformedSignedData, kMalformedCrls,
                           [this](const BerContent& crls) { return skipCrls(crls); });
  if (!read.ok()) return read;
  // signerInfos SignerInfos ::= SET OF SignerInfo: empty in a certs-only message.
  auto signerInfos = ber_.expect(signedData, identifier::kSet, kMalformedSignedData);
  if (!signerInfos.ok()) return std::move(signerInfos.failure());
  const BerContent signers = ber_.enter(signedData, signerInfos.value());
  auto noSigners = ber_.atEnd(signers);
  if (!noSigners.ok()) return std::move(noSigners.failure());
  if (!noSigners.value()) return BerStreamReader::faultAt(signerInfos.value(), kHasSigners);
  return ber_.close(signers, kMalformedSignedData);
}

StreamCheck Pkcs7Walk::readCertificates(const BerContent& certificates) {
  // CertificateSet ::= SET OF CertificateChoices
  return ber_.readEach(
      certificates, kMalformedCertificates, [&](const BerElement& choice) -> StreamCheck {
        // CertificateChoices ::= CHOICE { certificate Certificate, extendedCertificate [0],
        //   v1AttrCert [1], v2AttrCert [2], other [3] }
        if (choice.identifier() == identifier::kSequence) {
          // The certificate keeps the element rules, handed on octet for octet.
          if (choice.indefinite()) return BerStreamReader::faultAt(choice, kMalformedCertificate);
          ++contents_.certificates;
          return ber_.pass(choice, sink_);
        }
        if (choice.identifier() >= kFirstOtherChoice && choice.identifier() <= kLastOtherChoice) {
          ++contents_.otherChoices;
          return ber_.skip(certificates, choice, kMalformedCertificates);
        }
        return BerStreamReader::faultAt(choice, kMalformedCertificates);
      });
}

StreamCheck Pkcs7Walk::skipCrls(const BerContent& crls) {
  // RevocationInfoChoices ::= SET OF RevocationInfoChoice, RevocationInfoChoice ::= CHOICE {
  //   crl CertificateList, other [1] IMPLICIT ... }: whatever each is, --verbose names it as
  //   skipped.
  return ber_.readEach(crls, kMalformedCrls, [&](const BerElement& entry) {
    ++contents_.crls;
    return ber_.skip(crls, entry, kMalformedCrls);
  });
}

}  // namespace

bool beginsWithPkcs7ContentType(Bytes contentStart) {
  // contentType OBJECT IDENTIFIER of nine content octets, the first eight pkcs-7's arc.
  if (contentStart.size() < kPkcs7ContentTypeLookahead) return false;
  const Bytes arc = contentStart.subspan(2, kPkcs7ArcContentSize);
  return contentStart[0] == identifier::kObjectIdentifier &&
         contentStart[1] == kContentTypeContentSize && isValidObjectIdentifierContent(arc) &&
         hasArcs(arc, kPkcs7Arcs);
}

StreamResult<Pkcs7Contents> readPkcs7Certificates(OctetWindow& window, CertificateSink& sink) {
  return Pkcs7Walk(window, sink).run();
}

}  // namespace certlist
