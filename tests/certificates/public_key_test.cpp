/*
 * Checks subject public keys against the rules of their algorithm, with one table of rows per
 * tested algorithm and one for algorithms whose keys are let through. A single test body serves
 * every table: it reads the row's algorithm content with readAlgorithmIdentifier, wraps the key
 * octets in a BitString and compares the outcome of checkSubjectPublicKey with the expected text.
 * Some rows are wrong in two places, to fix which fault is reported. The constants are built from
 * one another in order of declaration, so a new one must stand below those it uses.
 */
#include "certificates/public_key.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "certificates/check_outcome.h"
#include "certificates/curve_points.h"
#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::cat;
using testing::der;
using testing::hex;
using testing::integer;
using testing::null;
using testing::Octets;
using testing::oid;
using testing::outcome;
using testing::sequence;
using testing::toHex;
using testing::view;

// Whole elements, tag and length included. Used alone, one is an algorithm with absent parameters;
// joined by cat with a second element, it is an algorithm with that element as its parameters.
const Octets kRsa = oid("1.2.840.113549.1.1.1");
const Octets kDsa = oid("1.2.840.10040.4.1");
const Octets kEcPublicKey = oid("1.2.840.10045.2.1");
const Octets kEd25519 = oid("1.3.101.112");

// These stand as the parameters behind kEcPublicKey and name the curve.
const Octets kP224 = oid("1.3.132.0.33");
const Octets kP256 = oid("1.2.840.10045.3.1.7");
const Octets kP384 = oid("1.3.132.0.34");
const Octets kP521 = oid("1.3.132.0.35");

// An INTEGER element from its content octets, as given.
Octets integerContent(const char* digits) {
  // The content goes in unchanged, so a row can hold an encoding that no number would give, such
  // as 00 03, where one octet is enough for 3.
  return der(0x02, hex(digits));
}

// RSAPublicKey with the given modulus and exponent elements.
Octets rsaKey(const Octets& modulus, const Octets& exponent) {
  // Takes finished elements and not numbers, so that a row can pass a malformed one, such as the
  // empty INTEGER 02 00.
  return sequence({modulus, exponent});
}
// The leading 00 keeps the number positive. C5 has its top bit set, so C5 3B alone would be a
// negative INTEGER, which the negative modulus row makes use of.
const Octets kModulus = integerContent("00 C5 3B");
// Known to pass, so in the rows on parameters only the parameters can be the cause of a refusal.
const Octets kGoodRsaKey = rsaKey(kModulus, integer(65537));

// A point with its first octet, the form, replaced.
Octets withForm(const char* point, std::uint8_t form) {
  // The coordinates stay as they are. Form 07 is the hybrid form for an odd Y, which the base
  // point of P-256 has, so that row is refused for its form and not for a mismatch between form
  // and point.
  Octets octets = hex(point);
  octets[0] = form;
  return octets;
}

// Shortens Y by one octet and leaves the form and X whole. A P-256 point has 1 + 32 + 32 = 65
// octets, so 64 remain. The point must not be empty.
Octets withoutLastOctet(const char* point) {
  Octets octets = hex(point);
  octets.pop_back();
  return octets;
}

// In the order p, q, g. The numbers are tiny but fit together: 11 divides 23 - 1, and 4^11 leaves
// 1 modulo 23. Being accepted, they also show that no minimum size is asked for.
const Octets kDssParameters = sequence({integer(23), integer(11), integer(4)});

struct KeyRow {
  const char* name;
  Octets algorithm;  // content of the AlgorithmIdentifier SEQUENCE
  Octets key;        // the key octets, after the unused-bits octet
  // Either "accepted" or the complete failure text.
  const char* expected;
};

// Names the row in the test output.
void PrintTo(const KeyRow& row, std::ostream* os) {
  *os << row.name;
}

// Shared by the five instantiations below, so a new algorithm needs only another table.
class PublicKeyTest : public ::testing::TestWithParam<KeyRow> {};

TEST_P(PublicKeyTest, ChecksTheKeyOfItsAlgorithm) {
  const KeyRow& row = GetParam();
  const auto algorithm = readAlgorithmIdentifier(view(row.algorithm));
  // Rows with bad parameters must get past this point too: reading the identifier does not judge
  // them, checkSubjectPublicKey does.
  ASSERT_TRUE(algorithm.ok()) << row.name;
  // The length is counted in bits, without unused ones: 32 key octets make 256 bits.
  const BitString key{8 * row.key.size(), view(row.key)};
  EXPECT_EQ(outcome(checkSubjectPublicKey(algorithm.value(), key)), row.expected)
      << row.name << "\nalgorithm " << toHex(view(row.algorithm)) << "\nkey "
      << toHex(view(row.key));
}

