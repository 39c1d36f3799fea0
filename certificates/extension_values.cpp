/*
 * Recognises ten certificate extensions by OID and checks that each one's value has the ASN.1 form
 * it should. recogniseExtension turns the OID's content octets into an enumerator, and
 * checkExtensionValue passes the value to that extension's check. A check opens the single outer
 * element, walks its fields in encoded order with a DerReader limited to that content, and uses
 * atEnd to refuse leftovers. The checks keep no decoded data and share no state, so they may run
 * in any order; their result is success or the first failure met.
 */
#include "certificates/extension_values.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "certificates/extension_object_identifier.h"
#include "certificates/general_name.h"
#include "der/der_reader.h"

namespace certlist {

namespace {

// A check gives its one text whichever step refuses the value; only a failure from readGeneralName
// is passed on as it came.
constexpr const char* kInvalidSubjectKeyIdentifier = "x509: invalid subject key identifier";
constexpr const char* kInvalidKeyUsage = "x509: invalid key usage";
constexpr const char* kInvalidSubjectAltName = "x509: invalid subject alternative name";
constexpr const char* kInvalidBasicConstraints = "x509: invalid basic constraints";
constexpr const char* kInvalidNameConstraints = "x509: invalid name constraints";
constexpr const char* kInvalidCrlDistributionPoints = "x509: invalid CRL distribution points";
constexpr const char* kInvalidCertificatePolicies = "x509: invalid certificate policies";
constexpr const char* kInvalidAuthorityKeyIdentifier = "x509: invalid authority key identifier";
constexpr const char* kInvalidExtKeyUsage = "x509: invalid extended key usage";
constexpr const char* kInvalidAuthorityInfoAccess = "x509: invalid authority information access";

// Context-specific tags inside the extension values, by the field they carry.
constexpr std::uint8_t kPermittedSubtrees = 0xA0;          // [0] in NameConstraints
constexpr std::uint8_t kExcludedSubtrees = 0xA1;           // [1] in NameConstraints
// Implicit tagging puts this octet in place of the INTEGER identifier, so the content is the
// number itself and goes straight to isValidIntegerContent. Bit 0x20, set in the 0xA0 tags, marks
// constructed content and is clear here.
constexpr std::uint8_t kMinimum = 0x80;                    // [0] in GeneralSubtree
constexpr std::uint8_t kMaximum = 0x81;                    // [1] in GeneralSubtree
constexpr std::uint8_t kDistributionPoint = 0xA0;          // [0] in DistributionPoint
// Also implicit: the content starts with the unused-bits octet of a BIT STRING, as
// parseBitStringContent expects.
constexpr std::uint8_t kReasons = 0x81;                    // [1] in DistributionPoint
constexpr std::uint8_t kCrlIssuer = 0xA2;                  // [2] in DistributionPoint
constexpr std::uint8_t kKeyIdentifier = 0x80;              // [0] in AuthorityKeyIdentifier
constexpr std::uint8_t kAuthorityCertIssuer = 0xA1;        // [1] in AuthorityKeyIdentifier
constexpr std::uint8_t kAuthorityCertSerialNumber = 0x82;  // [2] in AuthorityKeyIdentifier

// The DER content octets of each recognised extension's OID.
constexpr std::uint8_t kSubjectKeyIdentifierOid[] = {0x55, 0x1D, 0x0E};    // 2.5.29.14
// 0x55 is 85 = 40 * 2 + 5, the packed arcs 2.5, and 0x1D is 29; the last octet alone tells the
// 2.5.29 OIDs apart.
constexpr std::uint8_t kKeyUsageOid[] = {0x55, 0x1D, 0x0F};                // 2.5.29.15
constexpr std::uint8_t kSubjectAltNameOid[] = {0x55, 0x1D, 0x11};          // 2.5.29.17
constexpr std::uint8_t kBasicConstraintsOid[] = {0x55, 0x1D, 0x13};        // 2.5.29.19
constexpr std::uint8_t kNameConstraintsOid[] = {0x55, 0x1D, 0x1E};         // 2.5.29.30
constexpr std::uint8_t kCrlDistributionPointsOid[] = {0x55, 0x1D, 0x1F};   // 2.5.29.31
constexpr std::uint8_t kCertificatePoliciesOid[] = {0x55, 0x1D, 0x20};     // 2.5.29.32
constexpr std::uint8_t kAuthorityKeyIdentifierOid[] = {0x55, 0x1D, 0x23};  // 2.5.29.35
constexpr std::uint8_t kExtKeyUsageOid[] = {0x55, 0x1D, 0x25};             // 2.5.29.37
// 0x2B is 43 = 40 * 1 + 3, the packed arcs 1.3. This OID is outside 2.5.29, so recogniseExtension
// finds it by its scan and not by its table.
constexpr std::uint8_t kAuthorityInfoAccessOid[] = {0x2B, 0x06, 0x01, 0x05,
                                                    0x05, 0x07, 0x01, 0x01};  // 1.3.6.1.5.5.7.1.1

// Pairs an OID, as a view of one of the arrays above, with its enumerator.
struct KnownExtension {
  Bytes oid;
  RecognisedExtension extension;
};

// The single source for both lookups in recogniseExtension. A new entry also needs a case in
// checkExtensionValue and a higher kRecognisedExtensionCount in extensions.cpp, whose pending
// array has room for one value of each recognised extension.
constexpr KnownExtension kKnownExtensions[] = {
    {kSubjectKeyIdentifierOid, RecognisedExtension::kSubjectKeyIdentifier},
    {kKeyUsageOid, RecognisedExtension::kKeyUsage},
    {kSubjectAltNameOid, RecognisedExtension::kSubjectAltName},
    {kBasicConstraintsOid, RecognisedExtension::kBasicConstraints},
    {kNameConstraintsOid, RecognisedExtension::kNameConstraints},
    {kCrlDistributionPointsOid, RecognisedExtension::kCrlDistributionPoints},
    {kCertificatePoliciesOid, RecognisedExtension::kCertificatePolicies},
    {kAuthorityKeyIdentifierOid, RecognisedExtension::kAuthorityKeyIdentifier},
    {kExtKeyUsageOid, RecognisedExtension::kExtKeyUsage},
    {kAuthorityInfoAccessOid, RecognisedExtension::kAuthorityInfoAccess},
};

// The content of the single element an extnValue must hold, nothing after it.
std::optional<Bytes> readSoleContent(Bytes extnValue, std::uint8_t identifier) {
  DerReader value(extnValue);
  const auto content = value.readContent(identifier);
  // atEnd is what makes the element the sole one: 04 02 AB CD passes as an OCTET STRING, while 04
  // 02 AB CD 00 leaves an octet over and fails.
  if (!content || !value.atEnd()) return std::nullopt;
  return content;
}

// SubjectKeyIdentifier ::= KeyIdentifier ::= OCTET STRING
Check checkSubjectKeyIdentifier(Bytes extnValue) {
  // The key identifier may have any length; its octets are not looked at.
  if (!readSoleContent(extnValue, identifier::kOctetString)) {
    return Failure(kInvalidSubjectKeyIdentifier);
  }
  return {};
}

// KeyUsage ::= BIT STRING
Check checkKeyUsage(Bytes extnValue) {
  // Uses readBitString and not readSoleContent, so that the unused bits are checked too. 03 02 05
  // A0 passes with three bits; 03 02 05 A1 fails, because one of its five unused bits is set.
  DerReader value(extnValue);
  if (!value.readBitString() || !value.atEnd()) return Failure(kInvalidKeyUsage);
  return {};
}

// GeneralNames ::= SEQUENCE OF GeneralName, as in SubjectAltName
Check checkSubjectAltName(Bytes extnValue) {
  const auto names = readSoleContent(extnValue, identifier::kSequence);
  if (!names) return Failure(kInvalidSubjectAltName);
  DerReader reader(*names);
  while (!reader.atEnd()) {
    // An iPAddress may come in either form here, unlike in name constraints.
    Check name =
        readGeneralName(reader, IpAddressForms::kAddressOrAddressAndMask, kInvalidSubjectAltName);
    // Returned unchanged, since it may carry the text for a refused directoryName in place of this
    // extension's own.
    if (!name.ok()) return name;
  }
  return {};
}

// BasicConstraints ::= SEQUENCE { cA BOOLEAN DEFAULT FALSE,
//                                 pathLenConstraint INTEGER (0..MAX) OPTIONAL }
Check checkBasicConstraints(Bytes extnValue) {
  const auto fields = readSoleContent(extnValue, identifier::kSequence);
  if (!fields) return Failure(kInvalidBasicConstraints);
  DerReader reader(*fields);
  // The test is on the optional, so an encoded FALSE passes like TRUE. Any other identifier leaves
  // the reader where it is, for the next field to try.
  if (reader.nextIs(identifier::kBoolean) && !reader.readBoolean()) {
    return Failure(kInvalidBasicConstraints);
  }
  if (reader.nextIs(identifier::kInteger)) {
    // pathLenConstraint starts at 0, so a negative number is refused, as is one longer than eight
    // octets. In 30 06 01 01 FF 02 01 00 the fields are TRUE and 0.
    const auto pathLength = reader.readSmallInteger();
    if (!pathLength || *pathLength < 0) return Failure(kInvalidBasicConstraints);
  }
  // Catches fields out of order as well: with the INTEGER first, the BOOLEAN after it is still
  // unread here.
  if (!reader.atEnd()) return Failure(kInvalidBasicConstraints);
  return {};
}

// GeneralSubtrees ::= SEQUENCE SIZE (1..MAX) OF GeneralSubtree
// GeneralSubtree ::= SEQUENCE { base GeneralName, minimum [0] BaseDistance DEFAULT 0,
//                               maximum [1] BaseDistance OPTIONAL }
Check checkGeneralSubtrees(Bytes subtrees) {
  // The loop below would accept an empty list without a single pass, so the lower bound of SIZE
  // (1..MAX) needs its own test.
  if (subtrees.empty()) return Failure(kInvalidNameConstraints);
  DerReader reader(subtrees);
  while (!reader.atEnd()) {
    const auto subtree = reader.readContent(identifier::kSequence);
    if (!subtree) return Failure(kInvalidNameConstraints);
    DerReader fields(*subtree);
    // RFC 5280 has an iPAddress constraint carry an address and its mask, hence the narrower form.
    Check base = readGeneralName(fields, IpAddressForms::kAddressAndMask, kInvalidNameConstraints);
    if (!base.ok()) return base;
    std::optional<Bytes> minimum;
    // Two separate refusals: the field is present but malformed as an element, or its content is
    // no minimal INTEGER. An absent minimum passes, and the number itself is not compared with
    // anything.
    if (!fields.readOptionalContent(kMinimum, minimum) ||
        (minimum && !isValidIntegerContent(*minimum))) {
      return Failure(kInvalidNameConstraints);
    }
    std::optional<Bytes> maximum;
    if (!fields.readOptionalContent(kMaximum, maximum) ||
        (maximum && !isValidIntegerContent(*maximum))) {
      return Failure(kInvalidNameConstraints);
    }
    // Refuses maximum written before minimum: minimum is taken as absent, maximum is read, and the
    // 0x80 element is left over.
    if (!fields.atEnd()) return Failure(kInvalidNameConstraints);
  }
  return {};
}

// NameConstraints ::= SEQUENCE { permittedSubtrees [0] GeneralSubtrees OPTIONAL,
//                                excludedSubtrees [1] GeneralSubtrees OPTIONAL }
Check checkNameConstraints(Bytes extnValue) {
  const auto fields = readSoleContent(extnValue, identifier::kSequence);
  if (!fields) return Failure(kInvalidNameConstraints);
  DerReader reader(*fields);
  // The list is in encoded order, so [1] followed by [0] leaves the [0] element unread and fails
  // at the atEnd test below.
  for (const std::uint8_t tag : {kPermittedSubtrees, kExcludedSubtrees}) {
    std::optional<Bytes> subtrees;
    if (!reader.readOptionalContent(tag, subtrees)) return Failure(kInvalidNameConstraints);
    // An absent field is skipped, but A0 00 is present with empty content and goes on to
    // checkGeneralSubtrees, which refuses it.
    if (!subtrees) continue;
    if (Check checked = checkGeneralSubtrees(*subtrees); !checked.ok()) return checked;
  }
  if (!reader.atEnd()) return Failure(kInvalidNameConstraints);
  return {};
}

// CRLDistributionPoints ::= SEQUENCE SIZE (1..MAX) OF DistributionPoint
// DistributionPoint ::= SEQUENCE { distributionPoint [0] DistributionPointName OPTIONAL,
//                                  reasons [1] ReasonFlags OPTIONAL,
//                                  cRLIssuer [2] GeneralNames OPTIONAL }
Check checkCrlDistributionPoints(Bytes extnValue) {
  const auto points = readSoleContent(extnValue, identifier::kSequence);
  if (!points) return Failure(kInvalidCrlDistributionPoints);
  DerReader reader(*points);
  while (!reader.atEnd()) {
    // Each successful read takes at least the two header octets, so the loop comes to an end on
    // any input.
    const auto point = reader.readContent(identifier::kSequence);
    if (!point) return Failure(kInvalidCrlDistributionPoints);
    DerReader fields(*point);
    std::optional<Bytes> reasons;
    // The operands run left to right in the order of the fields and stop at the first refusal.
    // skipOptional checks that an element is well framed without looking inside it, so the names
    // in [0] and [2] are not decoded; the content of reasons is parsed.
    if (!fields.skipOptional(kDistributionPoint) ||
        !fields.readOptionalContent(kReasons, reasons) ||
        (reasons && !parseBitStringContent(*reasons)) || !fields.skipOptional(kCrlIssuer) ||
        !fields.atEnd()) {
      return Failure(kInvalidCrlDistributionPoints);
    }
  }
  return {};
}

// PolicyInformation ::= SEQUENCE { policyIdentifier CertPolicyId,
//                                  policyQualifiers SEQUENCE SIZE (1..MAX) OF
//                                      PolicyQualifierInfo OPTIONAL }
// PolicyQualifierInfo ::= SEQUENCE { policyQualifierId PolicyQualifierId, qualifier ANY }
bool isValidPolicyInformation(Bytes policy) {
  DerReader fields(policy);
  if (!readExtensionObjectIdentifier(fields)) return false;
  std::optional<Bytes> qualifiers;
  if (!fields.readOptionalContent(identifier::kSequence, qualifiers)) return false;
  // qualifiers can be absent; when present, each entry must be a SEQUENCE that starts with an OID.
  if (qualifiers) {
    DerReader reader(*qualifiers);
    while (!reader.atEnd()) {
      const auto qualifier = reader.readContent(identifier::kSequence);
      if (!qualifier) return false;
      DerReader qualifierFields(*qualifier);
      // The qualifier is ANY, its form depending on the id, so the octets after the id are left
      // unread.
      if (!readExtensionObjectIdentifier(qualifierFields)) return false;
    }
  }
  // Refuses whatever follows the qualifiers, and an element after the OID that is not a SEQUENCE.
  return fields.atEnd();
}

// CertificatePolicies ::= SEQUENCE SIZE (1..MAX) OF PolicyInformation
Check checkCertificatePolicies(Bytes extnValue) {
  const auto policies = readSoleContent(extnValue, identifier::kSequence);
  if (!policies) return Failure(kInvalidCertificatePolicies);
  DerReader reader(*policies);
  while (!reader.atEnd()) {
    const auto policy = reader.readContent(identifier::kSequence);
    // The || keeps policy from being dereferenced when its read failed.
    if (!policy || !isValidPolicyInformation(*policy)) {
      return Failure(kInvalidCertificatePolicies);
    }
  }
  return {};
}

// AuthorityKeyIdentifier ::= SEQUENCE { keyIdentifier [0] KeyIdentifier OPTIONAL,
//     authorityCertIssuer [1] GeneralNames OPTIONAL,
//     authorityCertSerialNumber [2] CertificateSerialNumber OPTIONAL }
Check checkAuthorityKeyIdentifier(Bytes extnValue) {
  const auto fields = readSoleContent(extnValue, identifier::kSequence);
  if (!fields) return Failure(kInvalidAuthorityKeyIdentifier);
  DerReader reader(*fields);
  std::optional<Bytes> serialNumber;
  // Fields are taken in the order [0], [1], [2]. The first two are checked as elements only. The
  // serial number goes through isValidIntegerContent and not readSmallInteger, so it may be longer
  // than eight octets.
  if (!reader.skipOptional(kKeyIdentifier) || !reader.skipOptional(kAuthorityCertIssuer) ||
      !reader.readOptionalContent(kAuthorityCertSerialNumber, serialNumber) ||
      (serialNumber && !isValidIntegerContent(*serialNumber)) || !reader.atEnd()) {
    return Failure(kInvalidAuthorityKeyIdentifier);
  }
  return {};
}

// ExtKeyUsageSyntax ::= SEQUENCE SIZE (1..MAX) OF KeyPurposeId
Check checkExtKeyUsage(Bytes extnValue) {
  const auto purposes = readSoleContent(extnValue, identifier::kSequence);
  if (!purposes) return Failure(kInvalidExtKeyUsage);
  DerReader reader(*purposes);
  while (!reader.atEnd()) {
    // The OIDs lie directly in the outer SEQUENCE, so they are read from the list's own reader; an
    // element of another type fails here.
    if (!readExtensionObjectIdentifier(reader)) return Failure(kInvalidExtKeyUsage);
  }
  return {};
}

// AuthorityInfoAccessSyntax ::= SEQUENCE SIZE (1..MAX) OF AccessDescription
// AccessDescription ::= SEQUENCE { accessMethod OBJECT IDENTIFIER, accessLocation GeneralName }
Check checkAuthorityInfoAccess(Bytes extnValue) {
  const auto descriptions = readSoleContent(extnValue, identifier::kSequence);
  if (!descriptions) return Failure(kInvalidAuthorityInfoAccess);
  DerReader reader(*descriptions);
  while (!reader.atEnd()) {
    const auto description = reader.readContent(identifier::kSequence);
    if (!description) return Failure(kInvalidAuthorityInfoAccess);
    DerReader fields(*description);
    // The access method needs to be a well-formed OID and is not compared with known ones.
    if (!readExtensionObjectIdentifier(fields)) return Failure(kInvalidAuthorityInfoAccess);
    Check location = readGeneralName(fields, IpAddressForms::kAddressOrAddressAndMask,
                                     kInvalidAuthorityInfoAccess);
    if (!location.ok()) return location;
    // An AccessDescription has exactly two fields; a third element is refused here.
    if (!fields.atEnd()) return Failure(kInvalidAuthorityInfoAccess);
  }
  return {};
}

}  // namespace

std::optional<RecognisedExtension> recogniseExtension(Bytes extnIdContent) {
  // Nine of the ten are id-ce (2.5.29) arcs, three octets: tell them by the last one, looked up
  // in a table made from kKnownExtensions.
  static constexpr auto kIdCeByLastOctet = [] {
    // 256 entries cover each value an octet can have, so the lookup needs no range check. Octets
    // without a known extension stay empty.
    std::array<std::optional<RecognisedExtension>, 256> byLastOctet{};
    for (const KnownExtension& known : kKnownExtensions) {
      // The same test as on the input below, so an entry of another shape is left to the scan.
      if (known.oid.size() == 3 && known.oid[0] == 0x55 && known.oid[1] == 0x1D) {
        byLastOctet[known.oid[2]] = known.extension;
      }
    }
    return byLastOctet;
  }();
  // The table's answer is final for this shape: 55 1D 13 gives index 19, basic constraints, and 55
  // 1D 12 gives nothing, without a scan.
  if (extnIdContent.size() == 3 && extnIdContent[0] == 0x55 && extnIdContent[1] == 0x1D) {
    return kIdCeByLastOctet[extnIdContent[2]];
  }
  // For ids of other shapes. The comparison covers length and octets, so a prefix of a known OID
  // does not match.
  for (const KnownExtension& known : kKnownExtensions) {
    if (std::ranges::equal(known.oid, extnIdContent)) return known.extension;
  }
  return std::nullopt;
}

// Expects the content of the extnValue OCTET STRING, without that element's header. The switch has
// no default label, which lets compilers that warn about unhandled enumerators point out a missing
// case; such a case would otherwise reach the success at the end.
Check checkExtensionValue(RecognisedExtension extension, Bytes extnValue) {
  switch (extension) {
    case RecognisedExtension::kSubjectKeyIdentifier:
      return checkSubjectKeyIdentifier(extnValue);
    case RecognisedExtension::kKeyUsage:
      return checkKeyUsage(extnValue);
    case RecognisedExtension::kSubjectAltName:
      return checkSubjectAltName(extnValue);
    case RecognisedExtension::kBasicConstraints:
      return checkBasicConstraints(extnValue);
    case RecognisedExtension::kNameConstraints:
      return checkNameConstraints(extnValue);
    case RecognisedExtension::kCrlDistributionPoints:
      return checkCrlDistributionPoints(extnValue);
    case RecognisedExtension::kCertificatePolicies:
      return checkCertificatePolicies(extnValue);
    case RecognisedExtension::kAuthorityKeyIdentifier:
      return checkAuthorityKeyIdentifier(extnValue);
    case RecognisedExtension::kExtKeyUsage:
      return checkExtKeyUsage(extnValue);
    case RecognisedExtension::kAuthorityInfoAccess:
      return checkAuthorityInfoAccess(extnValue);
  }
  return {};
}

}  // namespace certlist
