/*
 * Checks how certificate extensions are recognised by OID and how the contents of their values are
 * validated. Recognition is tested with bare OID contents, which must match in full. For the
 * values there is one table per recognised kind: a row's octets go through ValueTest::check to
 * checkExtensionValue, and outcome turns the result into "accepted" or the failure text for
 * comparison. Each kind has a text of its own for a bad value, while a directoryName with bad
 * contents reports the text of the name decoder instead. The checks concern structure, so many
 * values that say nothing, such as an empty SEQUENCE, are accepted.
 */
#include "certificates/extension_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "certificates/check_outcome.h"
#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::bitString;
using testing::cat;
using testing::der;
using testing::hex;
using testing::integer;
using testing::name;
using testing::Octets;
using testing::octetString;
using testing::oid;
using testing::oidContent;
using testing::outcome;
using testing::sequence;
using testing::text;
using testing::toHex;
using testing::view;

using Kind = RecognisedExtension;

// An empty expected means that the OID is not one of the recognised ones, which is an ordinary
// answer and not an error.
struct RecogniseRow {
  const char* dotted;
  std::optional<Kind> expected;
};

// Lets GoogleTest name a failing row by its dotted OID instead of dumping the bytes of the struct.
void PrintTo(const RecogniseRow& row, std::ostream* out) {
  *out << row.dotted;
}

class RecogniseExtensionTest : public ::testing::TestWithParam<RecogniseRow> {};

// The function is given the content octets of the OID without tag and length, which is why
// oidContent is used here and not oid.
TEST_P(RecogniseExtensionTest, RecognisesTheTenOids) {
  const Octets content = oidContent(GetParam().dotted);
  EXPECT_EQ(recogniseExtension(view(content)), GetParam().expected) << GetParam().dotted;
}

INSTANTIATE_TEST_SUITE_P(Oids, RecogniseExtensionTest,
                         ::testing::Values(RecogniseRow{"2.5.29.14", Kind::kSubjectKeyIdentifier},
                                           RecogniseRow{"2.5.29.15", Kind::kKeyUsage},
                                           RecogniseRow{"2.5.29.17", Kind::kSubjectAltName},
                                           RecogniseRow{"2.5.29.19", Kind::kBasicConstraints},
                                           RecogniseRow{"2.5.29.30", Kind::kNameConstraints},
                                           RecogniseRow{"2.5.29.31", Kind::kCrlDistributionPoints},
                                           RecogniseRow{"2.5.29.32", Kind::kCertificatePolicies},
                                           RecogniseRow{"2.5.29.35", Kind::kAuthorityKeyIdentifier},
                                           RecogniseRow{"2.5.29.37", Kind::kExtKeyUsage},
                                           RecogniseRow{"1.3.6.1.5.5.7.1.1",
                                                        Kind::kAuthorityInfoAccess},
                                           // Neighbours and extensions of the recognised OIDs.
                                           RecogniseRow{"2.5.29.18", std::nullopt},
                                           RecogniseRow{"2.5.29.14.0", std::nullopt},
                                           RecogniseRow{"2.5.29", std::nullopt},
                                           RecogniseRow{"1.3.6.1.5.5.7.1.11", std::nullopt},
                                           RecogniseRow{"1.3.6.1.5.5.7.1", std::nullopt}));

TEST(RecogniseExtension, OnlyTheDerEncodingIsRecognised) {
  // 2.5.29.14 with a padded last sub-identifier.
  const Octets padded = hex("55 1D 80 0E");
  // 80 0E carries the number 14 just as 0E does, with a needless leading group of zero bits. The
  // octets are compared, not the numbers. readExtensionObjectIdentifier accepts and keeps such
  // padding, so an OID like this one can get as far as recognition and then counts as unknown.
  EXPECT_EQ(recogniseExtension(view(padded)), std::nullopt);
}

// expected is either "accepted" or the full failure text, the two forms that outcome produces, so
// one string comparison serves both cases.
struct ValueRow {
  const char* name;
  Octets value;  // the extnValue content
  const char* expected;
};

// Names the row in the test output.
void PrintTo(const ValueRow& row, std::ostream* os) {
  *os << row.name;
}