// Absent parameters and an empty NULL both pass; 05 01 00 is a NULL with content and does not. The
// exponent may go up to 2^31 - 1. The larger rows guard against a value cut to a machine word:
// 2^32 + 3 would be 3 in 32 bits, and the exponent of 20 octets would be 3 even in 64. The modulus
// only has to be positive, so 1 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Rsa, PublicKeyTest,
    ::testing::Values(
        KeyRow{"NULL parameters", cat({kRsa, null()}), kGoodRsaKey, "accepted"},
        KeyRow{"absent parameters", kRsa, kGoodRsaKey, "accepted"},
        KeyRow{"NULL with content", cat({kRsa, hex("05 01 00")}), kGoodRsaKey,
               "x509: RSA key missing NULL parameters"},
        KeyRow{"SEQUENCE parameters", cat({kRsa, hex("30 00")}), kGoodRsaKey,
               "x509: RSA key missing NULL parameters"},
        // Parameters are judged before the key.
        KeyRow{"bad parameters and key",
               cat({kRsa, hex("04 00")}),
               {},
               "x509: RSA key missing NULL parameters"},
        // Structure: a SEQUENCE of two INTEGERs, nothing after either.
        KeyRow{"no key octets", kRsa, {}, "x509: invalid RSA public key"},
        KeyRow{"SET for SEQUENCE", kRsa, der(0x31, cat({kModulus, integer(3)})),
               "x509: invalid RSA public key"},
        KeyRow{"octet after the SEQUENCE", kRsa, cat({kGoodRsaKey, hex("00")}),
               "x509: invalid RSA public key"},
        KeyRow{"third INTEGER", kRsa, sequence({kModulus, integer(3), integer(3)}),
               "x509: invalid RSA public key"},
        KeyRow{"no exponent", kRsa, sequence({kModulus}), "x509: invalid RSA public key"},
        KeyRow{"exponent not minimal", kRsa, rsaKey(kModulus, integerContent("00 03")),
               "x509: invalid RSA public key"},
        KeyRow{"empty exponent", kRsa, rsaKey(kModulus, hex("02 00")),
               "x509: invalid RSA public key"},
        // Values: the modulus is judged first.
        KeyRow{"zero modulus", kRsa, rsaKey(integer(0), integer(3)),
               "x509: RSA modulus is not a positive number"},
        KeyRow{"negative modulus", kRsa, rsaKey(integerContent("C5 3B"), integer(-1)),
               "x509: RSA modulus is not a positive number"},
        KeyRow{"one as modulus", kRsa, rsaKey(integer(1), integer(1)), "accepted"},
        KeyRow{"zero exponent", kRsa, rsaKey(kModulus, integer(0)),
               "x509: RSA public exponent is not a positive number"},
        KeyRow{"negative exponent", kRsa, rsaKey(kModulus, integer(-65537)),
               "x509: RSA public exponent is not a positive number"},
        KeyRow{"exponent 2^31 - 1", kRsa, rsaKey(kModulus, integer(0x7FFFFFFF)), "accepted"},
        KeyRow{"exponent 2^31", kRsa, rsaKey(kModulus, integer(0x80000000)),
               "x509: RSA public exponent too large"},
        KeyRow{"exponent 2^32 + 3", kRsa, rsaKey(kModulus, integer(0x100000003)),
               "x509: RSA public exponent too large"},
        KeyRow{"exponent of 20 octets", kRsa,
               rsaKey(kModulus, integerContent("01 00000000 00000000 00000000 00000000 000003")),
               "x509: RSA public exponent too large"}));

