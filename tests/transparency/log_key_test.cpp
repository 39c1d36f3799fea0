#include "transparency/log_key.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "certificates/curve_points.h"
#include "support/der_builder.h"
#include "support/pem_builder.h"
#include "transparency/log_test_vectors.h"

namespace certlist {
namespace {

using testing::base64;
using testing::bitString;
using testing::cat;
using testing::der;
using testing::hex;
using testing::integer;
using testing::null;
using testing::Octets;
using testing::oid;
using testing::sequence;
using testing::text;
using testing::toHex;
using testing::view;

constexpr const char* kEcPublicKey = "1.2.840.10045.2.1";
constexpr const char* kPrime256v1 = "1.2.840.10045.3.1.7";
constexpr const char* kRsaEncryption = "1.2.840.113549.1.1.1";

Octets ecKey(const Octets& parameters, const Octets& point) {
  return sequence({sequence({oid(kEcPublicKey), parameters}), bitString(point)});
}

Octets rsaKey(const Octets& modulus, const Octets& exponent) {
  return sequence({sequence({oid(kRsaEncryption), null()}),
                   bitString(sequence({der(0x02, modulus), der(0x02, exponent)}))});
}

// A modulus content of bits bits (2048 and more: a multiple of eight plus the top octet's), odd.
Octets modulusOfBits(std::size_t bits) {
  Octets magnitude((bits + 7) / 8, 0x5A);
  magnitude.back() = 0x5B;
  const std::size_t topBits = bits % 8 == 0 ? 8 : bits % 8;
  magnitude.front() = static_cast<std::uint8_t>(1u << (topBits - 1));
  if ((magnitude.front() & 0x80) != 0) magnitude.insert(magnitude.begin(), 0x00);
  return magnitude;
}

TEST(LogKey, ReadsAnEcdsaP256Key) {
  const auto key = parseLogKey(testing::kEcdsaKeyBase64);
  ASSERT_TRUE(key.ok()) << key.failure().text;
  EXPECT_EQ(key.value().kind, LogKey::Kind::kEcdsaP256);
  EXPECT_EQ(toHex(key.value().logId), testing::kEcdsaLogId);
  EXPECT_EQ(toHex(key.value().point()), testing::kEcdsaPoint);
  EXPECT_TRUE(key.value().modulus().empty());
}

TEST(LogKey, ReadsAnRsaKey) {
  const auto key = parseLogKey(testing::kRsaKeyBase64);
  ASSERT_TRUE(key.ok()) << key.failure().text;
  EXPECT_EQ(key.value().kind, LogKey::Kind::kRsa);
  EXPECT_EQ(toHex(key.value().logId), testing::kRsaLogId);
  // The modulus without the INTEGER's sign octet.
  EXPECT_EQ(toHex(key.value().modulus()), testing::kRsaModulus);
  EXPECT_EQ(toHex(key.value().exponent()), "010001");
  EXPECT_TRUE(key.value().point().empty());
}

TEST(LogKey, ACopyStandsOnItsOwnOctets) {
  std::optional<LogKey> copy;
  {
    const auto key = parseLogKey(testing::kRsaKeyBase64);
    ASSERT_TRUE(key.ok());
    copy = key.value();
  }
  EXPECT_EQ(toHex(copy->modulus()), testing::kRsaModulus);
  const Octets message = text(testing::kSignedMessage);
  EXPECT_TRUE(verifiesWith(*copy, view(message), view(hex(testing::kRsaSignature))));
}

// Each row: the base64 given, the failure expected (empty: the key is taken).
struct KeyRow {
  const char* what;
  std::string base64;
  std::string failure;
};

TEST(LogKey, TakesOrRefusesKeys) {
  const Octets p256 = oid(kPrime256v1);
  const Octets point = hex(testing::kEcdsaPoint);
  const Octets exponent = hex("01 00 01");
  // 2048 bits without the sign octet: the top bit set reads as negative.
  const Octets signedModulus = modulusOfBits(2048);
  const Octets negativeModulus(signedModulus.begin() + 1, signedModulus.end());
  const std::vector<KeyRow> rows = {
      // Base64 as log lists give it; white space inside it is passed over.
      {"spread over lines",
       std::string("MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE38dAzaVCRI7seHu7DSScXYl\n") +
           "  hljN77gUT1w5mth8vgmtZMr2jK9fRstfHFCY0htbxCbekZ6zsOLP+fdHcSiZeMw==\n",
       ""},
      {"a character outside the alphabet", "MFkw!EwYH", "--ct-key: not base64"},
      {"unpadded", "MFkwEw", "--ct-key: not base64"},
      {"base64url", "MFkw-_YH", "--ct-key: not base64"},
      // The SubjectPublicKeyInfo's shape.
      {"empty", "", "--ct-key: not a SubjectPublicKeyInfo"},
      {"an octet after it", base64(cat({ecKey(p256, point), hex("00")})),
       "--ct-key: not a SubjectPublicKeyInfo"},
      {"no BIT STRING", base64(sequence({sequence({oid(kEcPublicKey), p256})})),
       "--ct-key: not a SubjectPublicKeyInfo"},
      {"an element after the BIT STRING",
       base64(sequence({sequence({oid(kEcPublicKey), p256}), bitString(point), null()})),
       "--ct-key: not a SubjectPublicKeyInfo"},
      {"two parameters",
       base64(sequence({sequence({oid(kEcPublicKey), p256, null()}), bitString(point)})),
       "--ct-key: not a SubjectPublicKeyInfo"},
      {"algorithm not an OID", base64(sequence({sequence({null()}), bitString(point)})),
       "--ct-key: not a SubjectPublicKeyInfo"},
      // Algorithms and curves other than the two.
      {"Ed25519", base64(sequence({sequence({oid("1.3.101.112")}), bitString(Octets(32, 1))})),
       "--ct-key: neither an ECDSA P-256 nor an RSA key"},
      {"P-384", base64(ecKey(oid("1.3.132.0.34"), hex(testing::kP384Generator))),
       "--ct-key: neither an ECDSA P-256 nor an RSA key"},
      {"EC key without parameters",
       base64(sequence({sequence({oid(kEcPublicKey)}), bitString(point)})),
       "--ct-key: neither an ECDSA P-256 nor an RSA key"},
      // The point.
      {"P-256 generator", base64(ecKey(p256, hex(testing::kP256Generator))), ""},
      {"compressed point",
       base64(ecKey(p256, cat({hex("03"), Octets(point.begin() + 1, point.begin() + 33)}))),
       "--ct-key: the ECDSA key is not an uncompressed point"},
      {"point without its form octet", base64(ecKey(p256, Octets(point.begin() + 1, point.end()))),
       "--ct-key: the ECDSA key is not an uncompressed point"},
      {"point one octet longer", base64(ecKey(p256, cat({point, hex("00")}))),
       "--ct-key: the ECDSA key is not an uncompressed point"},
      {"point off the curve", base64(ecKey(p256, hex(testing::kP256OffCurve))),
       "--ct-key: the ECDSA key's point is not on the P-256 curve"},
      {"X equal to p", base64(ecKey(p256, hex(testing::kP256XIsPrime))),
       "--ct-key: the ECDSA key's point is not on the P-256 curve"},
      // RSA parameters and RSAPublicKey.
      {"RSA without parameters",
       base64(
           sequence({sequence({oid(kRsaEncryption)}),
                     bitString(sequence({der(0x02, modulusOfBits(2048)), der(0x02, exponent)}))})),
       "--ct-key: the RSA key has no NULL parameters"},
      {"RSA with an OID for parameters",
       base64(
           sequence({sequence({oid(kRsaEncryption), p256}),
                     bitString(sequence({der(0x02, modulusOfBits(2048)), der(0x02, exponent)}))})),
       "--ct-key: the RSA key has no NULL parameters"},
      {"RSAPublicKey with a third INTEGER",
       base64(sequence({sequence({oid(kRsaEncryption), null()}),
                        bitString(sequence(
                            {der(0x02, modulusOfBits(2048)), der(0x02, exponent), integer(1)}))})),
       "--ct-key: the RSA key is not an RSAPublicKey"},
      {"RSAPublicKey without its exponent",
       base64(sequence({sequence({oid(kRsaEncryption), null()}),
                        bitString(sequence({der(0x02, modulusOfBits(2048))}))})),
       "--ct-key: the RSA key is not an RSAPublicKey"},
      {"modulus negative", base64(rsaKey(negativeModulus, exponent)),
       "--ct-key: the RSA modulus is not a positive odd number"},
      {"modulus even", base64(rsaKey(cat({modulusOfBits(2048), hex("00")}), exponent)),
       "--ct-key: the RSA modulus is not a positive odd number"},
      {"exponent 1", base64(rsaKey(modulusOfBits(2048), hex("01"))),
       "--ct-key: the RSA public exponent is not an odd number above 1"},
      {"exponent 65536", base64(rsaKey(modulusOfBits(2048), hex("01 00 00"))),
       "--ct-key: the RSA public exponent is not an odd number above 1"},
      {"exponent -65537", base64(rsaKey(modulusOfBits(2048), hex("FE FF FF"))),
       "--ct-key: the RSA public exponent is not an odd number above 1"},
      {"exponent 3", base64(rsaKey(modulusOfBits(2048), hex("03"))), ""},
      // The modulus's size at both bounds.
      {"2047 bits", base64(rsaKey(modulusOfBits(2047), exponent)),
       "--ct-key: RSA key of 2047 bits, outside 2048 to 16384"},
      {"2048 bits", base64(rsaKey(modulusOfBits(2048), exponent)), ""},
      {"16384 bits", base64(rsaKey(modulusOfBits(16384), exponent)), ""},
      {"16385 bits", base64(rsaKey(modulusOfBits(16385), exponent)),
       "--ct-key: RSA key of 16385 bits, outside 2048 to 16384"},
  };
  for (const KeyRow& row : rows) {
    const auto key = parseLogKey(row.base64);
    EXPECT_EQ(key.ok() ? "" : key.failure().text, row.failure) << row.what << ": " << row.base64;
  }
}

// Each row: a signature field under the ECDSA key or the RSA key, whether it verifies
// kSignedMessage.
struct SignatureRow {
  const char* what;
  const char* keyBase64;
  Octets signature;
  bool verifies;
};

TEST(LogKey, VerifiesSignatureFields) {
  const Octets r = hex(testing::kEcdsaR);
  const Octets s = hex(testing::kEcdsaS);
  const Octets rWithoutSign(r.begin() + 1, r.end());
  const Octets rsaSignature = hex(testing::kRsaSignature);
  const char* ecdsa = testing::kEcdsaKeyBase64;
  const char* rsa = testing::kRsaKeyBase64;
  const std::vector<SignatureRow> rows = {
      {"ECDSA-Sig-Value as signed", ecdsa, hex(testing::kEcdsaSignature), true},
      {"built again from r and s", ecdsa, sequence({der(0x02, r), der(0x02, s)}), true},
      // DER and nothing else.
      {"an octet after it", ecdsa, cat({hex(testing::kEcdsaSignature), hex("00")}), false},
      {"r with a superfluous zero octet", ecdsa,
       sequence({der(0x02, cat({hex("00"), r})), der(0x02, s)}), false},
      {"r negative", ecdsa, sequence({der(0x02, rWithoutSign), der(0x02, s)}), false},
      {"r zero", ecdsa, sequence({integer(0), der(0x02, s)}), false},
      {"r of 33 octets", ecdsa, sequence({der(0x02, cat({hex("01"), rWithoutSign})), der(0x02, s)}),
       false},
      {"a third INTEGER", ecdsa, sequence({der(0x02, r), der(0x02, s), integer(1)}), false},
      {"s missing", ecdsa, sequence({der(0x02, r)}), false},
      {"empty", ecdsa, {}, false},
      {"an RSA signature", ecdsa, rsaSignature, false},
      // RSA signatures are the PKCS#1 octets as they stand.
      {"RSA as signed", rsa, rsaSignature, true},
      {"an ECDSA-Sig-Value", rsa, hex(testing::kEcdsaSignature), false},
      {"RSA with an octet after it", rsa, cat({rsaSignature, hex("00")}), false},
  };
  const Octets message = text(testing::kSignedMessage);
  for (const SignatureRow& row : rows) {
    const auto key = parseLogKey(row.keyBase64);
    ASSERT_TRUE(key.ok());
    EXPECT_EQ(verifiesWith(key.value(), view(message), view(row.signature)), row.verifies)
        << row.what << ": " << toHex(view(row.signature));
  }
  // The signature of another message.
  const auto key = parseLogKey(ecdsa);
  ASSERT_TRUE(key.ok());
  const Octets other = text("certlist signature test.");
  EXPECT_FALSE(verifiesWith(key.value(), view(other), view(hex(testing::kEcdsaSignature))));
}

}  // namespace
}  // namespace certlist