// One table per extension; each runs checkExtensionValue for its kind.
template <Kind kKind>
class ValueTest : public ::testing::TestWithParam<ValueRow> {
 protected:
  // The kind comes from the template argument and not from the row. Each alias below is thus a
  // distinct fixture class with a table of its own, and a row cannot be run against the wrong
  // kind.
  void check() const {
    const ValueRow& row = GetParam();
    // A result is compared as text, so a value refused for an unexpected reason fails the test as
    // well as one wrongly accepted.
    EXPECT_EQ(outcome(checkExtensionValue(kKind, view(row.value))), row.expected)
        << row.name << ": " << toHex(view(row.value));
  }
};

// One text covers every way in which this value can be bad; the row name tells the cases apart.
constexpr const char* kSki = "x509: invalid subject key identifier";
using SubjectKeyIdentifierTest = ValueTest<Kind::kSubjectKeyIdentifier>;
TEST_P(SubjectKeyIdentifierTest, Checks) {
  check();
}
// The value must be one primitive OCTET STRING that fills it exactly. Its length is free, down to
// zero. 24 is the same tag as 04 with the constructed bit set, which DER does not allow for this
// type, and 04 02 00 claims two octets but has one.
INSTANTIATE_TEST_SUITE_P(
    Values, SubjectKeyIdentifierTest,
    ::testing::Values(ValueRow{"key identifier", octetString(Octets(20, 0xAB)), "accepted"},
                      ValueRow{"empty key identifier", hex("04 00"), "accepted"},
                      ValueRow{"empty value", {}, kSki},
                      ValueRow{"octet after", hex("04 00 00"), kSki},
                      ValueRow{"BIT STRING", hex("03 01 00"), kSki},
                      ValueRow{"constructed OCTET STRING", hex("24 02 04 00"), kSki},
                      ValueRow{"cut short", hex("04 02 00"), kSki}));

// Shared by the encoding faults of the BIT STRING and by a wrong type; which bits are set plays no
// part in it.
constexpr const char* kKu = "x509: invalid key usage";
using KeyUsageTest = ValueTest<Kind::kKeyUsage>;
TEST_P(KeyUsageTest, Checks) {
  check();
}
// The first content octet counts unused bits, from 0 to 7. In 07 80 one bit is used and set. In 07
// 80 80 there are 16 - 7 = 9 used bits. In 07 C0 the second bit is set although it is among the
// seven unused ones, so the value is refused. A string of no bits passes, but one without even the
// count octet does not.
INSTANTIATE_TEST_SUITE_P(
    Values, KeyUsageTest,
    ::testing::Values(ValueRow{"digitalSignature", hex("03 02 07 80"), "accepted"},
                      ValueRow{"nine bits", hex("03 03 07 80 80"), "accepted"},
                      ValueRow{"no bits", hex("03 01 00"), "accepted"},
                      ValueRow{"unused bits not zero", hex("03 02 07 C0"), kKu},
                      ValueRow{"unused bits 8", hex("03 02 08 00"), kKu},
                      ValueRow{"empty BIT STRING", hex("03 00"), kKu},
                      ValueRow{"empty value", {}, kKu},
                      ValueRow{"octet after", hex("03 02 07 80 00"), kKu},
                      ValueRow{"OCTET STRING", hex("04 01 80"), kKu}));

// Not the only failure text in this table: see the row in which the directoryName itself is
// refused.
constexpr const char* kSan = "x509: invalid subject alternative name";
using SubjectAltNameTest = ValueTest<Kind::kSubjectAltName>;
TEST_P(SubjectAltNameTest, Checks) {
  check();
}
// Here an address may have 4 octets or, with a mask, 8; 5 fits neither form. One bad name refuses
// the whole list, even after a good one. A directoryName is passed on to the name decoder: in its
// row an empty SEQUENCE stands where a SET belongs, and the decoder's own text comes out
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Values, SubjectAltNameTest,
    ::testing::Values(
        ValueRow{"names", sequence({der(0x82, text("a.example")), der(0x87, Octets(4, 10))}),
                 "accepted"},
        ValueRow{"empty SEQUENCE", sequence({}), "accepted"},
        ValueRow{"address and mask", sequence({der(0x87, Octets(8, 10))}), "accepted"},
        ValueRow{"directoryName", sequence({der(0xA4, name({{"2.5.4.3", "x"}}))}), "accepted"},
        ValueRow{"bad second name", sequence({der(0x82, text("a")), hex("A2 00")}), kSan},
        ValueRow{"5-octet address", sequence({der(0x87, Octets(5, 10))}), kSan},
        ValueRow{"directoryName decodeName refuses",
                 sequence({der(0xA4, sequence({hex("30 00")}))}), "x509: invalid RDNSequence"},
        ValueRow{"empty value", {}, kSan},
        ValueRow{"octet after", cat({sequence({}), hex("00")}), kSan},
        ValueRow{"SET", hex("31 00"), kSan}, ValueRow{"name cut short", hex("30 02 82 01"), kSan}));