// The key is a bare INTEGER, so the same number inside a SEQUENCE is refused. Parameters may be
// left out, but unlike with RSA a NULL in their place is an error. When present they must be
// exactly three positive INTEGERs, each in its shortest form: 00 0B is 11 with an octet too many.
INSTANTIATE_TEST_SUITE_P(
    Dsa, PublicKeyTest,
    ::testing::Values(
        KeyRow{"parameters", cat({kDsa, kDssParameters}), integer(9), "accepted"},
        KeyRow{"inherited parameters", kDsa, integer(9), "accepted"},
        KeyRow{"NULL parameters", cat({kDsa, null()}), integer(9), "x509: invalid DSA parameters"},
        KeyRow{"two INTEGERs", cat({kDsa, sequence({integer(23), integer(11)})}), integer(9),
               "x509: invalid DSA parameters"},
        KeyRow{"four INTEGERs",
               cat({kDsa, sequence({integer(23), integer(11), integer(4), integer(1)})}),
               integer(9), "x509: invalid DSA parameters"},
        KeyRow{"zero g", cat({kDsa, sequence({integer(23), integer(11), integer(0)})}), integer(9),
               "x509: invalid DSA parameters"},
        KeyRow{"negative p", cat({kDsa, sequence({integer(-23), integer(11), integer(4)})}),
               integer(9), "x509: invalid DSA parameters"},
        KeyRow{"q not minimal",
               cat({kDsa, sequence({integer(23), integerContent("00 0B"), integer(4)})}),
               integer(9), "x509: invalid DSA parameters"},
        // Parameters are judged before the key.
        KeyRow{"bad parameters and key", cat({kDsa, null()}), {}, "x509: invalid DSA parameters"},
        KeyRow{"no key octets", kDsa, {}, "x509: invalid DSA public key"},
        KeyRow{"zero key", kDsa, integer(0), "x509: invalid DSA public key"},
        KeyRow{"negative key", kDsa, integer(-9), "x509: invalid DSA public key"},
        KeyRow{"octet after the key", kDsa, cat({integer(9), hex("00")}),
               "x509: invalid DSA public key"},
        KeyRow{"key in a SEQUENCE", kDsa, sequence({integer(9)}), "x509: invalid DSA public key"}));

// A point is 04, X and Y, so P-224 takes 1 + 56 octets. In the padded OID 80 07 is still 7. Its
// key, a lone 04, is refused, which proves that the curve was recognised, since an unknown curve
// would be accepted. The rows with p added to a coordinate matter because 66 octets have room for
// more than 521 bits: reduced modulo p, such a point would lie on the curve, so only a range test
// stops it.
INSTANTIATE_TEST_SUITE_P(
    EllipticCurve, PublicKeyTest,
    ::testing::Values(
        // Each tested curve's base point.
        KeyRow{"P-224 G", cat({kEcPublicKey, kP224}), hex(testing::kP224Generator), "accepted"},
        KeyRow{"P-256 G", cat({kEcPublicKey, kP256}), hex(testing::kP256Generator), "accepted"},
        KeyRow{"P-256 -G", cat({kEcPublicKey, kP256}), hex(testing::kP256NegatedGenerator),
               "accepted"},
        KeyRow{"P-384 G", cat({kEcPublicKey, kP384}), hex(testing::kP384Generator), "accepted"},
        KeyRow{"P-521 G", cat({kEcPublicKey, kP521}), hex(testing::kP521Generator), "accepted"},
        // Parameters: a named curve only.
        KeyRow{"absent parameters", kEcPublicKey, hex(testing::kP256Generator),
               "x509: invalid ECDSA parameters"},
        KeyRow{"NULL parameters", cat({kEcPublicKey, null()}), hex(testing::kP256Generator),
               "x509: invalid ECDSA parameters"},
        KeyRow{"specifiedCurve", cat({kEcPublicKey, sequence({integer(1)})}),
               hex(testing::kP256Generator), "x509: invalid ECDSA parameters"},
        KeyRow{"empty OID", cat({kEcPublicKey, hex("06 00")}), hex(testing::kP256Generator),
               "x509: invalid ECDSA parameters"},
        KeyRow{"OID cut in a sub-identifier", cat({kEcPublicKey, hex("06 02 2A 86")}),
               hex(testing::kP256Generator), "x509: invalid ECDSA parameters"},
        KeyRow{
            "parameters judged before the key", kEcPublicKey, {}, "x509: invalid ECDSA parameters"},
        // The curve is named by its arcs: a padded sub-identifier still names P-256.
        KeyRow{"P-256 OID with 0x80 padding",
               cat({kEcPublicKey, hex("06 09 2A 86 48 CE 3D 03 01 80 07")}), hex("04"),
               "x509: invalid elliptic curve public key"},
        // Form and length of the point.
        KeyRow{"point at infinity", cat({kEcPublicKey, kP256}), hex("00"),
               "x509: invalid elliptic curve public key"},
        KeyRow{"no key octets",
               cat({kEcPublicKey, kP256}),
               {},
               "x509: invalid elliptic curve public key"},
        KeyRow{"compressed", cat({kEcPublicKey, kP256}),
               hex("03 6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296"),
               "x509: invalid elliptic curve public key"},
        KeyRow{"hybrid form", cat({kEcPublicKey, kP256}), withForm(testing::kP256Generator, 0x07),
               "x509: invalid elliptic curve public key"},
        KeyRow{"one octet short", cat({kEcPublicKey, kP256}),
               withoutLastOctet(testing::kP256Generator),
               "x509: invalid elliptic curve public key"},
        KeyRow{"one octet over", cat({kEcPublicKey, kP256}),
               cat({hex(testing::kP256Generator), hex("00")}),
               "x509: invalid elliptic curve public key"},
        KeyRow{"P-384 point on P-256", cat({kEcPublicKey, kP256}), hex(testing::kP384Generator),
               "x509: invalid elliptic curve public key"},
        // Coordinates below p, and the curve equation.
        KeyRow{"X equal to p", cat({kEcPublicKey, kP256}), hex(testing::kP256XIsPrime),
               "x509: invalid elliptic curve public key"},
        KeyRow{"P-521 X + p", cat({kEcPublicKey, kP521}), hex(testing::kP521XAbovePrime),
               "x509: invalid elliptic curve public key"},
        KeyRow{"P-521 Y + p", cat({kEcPublicKey, kP521}), hex(testing::kP521YAbovePrime),
               "x509: invalid elliptic curve public key"},
        KeyRow{"off the curve", cat({kEcPublicKey, kP256}), hex(testing::kP256OffCurve),
               "x509: invalid elliptic curve public key"},
        KeyRow{"zero point", cat({kEcPublicKey, kP224}), cat({hex("04"), Octets(56, 0)}),
               "x509: invalid elliptic curve public key"},
        // Other named curves are not tested.
        KeyRow{"P-192", cat({kEcPublicKey, oid("1.2.840.10045.3.1.1")}), hex("05"), "accepted"},
        KeyRow{"secp256k1", cat({kEcPublicKey, oid("1.3.132.0.10")}), {}, "accepted"},
        KeyRow{"brainpoolP256r1", cat({kEcPublicKey, oid("1.3.36.3.3.2.8.1.1.7")}),
               hex(testing::kP256OffCurve), "accepted"}));

