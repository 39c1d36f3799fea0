/*
 * Turns a log's base64 public key into a checked LogKey and verifies signatures with it. The
 * decoded DER stays in the key, and the curve point or the RSA numbers are recorded as positions
 * inside it. The algorithm identifier picks the ECDSA or the RSA reader, which sets the key's kind
 * once its checks have passed; verifiesWith later goes by that kind.
 */
#include "transparency/log_key.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "basics/base64_decoder.h"
#include "der/der_reader.h"
#include "der/subject_public_key_info.h"
#include "platform/elliptic_curve.h"
#include "platform/signature_check.h"

namespace certlist {

namespace {

constexpr const char* kNotBase64 = "--ct-key: not base64";
constexpr const char* kNotSubjectPublicKeyInfo = "--ct-key: not a SubjectPublicKeyInfo";
constexpr const char* kUnknownAlgorithm = "--ct-key: neither an ECDSA P-256 nor an RSA key";
constexpr const char* kNotUncompressedPoint =
    "--ct-key: the ECDSA key is not an uncompressed point";
constexpr const char* kPointOffCurve = "--ct-key: the ECDSA key's point is not on the P-256 curve";
constexpr const char* kRsaWithoutNull = "--ct-key: the RSA key has no NULL parameters";
constexpr const char* kNotRsaPublicKey = "--ct-key: the RSA key is not an RSAPublicKey";
constexpr const char* kBadModulus = "--ct-key: the RSA modulus is not a positive odd number";
constexpr const char* kBadExponent =
    "--ct-key: the RSA public exponent is not an odd number above 1";

constexpr std::uint32_t kEcPublicKey[] = {1, 2, 840, 10045, 2, 1};
constexpr std::uint32_t kPrime256v1[] = {1, 2, 840, 10045, 3, 1, 7};
constexpr std::uint32_t kRsaEncryption[] = {1, 2, 840, 113549, 1, 1, 1};

// The form octet, then x and y of 32 octets each: 65 in all.
constexpr std::size_t kP256PointSize = 1 + 2 * 32;
constexpr std::uint8_t kUncompressedForm = 0x04;
// RFC 6962 2.1.4 asks for at least 2048 bits; the upper bound keeps a signature check cheap.
constexpr std::size_t kSmallestRsaBits = 2048;
constexpr std::size_t kLargestRsaBits = 16384;
// An ECDSA-Sig-Value's r and s lie below the P-256 group order.
constexpr std::size_t kLargestP256Scalar = 32;

// SubjectPublicKeyInfo, the whole DER: nothing after it, after its subjectPublicKey, or after
// its algorithm's parameters.
std::optional<SubjectPublicKeyInfo> readKeyFields(Bytes der) {
  DerReader outer(der);
  const auto info = outer.readContent(identifier::kSequence);
  if (!info || !outer.atEnd()) return std::nullopt;
  DerReader fields(*info);
  const auto key = readSubjectPublicKeyInfo(fields);
  // The fields returned are views into der, so der must stay unchanged while they are used.
  if (!key.ok() || !key.value().algorithmWhole || !fields.atEnd()) return std::nullopt;
  return key.value();
}

// Where view lies inside whole, which holds it.
LogKey::Part placeOf(Bytes whole, Bytes view) {
  // The subtraction is defined only when view points into whole's own octets. An offset stays
  // right when the key's octets are copied to another buffer, where a pointer would still refer to
  // the old one.
  return {static_cast<std::size_t>(view.data() - whole.data()), view.size()};
}

// The octets of an INTEGER content that is not negative, without the sign octet.
Bytes magnitudeOf(const Integer& integer) {
  Bytes magnitude = integer.content;
  // 00 C5 becomes C5. A lone 00 is kept, so zero still has one octet. The sign is not visible in
  // the result, so callers ask isPositive of the Integer itself.
  if (magnitude.size() > 1 && magnitude[0] == 0) magnitude = magnitude.subspan(1);
  return magnitude;
}

std::size_t bitLengthOf(Bytes magnitude) {
  if (magnitude.empty()) return 0;
  // Counts the octets below the top one in full, then the top one's used bits: 01 00 01 gives 8 *
  // 2 + 1 = 17.
  std::size_t bits = 8 * (magnitude.size() - 1);
  for (std::uint8_t top = magnitude[0]; top != 0; top >>= 1) ++bits;
  return bits;
}

bool isOdd(Bytes magnitude) {
  // INTEGER octets are big-endian, so the lowest bit is in the last one.
  return !magnitude.empty() && (magnitude.back() & 1) != 0;
}

Check readEcdsaKey(const SubjectPublicKeyInfo& fields, LogKey& key) {
  // ECParameters ::= CHOICE { namedCurve OBJECT IDENTIFIER, ... }: prime256v1 only.
  const auto& parameters = fields.algorithm.parameters;
  // Missing parameters, or ones that are not an OBJECT IDENTIFIER, fail like another curve. The
  // content is validated before its arcs are compared.
  if (!parameters || parameters->identifier != identifier::kObjectIdentifier ||
      !isValidObjectIdentifierContent(parameters->content) ||
      !hasArcs(parameters->content, kPrime256v1)) {
    return Failure(kUnknownAlgorithm);
  }
  // ECPoint, the uncompressed form of SEC 1 2.3.3, as the BIT STRING's octets.
  const Bytes point = fields.subjectPublicKey.octets;
  // A BIT STRING may leave bits of its last octet unused; the first test asks for all 520. The
  // size is tested before point[0], so an empty point is not indexed.
  if (fields.subjectPublicKey.bitLength != 8 * point.size() || point.size() != kP256PointSize ||
      point[0] != kUncompressedForm) {
    return Failure(kNotUncompressedPoint);
  }
  // The right length and form octet still allow any x and y, so the curve equation needs its own
  // check.
  if (!isPointOnNamedCurve(NamedCurve::kP256, point)) return Failure(kPointOffCurve);
  key.kind = LogKey::Kind::kEcdsaP256;
  key.pointAt = placeOf(key.subjectPublicKeyInfo, point);
  return {};
}

Check readRsaKey(const SubjectPublicKeyInfo& fields, LogKey& key) {
  const auto& parameters = fields.algorithm.parameters;
  // Parameters left out are refused as well as those of another type: the NULL has to be there,
  // and empty.
  if (!parameters || parameters->identifier != identifier::kNull || !parameters->content.empty()) {
    return Failure(kRsaWithoutNull);
  }
  const BitString& bits = fields.subjectPublicKey;
  // The octets hold nested DER, so no bit of them may be unused.
  if (bits.bitLength != 8 * bits.octets.size()) return Failure(kNotRsaPublicKey);
  // RSAPublicKey ::= SEQUENCE { modulus INTEGER, publicExponent INTEGER }
  DerReader outer(bits.octets);
  const auto rsaPublicKey = outer.readContent(identifier::kSequence);
  if (!rsaPublicKey || !outer.atEnd()) return Failure(kNotRsaPublicKey);
  DerReader parts(*rsaPublicKey);
  const auto modulus = parts.readInteger();
  if (!modulus) return Failure(kNotRsaPublicKey);
  const auto exponent = parts.readInteger();
  if (!exponent || !parts.atEnd()) return Failure(kNotRsaPublicKey);

  const Bytes modulusOctets = magnitudeOf(*modulus);
  // An RSA modulus is a product of odd primes, so an even one cannot be right.
  if (!modulus->isPositive() || !isOdd(modulusOctets)) return Failure(kBadModulus);
  const Bytes exponentOctets = magnitudeOf(*exponent);
  // Raising to the power 1 changes nothing, so a signature under such a key would prove nothing. 3
  // and 65537 pass, 1 and 2 do not.
  if (!exponent->isPositive() || !isOdd(exponentOctets) ||
      (exponentOctets.size() == 1 && exponentOctets[0] == 1)) {
    return Failure(kBadExponent);
  }
  // Counted from the highest set bit, not from the octets: 256 octets starting with 80 give 8 *
  // 255 + 8 = 2048 and pass, starting with 7F they give 2047 and fail.
  const std::size_t modulusBits = bitLengthOf(modulusOctets);
  if (modulusBits < kSmallestRsaBits || modulusBits > kLargestRsaBits) {
    return Failure("--ct-key: RSA key of " + std::to_string(modulusBits) + " bits, outside " +
                   std::to_string(kSmallestRsaBits) + " to " + std::to_string(kLargestRsaBits));
  }
  key.kind = LogKey::Kind::kRsa;
  key.modulusAt = placeOf(key.subjectPublicKeyInfo, modulusOctets);
  key.exponentAt = placeOf(key.subjectPublicKeyInfo, exponentOctets);
  return {};
}

// The r and s of an ECDSA-Sig-Value for P-256, each unsigned, without the sign octet.
struct EcdsaSignature {
  Bytes r;
  Bytes s;
};

// A positive INTEGER of at most kLargestP256Scalar octets after its sign octet.
std::optional<Bytes> readScalar(DerReader& reader) {
  const auto value = reader.readInteger();
  if (!value || !value->isPositive()) return std::nullopt;
  const Bytes magnitude = magnitudeOf(*value);
  // Measured without the sign octet, so 00 followed by 32 octets passes and 33 octets of magnitude
  // fail.
  if (magnitude.size() > kLargestP256Scalar) return std::nullopt;
  return magnitude;
}

// ECDSA-Sig-Value ::= SEQUENCE { r INTEGER, s INTEGER }, nothing after it.
std::optional<EcdsaSignature> readEcdsaSignature(Bytes der) {
  DerReader outer(der);
  const auto value = outer.readContent(identifier::kSequence);
  if (!value || !outer.atEnd()) return std::nullopt;
  DerReader parts(*value);
  const auto r = readScalar(parts);
  if (!r) return std::nullopt;
  // The order of the reads is the order in the SEQUENCE: r first, then s. The end is tested after
  // both, so a third element fails.
  const auto s = readScalar(parts);
  if (!s || !parts.atEnd()) return std::nullopt;
  return EcdsaSignature{*r, *s};
}

}  // namespace

Result<LogKey> parseLogKey(std::string_view base64) {
  LogKey key;
  Base64Decoder decoder;
  std::uint8_t offending = 0;
  const Bytes characters(reinterpret_cast<const std::uint8_t*>(base64.data()), base64.size());
  // Decodes straight into the key, as the positions recorded later refer to these octets. Both
  // decode and finish have to report success before the octets are read.
  if (decoder.decode(characters, key.subjectPublicKeyInfo, offending) != Base64Status::kDecoded ||
      decoder.finish() != Base64Status::kDecoded) {
    return Failure(kNotBase64);
  }
  const auto fields = readKeyFields(key.subjectPublicKeyInfo);
  if (!fields) return Failure(kNotSubjectPublicKeyInfo);

  // Starts out as the failure, so an algorithm that matches neither branch is reported as unknown.
  Check read = Failure(kUnknownAlgorithm);
  if (hasArcs(fields->algorithm.algorithm, kEcPublicKey)) {
    read = readEcdsaKey(*fields, key);
  } else if (hasArcs(fields->algorithm.algorithm, kRsaEncryption)) {
    read = readRsaKey(*fields, key);
  }
  if (!read.ok()) return std::move(read.failure());
  // RFC 6962 defines the log ID as the SHA-256 of the key's SubjectPublicKeyInfo, so the hash
  // covers the whole DER, not just the point or modulus.
  key.logId = sha256(key.subjectPublicKeyInfo);
  return key;
}

bool verifiesWith(const LogKey& key, Bytes message, Bytes signature) {
  // An RSA signature is passed on as it is, while an ECDSA one is DER that has to be split into r
  // and s first.
  if (key.kind == LogKey::Kind::kRsa) {
    return verifyRsaPkcs1Sha256(key.modulus(), key.exponent(), message, signature);
  }
  const auto value = readEcdsaSignature(signature);
  // A signature that does not parse gives false, just like one that does not match, and the &&
  // keeps value from being dereferenced then.
  return value && verifyEcdsaP256Sha256(key.point(), message, value->r, value->s);
}

}  // namespace certlist