// Covers a wrong order and superfluous elements as well as a bad cA or pathLen.
constexpr const char* kBc = "x509: invalid basic constraints";
using BasicConstraintsTest = ValueTest<Kind::kBasicConstraints>;
TEST_P(BasicConstraintsTest, Checks) {
  check();
}
// Both fields are optional but their order is fixed, cA before pathLen. The BOOLEAN must be a
// single octet, 00 or FF. pathLen must be minimal and lie between 0 and 2^63 - 1: the largest
// value of 8 octets passes, and the next one, 2^63, needs 9 and is refused. The fields are not
// weighed against each other, so pathLen without cA is accepted.
INSTANTIATE_TEST_SUITE_P(
    Values, BasicConstraintsTest,
    ::testing::Values(
        ValueRow{"empty SEQUENCE", sequence({}), "accepted"},
        ValueRow{"cA", sequence({hex("01 01 FF")}), "accepted"},
        ValueRow{"cA false", sequence({hex("01 01 00")}), "accepted"},
        ValueRow{"cA and pathLen", sequence({hex("01 01 FF"), integer(0)}), "accepted"},
        ValueRow{"pathLen alone", sequence({integer(3)}), "accepted"},
        ValueRow{"cA not a BOOLEAN octet", sequence({hex("01 01 01")}), kBc},
        ValueRow{"cA of two octets", sequence({hex("01 02 FF FF")}), kBc},
        ValueRow{"pathLen -1", sequence({hex("01 01 FF"), integer(-1)}), kBc},
        ValueRow{"pathLen of 8 octets", sequence({integer(0x7FFFFFFFFFFFFFFF)}), "accepted"},
        ValueRow{"pathLen of 9 octets", sequence({der(0x02, hex("00 80 00 00 00 00 00 00 00"))}),
                 kBc},
        ValueRow{"pathLen not minimal", sequence({hex("02 02 00 01")}), kBc},
        ValueRow{"pathLen before cA", sequence({integer(0), hex("01 01 FF")}), kBc},
        ValueRow{"octet inside after pathLen", sequence({integer(0), hex("05 00")}), kBc},
        ValueRow{"empty value", {}, kBc},
        ValueRow{"octet after", cat({sequence({}), hex("00")}), kBc}));