// The key is a plain string of 32 octets with no structure around it. Parameters must be absent:
// even the NULL that RSA accepts is refused. With both faults present, 30 00 and 31 octets, the
// text names the parameters.
INSTANTIATE_TEST_SUITE_P(
    Ed25519, PublicKeyTest,
    ::testing::Values(
        KeyRow{"32 octets", kEd25519, Octets(32, 0x11), "accepted"},
        KeyRow{"31 octets", kEd25519, Octets(31, 0x11), "x509: wrong Ed25519 public key size"},
        KeyRow{"33 octets", kEd25519, Octets(33, 0x11), "x509: wrong Ed25519 public key size"},
        KeyRow{"no octets", kEd25519, {}, "x509: wrong Ed25519 public key size"},
        KeyRow{"NULL parameters", cat({kEd25519, null()}), Octets(32, 0x11),
               "x509: Ed25519 key encoded with illegal parameters"},
        KeyRow{"parameters judged before the size", cat({kEd25519, hex("30 00")}), Octets(31, 0x11),
               "x509: Ed25519 key encoded with illegal parameters"}));

// These keys are not looked at, so 31 octets for X25519 and no octets at all for Ed448 pass. The
// OID has to match as a whole: 1.2.840.113549.1.1.1.0 starts with the arcs of RSA, and if it were
// taken for RSA its empty key would be refused as an invalid RSA public key.
INSTANTIATE_TEST_SUITE_P(
    OtherAlgorithms, PublicKeyTest,
    ::testing::Values(
        KeyRow{"RSASSA-PSS", cat({oid("1.2.840.113549.1.1.10"), sequence({})}), hex("00"),
               "accepted"},
        KeyRow{"X25519", oid("1.3.101.110"), Octets(31, 0x11), "accepted"},
        KeyRow{"unknown", oid("1.2.3.4"), {}, "accepted"},
        // Near misses of the tested OIDs are other algorithms.
        KeyRow{"rsaEncryption with an extra arc", oid("1.2.840.113549.1.1.1.0"), {}, "accepted"},
        KeyRow{"Ed448", cat({oid("1.3.101.113"), null()}), {}, "accepted"}));

}  // namespace
}  // namespace certlist
