#include "certificates/certificate_reader.h"

#include <algorithm>
#include <cstdint>

#include "certificates/algorithm_identifier.h"
#include "certificates/checked_element_memo.h"
#include "certificates/extensions.h"
#include "certificates/name_decoding.h"
#include "certificates/public_key.h"
#include "certificates/validity.h"
#include "der/der_reader.h"
#include "der/subject_public_key_info.h"

namespace certlist {

namespace {

constexpr const char* kMalformedCertificate = "x509: malformed certificate";
constexpr const char* kMalformedTbsCertificate = "x509: malformed tbs certificate";
constexpr const char* kMalformedVersion = "x509: malformed version";
constexpr const char* kInvalidVersion = "x509: invalid version";
constexpr const char* kMalformedSerialNumber = "x509: malformed serial number";
constexpr const char* kMalformedSignatureAlgorithmIdentifier =
    "x509: malformed signature algorithm identifier";
constexpr const char* kMalformedAlgorithmIdentifier = "x509: malformed algorithm identifier";
constexpr const char* kAlgorithmIdentifiersDiffer =
    "x509: inner and outer signature algorithm identifiers don't match";
constexpr const char* kMalformedIssuer = "x509: malformed issuer";
constexpr const char* kMalformedValidity = "x509: malformed validity";
constexpr const char* kMalformedSubject = "x509: malformed subject";
constexpr const char* kMalformedSpki = "x509: malformed spki";
constexpr const char* kMalformedPublicKeyAlgorithm =
    "x509: malformed public key algorithm identifier";
constexpr const char* kMalformedSubjectPublicKey = "x509: malformed subjectPublicKey";
constexpr const char* kMalformedIssuerUniqueId = "x509: malformed issuerUniqueID";
constexpr const char* kMalformedSubjectUniqueId = "x509: malformed subjectUniqueID";
constexpr const char* kMalformedExtensions = "x509: malformed extensions";
constexpr const char* kMalformedSignature = "x509: malformed signature";

constexpr std::uint8_t kVersionTag = 0xA0;          // [0] EXPLICIT
constexpr std::uint8_t kIssuerUniqueIdTag = 0x81;   // [1] IMPLICIT BIT STRING
constexpr std::uint8_t kSubjectUniqueIdTag = 0x82;  // [2] IMPLICIT BIT STRING
constexpr std::uint8_t kExtensionsTag = 0xA3;       // [3] EXPLICIT

// About one certificate.
constexpr std::size_t kPrefetchedOctets = 2048;

enum Version : std::int64_t { kV1 = 0, kV2 = 1, kV3 = 2 };

// version [0] EXPLICIT Version DEFAULT v1
Result<std::int64_t> readVersion(DerReader& tbs) {
  std::optional<Bytes> explicitVersion;
  if (!tbs.readOptionalContent(kVersionTag, explicitVersion)) return Failure(kMalformedVersion);
  if (!explicitVersion) return std::int64_t{kV1};
  DerReader content(*explicitVersion);
  const auto version = content.readSmallInteger();
  if (!version || !content.atEnd() || *version < 0) return Failure(kMalformedVersion);
  if (*version > kV3) return Failure(kInvalidVersion);
  return *version;
}

// signature AlgorithmIdentifier, in the TBSCertificate, then the outer signatureAlgorithm that
// must repeat it octet for octet; only then is the inner one checked.
Check checkSignatureAlgorithms(DerReader& tbs, DerReader& certificate) {
  const auto innerAlgorithm = tbs.readContent(identifier::kSequence);
  if (!innerAlgorithm) return Failure(kMalformedSignatureAlgorithmIdentifier);
  const auto outerAlgorithm = certificate.readContent(identifier::kSequence);
  if (!outerAlgorithm) return Failure(kMalformedAlgorithmIdentifier);
  if (!sameOctets(*innerAlgorithm, *outerAlgorithm)) return Failure(kAlgorithmIdentifiersDiffer);
  auto signature = readAlgorithmIdentifier(*innerAlgorithm);
  if (!signature.ok()) return std::move(signature.failure());
  return {};
}

// What passed earlier in the same read: issuer names (checkName) and subjectPublicKeyInfo
// contents (checkSubjectPublicKeyInfo). A bundle has a few dozen issuers; a log may repeat each
// of many keys, so the keys get more slots.
struct PassedChecks {
  CheckedElementMemo<8> issuers;
  CheckedElementMemo<12> publicKeys;
};

// issuer Name, kept as its element once its decoding has been checked.
Check readIssuer(DerReader& tbs, CheckedElementMemo<8>& passedIssuers, Bytes& issuer) {
  const auto element = tbs.readElementAndContent(identifier::kSequence);
  if (!element) return Failure(kMalformedIssuer);
  if (!passedIssuers.contains(element->whole)) {
    if (Check name = checkNameContent(element->content); !name.ok()) return name;
    passedIssuers.add(element->whole);
  }
  issuer = element->whole;
  return {};
}

// subject Name, kept as its element once its decoding has been checked; a subject equal to its
// issuer, as in a self-signed certificate, has been.
Check readSubject(DerReader& tbs, Bytes issuer, Bytes& subject) {
  const auto element = tbs.readElementAndContent(identifier::kSequence);
  if (!element) return Failure(kMalformedSubject);
  if (!sameOctets(element->whole, issuer)) {
    if (Check name = checkNameContent(element->content); !name.ok()) return name;
  }
  subject = element->whole;
  return {};
}

// subjectPublicKeyInfo SubjectPublicKeyInfo
Check checkSubjectPublicKeyInfo(Bytes spkiContent) {
  DerReader spki(spkiContent);
  const auto info = readSubjectPublicKeyInfo(spki);
  if (!info.ok()) {
    switch (info.failure()) {
      case PublicKeyFault::kAlgorithmIdentifier:
        return Failure(kMalformedPublicKeyAlgorithm);
      case PublicKeyFault::kSubjectPublicKey:
        return Failure(kMalformedSubjectPublicKey);
      case PublicKeyFault::kAlgorithm:
      case PublicKeyFault::kParameters:
        break;
    }
    return algorithmIdentifierFailure(info.failure());
  }
  return checkSubjectPublicKey(info.value().algorithm, info.value().subjectPublicKey);
}

// extensions [3] EXPLICIT Extensions OPTIONAL -- v3 only
Check checkOptionalExtensions(DerReader& tbs) {
  std::optional<Bytes> explicitExtensions;
  if (!tbs.readOptionalContent(kExtensionsTag, explicitExtensions)) {
    return Failure(kMalformedExtensions);
  }
  if (!explicitExtensions) return {};
  // Octets after the Extensions SEQUENCE inside [3] are not looked at.
  const auto extensions = DerReader(*explicitExtensions).readContent(identifier::kSequence);
  if (!extensions) return Failure(kMalformedExtensions);
  return checkExtensions(*extensions);
}

// The fields after subjectPublicKeyInfo, by version. What a version does not define stays
// unread, whatever it holds.
Check checkTbsTail(DerReader& tbs, std::int64_t version) {
  if (version == kV1) return {};
  // issuerUniqueID [1] IMPLICIT UniqueIdentifier OPTIONAL
  if (!tbs.skipOptional(kIssuerUniqueIdTag)) return Failure(kMalformedIssuerUniqueId);
  // subjectUniqueID [2] IMPLICIT UniqueIdentifier OPTIONAL
  if (!tbs.skipOptional(kSubjectUniqueIdTag)) return Failure(kMalformedSubjectUniqueId);
  if (version == kV2) return {};
  return checkOptionalExtensions(tbs);
}

Result<CertificateRecord> readCertificate(Bytes octets, PassedChecks& passed) {
  CertificateRecord record;

  // Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm, signatureValue }
  DerReader input(octets);
  const auto certificateElement = input.readElementAndContent(identifier::kSequence);
  if (!certificateElement) return Failure(kMalformedCertificate);
  record.raw = certificateElement->whole;
  // The next certificate, while this one is walked.
  prefetch(octets.subspan(record.raw.size(),
                          std::min(kPrefetchedOctets, octets.size() - record.raw.size())));
  DerReader certificate(certificateElement->content);

  // tbsCertificate TBSCertificate
  const auto tbsElement = certificate.readElementAndContent(identifier::kSequence);
  if (!tbsElement) return Failure(kMalformedTbsCertificate);
  record.tbsRaw = tbsElement->whole;
  DerReader tbs(tbsElement->content);

  auto version = readVersion(tbs);
  if (!version.ok()) return std::move(version.failure());

  // serialNumber CertificateSerialNumber
  if (!tbs.readInteger()) return Failure(kMalformedSerialNumber);

  if (auto signature = checkSignatureAlgorithms(tbs, certificate); !signature.ok()) {
    return std::move(signature.failure());
  }

  // issuer Name
  if (auto issuer = readIssuer(tbs, passed.issuers, record.issuer); !issuer.ok()) {
    return std::move(issuer.failure());
  }

  // validity Validity
  const auto validity = tbs.readContent(identifier::kSequence);
  if (!validity) return Failure(kMalformedValidity);
  if (auto times = checkValidity(*validity); !times.ok()) return std::move(times.failure());

  // subject Name
  if (auto subject = readSubject(tbs, record.issuer, record.subject); !subject.ok()) {
    return std::move(subject.failure());
  }

  // subjectPublicKeyInfo SubjectPublicKeyInfo
  const auto spki = tbs.readContent(identifier::kSequence);
  if (!spki) return Failure(kMalformedSpki);
  if (!passed.publicKeys.contains(*spki)) {
    if (auto key = checkSubjectPublicKeyInfo(*spki); !key.ok()) return std::move(key.failure());
    passed.publicKeys.add(*spki);
  }

  if (auto tail = checkTbsTail(tbs, version.value()); !tail.ok()) {
    return std::move(tail.failure());
  }

  // signatureValue BIT STRING
  if (!certificate.readBitString()) return Failure(kMalformedSignature);
  return record;
}

}  // namespace

Result<CertificateRecord> readCertificate(Bytes octets) {
  PassedChecks passed;
  return readCertificate(octets, passed);
}

Result<RecordList> readCertificates(Bytes input) {
  CertificatePosition stoppedAt;
  return readCertificates(input, stoppedAt);
}

Result<RecordList> readCertificates(Bytes input, CertificatePosition& stoppedAt) {
  RecordList records;
  PassedChecks passed;
  Bytes rest = input;
  while (!rest.empty()) {
    auto record = readCertificate(rest, passed);
    if (!record.ok()) {
      stoppedAt = {records.size(), input.size() - rest.size()};
      return std::move(record.failure());
    }
    rest = rest.subspan(record.value().raw.size());
    records.push_back(record.value());
  }
  stoppedAt = {records.size(), input.size()};
  return records;
}

}  // namespace certlist