constexpr const char* kNc = "x509: invalid name constraints";
// GeneralSubtree of a dNSName base with the given trailing fields.
Octets subtree(const Octets& fieldsAfterBase) {
  // The trailing fields are appended as raw octets after the base, so a row can give them in the
  // wrong order or badly encoded. Empty octets add nothing and leave a subtree with its base
  // alone.
  return sequence({der(0x82, text("example.com")), fieldsAfterBase});
}
using NameConstraintsTest = ValueTest<Kind::kNameConstraints>;
TEST_P(NameConstraintsTest, Checks) {
  check();
}
// permitted [0] and excluded [1] may each be missing, but one that is present must hold at least
// one subtree, and [0] comes first. minimum and maximum are INTEGERs under the tags 80 and 81, so
// the rule of the shortest form holds: 00 01 is 1 with a needless zero, and FF 80 is -128, which
// fits in 80 alone. An address used as a base needs its mask, so 8 octets pass and the 4 that an
// alternative name may have do not.
INSTANTIATE_TEST_SUITE_P(
    Values, NameConstraintsTest,
    ::testing::Values(
        ValueRow{"empty SEQUENCE", sequence({}), "accepted"},
        ValueRow{"permitted", sequence({der(0xA0, subtree({}))}), "accepted"},
        ValueRow{"excluded", sequence({der(0xA1, subtree({}))}), "accepted"},
        ValueRow{"both, two subtrees each",
                 sequence({der(0xA0, cat({subtree({}), subtree({})})),
                           der(0xA1, cat({subtree({}), subtree({})}))}),
                 "accepted"},
        ValueRow{"excluded before permitted",
                 sequence({der(0xA1, subtree({})), der(0xA0, subtree({}))}), kNc},
        ValueRow{"empty permitted", sequence({hex("A0 00")}), kNc},
        ValueRow{"empty excluded", sequence({hex("A1 00")}), kNc},
        ValueRow{"primitive [0]", sequence({der(0x80, subtree({}))}), kNc},
        ValueRow{"octet inside after excluded", sequence({der(0xA1, subtree({})), hex("05 00")}),
                 kNc},
        // GeneralSubtree fields.
        ValueRow{"minimum and maximum", sequence({der(0xA0, subtree(hex("80 01 00 81 01 05")))}),
                 "accepted"},
        ValueRow{"maximum alone", sequence({der(0xA0, subtree(hex("81 01 05")))}), "accepted"},
        ValueRow{"maximum before minimum", sequence({der(0xA0, subtree(hex("81 01 05 80 01 00")))}),
                 kNc},
        ValueRow{"empty minimum", sequence({der(0xA0, subtree(hex("80 00")))}), kNc},
        ValueRow{"minimum not minimal", sequence({der(0xA0, subtree(hex("80 02 00 01")))}), kNc},
        ValueRow{"maximum not minimal", sequence({der(0xA0, subtree(hex("81 02 FF 80")))}), kNc},
        ValueRow{"octet after maximum", sequence({der(0xA0, subtree(hex("81 01 05 05 00")))}), kNc},
        ValueRow{"subtree without base", sequence({der(0xA0, sequence({}))}), kNc},
        ValueRow{"subtree not a SEQUENCE", sequence({der(0xA0, hex("31 00"))}), kNc},
        // The base: address and mask only.
        ValueRow{"address and mask", sequence({der(0xA0, sequence({der(0x87, Octets(8, 1))}))}),
                 "accepted"},
        ValueRow{"address without mask", sequence({der(0xA0, sequence({der(0x87, Octets(4, 1))}))}),
                 kNc},
        ValueRow{"directoryName base",
                 sequence({der(0xA0, sequence({der(0xA4, name({{"2.5.4.10", "x"}}))}))}),
                 "accepted"},
        ValueRow{"empty value", {}, kNc},
        ValueRow{"octet after", cat({sequence({}), hex("00")}), kNc}));

// Also stands for faults inside a single DistributionPoint; the text does not say which point was
// bad.
constexpr const char* kCrl = "x509: invalid CRL distribution points";
using CrlDistributionPointsTest = ValueTest<Kind::kCrlDistributionPoints>;
TEST_P(CrlDistributionPointsTest, Checks) {
  check();
}
// A point has three optional fields in the order [0], [1], [2], and a point with none of them
// passes. The reasons in [1] are held to the rules of a BIT STRING: 07 80 is good, 07 81 sets a
// bit that is declared unused, and empty contents lack the count octet. For [0] and [2] the tag
// and its constructed form are checked, which is why FF passes inside them but 80 00 is refused.
INSTANTIATE_TEST_SUITE_P(
    Values, CrlDistributionPointsTest,
    ::testing::Values(
        ValueRow{"empty SEQUENCE", sequence({}), "accepted"},
        ValueRow{"empty DistributionPoint", sequence({sequence({})}), "accepted"},
        ValueRow{"fullName URI",
                 sequence({sequence({der(0xA0, der(0xA0, der(0x86, text("http://x/c.crl"))))})}),
                 "accepted"},
        // [0] and [2] are not looked at inside.
        ValueRow{"all three fields", sequence({sequence({hex("A0 01 FF 81 02 07 80 A2 01 FF")})}),
                 "accepted"},
        ValueRow{"reasons without bits", sequence({sequence({hex("81 01 00")})}), "accepted"},
        ValueRow{"reasons empty", sequence({sequence({hex("81 00")})}), kCrl},
        ValueRow{"reasons unused bits not zero", sequence({sequence({hex("81 02 07 81")})}), kCrl},
        ValueRow{"reasons constructed", sequence({sequence({hex("A1 00")})}), kCrl},
        ValueRow{"cRLIssuer before reasons", sequence({sequence({hex("A2 00 81 01 00")})}), kCrl},
        ValueRow{"distributionPoint primitive", sequence({sequence({hex("80 00")})}), kCrl},
        ValueRow{"octet after cRLIssuer", sequence({sequence({hex("A2 00 05 00")})}), kCrl},
        ValueRow{"DistributionPoint not a SEQUENCE", sequence({hex("31 00")}), kCrl},
        ValueRow{"second point bad", sequence({sequence({}), hex("05 00")}), kCrl},
        ValueRow{"empty value", {}, kCrl},
        ValueRow{"octet after", cat({sequence({}), hex("00")}), kCrl}));

