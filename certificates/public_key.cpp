/*
 * Decides whether a subject public key is well formed for its algorithm, reporting the first
 * broken rule as a Failure. The dispatcher at the end matches the algorithm OID and passes the
 * parameters and key octets to one checker, which tests the parameters before the key. The
 * checkers share no state beyond the constant tables and read the octets through views. A key of
 * an unlisted algorithm, or on an unlisted named curve, passes without its octets being examined.
 */
#include "certificates/public_key.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/elliptic_curve.h"

namespace certlist {

namespace {

// RFC 3279 2.3.1
constexpr const char* kRsaMissingNullParameters = "x509: RSA key missing NULL parameters";
constexpr const char* kInvalidRsaKey = "x509: invalid RSA public key";
constexpr const char* kRsaModulusNotPositive = "x509: RSA modulus is not a positive number";
constexpr const char* kRsaExponentNotPositive =
    "x509: RSA public exponent is not a positive number";
constexpr const char* kRsaExponentTooLarge = "x509: RSA public exponent too large";
// RFC 3279 2.3.2
constexpr const char* kInvalidDsaParameters = "x509: invalid DSA parameters";
constexpr const char* kInvalidDsaKey = "x509: invalid DSA public key";
// RFC 5480 2.1.1 and 2.2
constexpr const char* kInvalidEcParameters = "x509: invalid ECDSA parameters";
constexpr const char* kInvalidEcKey = "x509: invalid elliptic curve public key";
// RFC 8410 3 and 4
constexpr const char* kEd25519WithParameters = "x509: Ed25519 key encoded with illegal parameters";
constexpr const char* kWrongEd25519KeySize = "x509: wrong Ed25519 public key size";

using KnownArcs = std::span<const std::uint32_t>;

// Known OIDs are kept as arcs, while a certificate's OID stays in its encoded content octets;
// hasArcs compares the two forms.
constexpr std::uint32_t kRsaEncryption[] = {1, 2, 840, 113549, 1, 1, 1};
constexpr std::uint32_t kDsa[] = {1, 2, 840, 10040, 4, 1};
constexpr std::uint32_t kEcPublicKey[] = {1, 2, 840, 10045, 2, 1};
constexpr std::uint32_t kEd25519[] = {1, 3, 101, 112};

constexpr std::uint32_t kSecp224r1[] = {1, 3, 132, 0, 33};
constexpr std::uint32_t kPrime256v1[] = {1, 2, 840, 10045, 3, 1, 7};
constexpr std::uint32_t kSecp384r1[] = {1, 3, 132, 0, 34};
constexpr std::uint32_t kSecp521r1[] = {1, 3, 132, 0, 35};

constexpr std::uint8_t kP224Prime[] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                       0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00,
                                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
constexpr std::uint8_t kP256Prime[] = {
    0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
constexpr std::uint8_t kP384Prime[] = {
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe,
    0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff};
// 2^521 - 1: 0x01 then 65 octets 0xff.
constexpr std::array<std::uint8_t, 66> kP521Prime = [] {
  std::array<std::uint8_t, 66> prime{};
  prime.fill(0xff);
  // 521 bits need 66 octets: 65 * 8 = 520, plus one bit in the top octet. This must follow the
  // fill, which would overwrite it.
  prime[0] = 0x01;
  return prime;
}();

// A curve whose keys are tested: its OID, the field prime p (big-endian, field size octets).
struct TestedCurve {
  KnownArcs oid;
  NamedCurve curve;
  Bytes prime;
};

// isValidPoint takes the field size from the length of prime, so each array must keep its exact
// octet count: 28, 32, 48 and 66 in this order.
constexpr TestedCurve kTestedCurves[] = {
    {kSecp224r1, NamedCurve::kP224, kP224Prime},
    {kPrime256v1, NamedCurve::kP256, kP256Prime},
    {kSecp384r1, NamedCurve::kP384, kP384Prime},
    {kSecp521r1, NamedCurve::kP521, kP521Prime},
};

constexpr std::uint8_t kUncompressedPoint = 0x04;

// Whether a big-endian value of the prime's size lies below the prime.
bool isBelow(Bytes value, Bytes prime) {
  // Octet order equals numeric order only because both ranges are big-endian and equally long. A
  // value equal to the prime is not below it.
  return std::ranges::lexicographical_compare(value, prime);
}

// The value of a positive INTEGER content when it fits in 32 bits.
std::optional<std::uint32_t> smallPositiveValue(const Integer& integer) {
  Bytes magnitude = integer.content;
  // A positive INTEGER with its top bit set carries a leading zero octet: 00 FF FF FF FF is five
  // octets long but fits in 32 bits. Dropping the zero first keeps the size test from refusing it.
  // The sign is not looked at here, so callers test isPositive beforehand.
  if (magnitude.size() > 1 && magnitude[0] == 0) magnitude = magnitude.subspan(1);
  if (magnitude.size() > 4) return std::nullopt;
  std::uint32_t value = 0;
  // For 01 00 01 the value goes 1, 256, 65537.
  for (const std::uint8_t octet : magnitude) value = (value << 8) | octet;
  return value;
}

Check checkRsaKey(const std::optional<AlgorithmParameters>& parameters, Bytes keyOctets) {
  // parameters NULL (absent in keys seen in the wild)
  if (parameters && (parameters->identifier != identifier::kNull || !parameters->content.empty())) {
    return Failure(kRsaMissingNullParameters);
  }
  // RSAPublicKey ::= SEQUENCE { modulus INTEGER, publicExponent INTEGER }
  DerReader key(keyOctets);
  const auto sequence = key.readContent(identifier::kSequence);
  // Octets after the SEQUENCE make the key invalid, as do further fields after the exponent below.
  if (!sequence || !key.atEnd()) return Failure(kInvalidRsaKey);
  DerReader fields(*sequence);
  const auto modulus = fields.readInteger();
  if (!modulus) return Failure(kInvalidRsaKey);
  const auto exponent = fields.readInteger();
  if (!exponent || !fields.atEnd()) return Failure(kInvalidRsaKey);

  // The signs are tested only after both integers have been read, so a malformed structure is
  // reported as an invalid key even when the modulus is also not positive.
  if (!modulus->isPositive()) return Failure(kRsaModulusNotPositive);
  if (!exponent->isPositive()) return Failure(kRsaExponentNotPositive);
  const auto exponentValue = smallPositiveValue(*exponent);
  // The largest exponent accepted is 2^31 - 1. More than four octets of magnitude give no value at
  // all; 00 80 00 00 00 gives 2147483648 and is refused by the comparison.
  if (!exponentValue || *exponentValue > 0x7FFFFFFF) return Failure(kRsaExponentTooLarge);
  return {};
}

// Dss-Parms ::= SEQUENCE { p INTEGER, q INTEGER, g INTEGER }
bool isValidDsaParameters(const AlgorithmParameters& parameters) {
  if (parameters.identifier != identifier::kSequence) return false;
  DerReader fields(parameters.content);
  for (int i = 0; i < 3; ++i) {
    const auto value = fields.readInteger();
    if (!value || !value->isPositive()) return false;
  }
  // A fourth element after p, q and g makes the parameters invalid.
  return fields.atEnd();
}

Check checkDsaKey(const std::optional<AlgorithmParameters>& parameters, Bytes keyOctets) {
  // parameters Dss-Parms, absent when inherited from the issuer
  if (parameters && !isValidDsaParameters(*parameters)) return Failure(kInvalidDsaParameters);
  // DSAPublicKey ::= INTEGER
  DerReader key(keyOctets);
  const auto value = key.readInteger();
  if (!value || !value->isPositive() || !key.atEnd()) return Failure(kInvalidDsaKey);
  return {};
}

bool isValidPoint(const TestedCurve& curve, Bytes point) {
  const std::size_t fieldSize = curve.prime.size();
  // For P-256 the point takes 1 + 2 * 32 = 65 octets. The size is compared first, so an empty key
  // is never indexed.
  if (point.size() != 1 + 2 * fieldSize || point[0] != kUncompressedPoint) return false;
  const Bytes x = point.subspan(1, fieldSize);
  const Bytes y = point.subspan(1 + fieldSize);
  // Coordinates must be fully reduced: x equal to p is refused, although it is congruent to 0, so
  // the curve test below only receives values under p.
  if (!isBelow(x, curve.prime) || !isBelow(y, curve.prime)) return false;
  return isPointOnNamedCurve(curve.curve, point);
}

Check checkEcKey(const std::optional<AlgorithmParameters>& parameters, Bytes keyOctets) {
  // ECParameters ::= CHOICE { namedCurve OBJECT IDENTIFIER, ... }: only a named curve
  if (!parameters || parameters->identifier != identifier::kObjectIdentifier) {
    // Absent parameters fail here, unlike for RSA and DSA, since nothing else names the curve.
    return Failure(kInvalidEcParameters);
  }
  const Bytes namedCurve = parameters->content;
  // Without this test a malformed OID that matches no table row would reach the final return and
  // be accepted.
  if (!isValidObjectIdentifierContent(namedCurve)) return Failure(kInvalidEcParameters);
  // ECPoint ::= OCTET STRING, here the uncompressed form of SEC 1 2.3.3
  for (const TestedCurve& curve : kTestedCurves) {
    if (!hasArcs(namedCurve, curve.oid)) continue;
    if (!isValidPoint(curve, keyOctets)) return Failure(kInvalidEcKey);
    return {};
  }
  // A well-formed OID of a curve outside the table is accepted with its point untested.
  return {};
}

Check checkEd25519Key(const std::optional<AlgorithmParameters>& parameters, Bytes keyOctets) {
  // parameters absent
  if (parameters) return Failure(kEd25519WithParameters);
  // Even a NULL has been refused by now, though the RSA check allows one.
  if (keyOctets.size() != 32) return Failure(kWrongEd25519KeySize);
  return {};
}

}  // namespace

Check checkSubjectPublicKey(const AlgorithmIdentifier& algorithm, const BitString& key) {
  const Bytes oid = algorithm.algorithm;
  if (hasArcs(oid, kRsaEncryption)) return checkRsaKey(algorithm.parameters, key.octets);
  if (hasArcs(oid, kDsa)) return checkDsaKey(algorithm.parameters, key.octets);
  if (hasArcs(oid, kEcPublicKey)) return checkEcKey(algorithm.parameters, key.octets);
  if (hasArcs(oid, kEd25519)) return checkEd25519Key(algorithm.parameters, key.octets);
  return {};
}

}  // namespace certlist