// Used for faults in the list, in a policy and in its qualifiers alike.
constexpr const char* kCp = "x509: invalid certificate policies";
using CertificatePoliciesTest = ValueTest<Kind::kCertificatePolicies>;
TEST_P(CertificatePoliciesTest, Checks) {
  check();
}
// Each policy is an OID followed by an optional SEQUENCE of qualifiers, and each qualifier must be
// a SEQUENCE that opens with an OID. In the row "large arc" the octets 81 80 80 80 00 are one
// sub-identifier, 2^28 or 268435456, so its size is no ground for refusal. In 2A 81 the last octet
// announces another one that does not come.
INSTANTIATE_TEST_SUITE_P(
    Values, CertificatePoliciesTest,
    ::testing::Values(
        ValueRow{"empty SEQUENCE", sequence({}), "accepted"},
        ValueRow{"anyPolicy", sequence({sequence({oid("2.5.29.32.0")})}), "accepted"},
        // Qualifier contents after their OID are not looked at.
        ValueRow{"CPS qualifier",
                 sequence({sequence(
                     {oid("2.23.140.1.2.1"),
                      sequence({sequence({oid("1.3.6.1.5.5.7.2.1"), hex("16 01 78 FF FF")})})})}),
                 "accepted"},
        ValueRow{"empty qualifiers", sequence({sequence({oid("1.2.3"), sequence({})})}),
                 "accepted"},
        // Policy OIDs by the extension OID rule: a five-octet sub-identifier is fine.
        ValueRow{"large arc", sequence({sequence({hex("06 06 2A 81 80 80 80 00")})}), "accepted"},
        ValueRow{"policy OID unterminated", sequence({sequence({hex("06 02 2A 81")})}), kCp},
        ValueRow{"no policy OID", sequence({sequence({})}), kCp},
        ValueRow{"qualifier without OID",
                 sequence({sequence({oid("1.2.3"), sequence({sequence({})})})}), kCp},
        ValueRow{"qualifier not a SEQUENCE",
                 sequence({sequence({oid("1.2.3"), sequence({oid("1.2.4")})})}), kCp},
        ValueRow{"qualifiers not a SEQUENCE", sequence({sequence({oid("1.2.3"), hex("31 00")})}),
                 kCp},
        ValueRow{"octet after qualifiers",
                 sequence({sequence({oid("1.2.3"), sequence({}), hex("05 00")})}), kCp},
        ValueRow{"PolicyInformation not a SEQUENCE", sequence({oid("1.2.3")}), kCp},
        ValueRow{"empty value", {}, kCp},
        ValueRow{"octet after", cat({sequence({}), hex("00")}), kCp}));

// Covers the two fields that are checked inside as well as the order and form of all three.
constexpr const char* kAki = "x509: invalid authority key identifier";
using AuthorityKeyIdentifierTest = ValueTest<Kind::kAuthorityKeyIdentifier>;
TEST_P(AuthorityKeyIdentifierTest, Checks) {
  check();
}
// The fields [0], [1] and [2] are optional and must come in that order. keyIdentifier and serial
// are primitive, the issuer is constructed. The serial follows the same rule as a certificate's
// own serial number: not empty and in the shortest form, but free in sign. So 80 alone, which is
// -128, is accepted; 00 80, which is 128, needs its zero, while 00 01 does not and is refused.
INSTANTIATE_TEST_SUITE_P(
    Values, AuthorityKeyIdentifierTest,
    ::testing::Values(
        ValueRow{"empty SEQUENCE", sequence({}), "accepted"},
        ValueRow{"keyIdentifier", sequence({der(0x80, Octets(20, 0xAB))}), "accepted"},
        // [1] is not looked at inside.
        ValueRow{"all three", sequence({hex("80 00 A1 01 FF 82 01 80")}), "accepted"},
        ValueRow{"issuer and serial", sequence({hex("A1 00 82 02 00 80")}), "accepted"},
        ValueRow{"serial empty", sequence({hex("82 00")}), kAki},
        ValueRow{"serial not minimal", sequence({hex("82 02 00 01")}), kAki},
        ValueRow{"serial before keyIdentifier", sequence({hex("82 01 01 80 00")}), kAki},
        ValueRow{"keyIdentifier constructed", sequence({hex("A0 00")}), kAki},
        ValueRow{"issuer primitive", sequence({hex("81 00")}), kAki},
        ValueRow{"octet after serial", sequence({hex("82 01 01 05 00")}), kAki},
        ValueRow{"empty value", {}, kAki},
        ValueRow{"octet after", cat({sequence({}), hex("00")}), kAki}));

// The same text serves for a broken OID and for an element that is not an OID at all.
constexpr const char* kEku = "x509: invalid extended key usage";
using ExtKeyUsageTest = ValueTest<Kind::kExtKeyUsage>;
TEST_P(ExtKeyUsageTest, Checks) {
  check();
}
// The list may be empty, but whatever it holds must be an OID that passes the same rule as an
// extension's own. An element of another type is refused even when a good OID precedes it. 06 01
// 81 ends in the middle of a sub-identifier, because the top bit of 81 says that more octets
// follow.
INSTANTIATE_TEST_SUITE_P(
    Values, ExtKeyUsageTest,
    ::testing::Values(ValueRow{"empty SEQUENCE", sequence({}), "accepted"},
                      ValueRow{"serverAuth and clientAuth",
                               sequence({oid("1.3.6.1.5.5.7.3.1"), oid("1.3.6.1.5.5.7.3.2")}),
                               "accepted"},
                      ValueRow{"large arc", sequence({hex("06 06 2A 81 80 80 80 00")}), "accepted"},
                      ValueRow{"empty OID", sequence({hex("06 00")}), kEku},
                      ValueRow{"OID unterminated", sequence({hex("06 01 81")}), kEku},
                      ValueRow{"not an OID", sequence({oid("1.2.3"), hex("05 00")}), kEku},
                      ValueRow{"empty value", {}, kEku},
                      ValueRow{"octet after", cat({sequence({}), hex("00")}), kEku}));

// Returned for a bad description or location; a directoryName that the name decoder refuses keeps
// the decoder's text, as in the alternative names.
constexpr const char* kAia = "x509: invalid authority information access";
// Fixes the access method to OCSP and varies the location, which must be given as a complete
// element with its tag and length. Rows that spoil the method or the number of locations build the
// SEQUENCE themselves.
Octets accessDescription(const Octets& location) {
  return sequence({oid("1.3.6.1.5.5.7.48.1"), location});
}
using AuthorityInfoAccessTest = ValueTest<Kind::kAuthorityInfoAccess>;
TEST_P(AuthorityInfoAccessTest, Checks) {
  check();
}
// A description holds exactly two elements, the method and one location. An address without a mask
// is fine as a location. A6 00 has the tag number of a URI but the constructed bit set, so it is
// refused. In the directoryName row the octets 31 02 30 00 are a proper SET around an empty
// attribute, so decoding gets one level further than in the alternative name table and complains
// about the missing attribute type.
INSTANTIATE_TEST_SUITE_P(
    Values, AuthorityInfoAccessTest,
    ::testing::Values(
        ValueRow{"empty SEQUENCE", sequence({}), "accepted"},
        ValueRow{"OCSP URI", sequence({accessDescription(der(0x86, text("http://o")))}),
                 "accepted"},
        ValueRow{"IPv4 location", sequence({accessDescription(der(0x87, Octets(4, 1)))}),
                 "accepted"},
        ValueRow{"no location", sequence({sequence({oid("1.3.6.1.5.5.7.48.1")})}), kAia},
        ValueRow{"no accessMethod", sequence({sequence({der(0x86, text("http://o"))})}), kAia},
        ValueRow{"bad location", sequence({accessDescription(hex("A6 00"))}), kAia},
        ValueRow{"two locations",
                 sequence({sequence({oid("1.3.6.1.5.5.7.48.1"), hex("86 00 86 00")})}), kAia},
        ValueRow{"directoryName decodeName refuses",
                 sequence({accessDescription(der(0xA4, sequence({hex("31 02 30 00")})))}),
                 "x509: invalid RDNSequence: invalid attribute type"},
        ValueRow{"description not a SEQUENCE", sequence({hex("31 00")}), kAia},
        ValueRow{"empty value", {}, kAia},
        ValueRow{"octet after", cat({sequence({}), hex("00")}), kAia}));

}  // namespace
}  // namespace certlist
