/*
 * Builds DER certificates in memory, feeds them to readCertificates and checks either the records
 * that come back or the exact failure text. The table-driven part starts from a default
 * CertificateFields, lets a row change it, serialises it and reads it back as a single
 * certificate; the rows are grouped by the region of the certificate they touch. The tests after
 * the tables build whole inputs instead: octets that do not split into certificates, several
 * certificates in a row, and near-copies of an issuer or a key that was already checked. Records
 * are views into the input, so each test keeps its octet buffer alive for as long as it looks at
 * them.
 */
#include "certificates/certificate_reader.h"

#include <gtest/gtest.h>

#include <functional>

#include "certificates/curve_points.h"
#include "certificates/name_decoding.h"
#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::bitString;
using testing::cat;
using testing::CertificateFields;
using testing::der;
using testing::extension;
using testing::extensionsField;
using testing::hex;
using testing::integer;
using testing::name;
using testing::null;
using testing::Octets;
using testing::octetString;
using testing::oid;
using testing::sequence;
using testing::toHex;
using testing::view;

// Extensions whose only member is not an Extension SEQUENCE.
const Octets kBrokenExtensions = der(0xA3, sequence({integer(1)}));

// A row holds only its difference from the default certificate, which is accepted as it stands:
// the row "v3" changes nothing and expects success. A failure row should therefore break one
// thing, or the text it expects may come from another field that is read earlier.
struct WalkRow {
  const char* comment;
  std::function<void(CertificateFields&)> change;
  const char* failure;  // nullptr: accepted
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WalkRow. Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const WalkRow& row, std::ostream* out) {
  *out << row.comment;
}

// Holds no state of its own. The instantiations below share this fixture and its one test body, so
// a new group of rows needs no new code.
class CertificateWalkTest : public ::testing::TestWithParam<WalkRow> {};

// Runs one row from change to verdict. Failure messages carry the whole certificate in
// hexadecimal, so a failing row can be examined without rebuilding its octets.
TEST_P(CertificateWalkTest, AcceptsOrFailsWithItsText) {
  const WalkRow& row = GetParam();
  // Fresh for each row, so a change made by one row cannot reach the next.
  CertificateFields fields;
  row.change(fields);
  // Needs a name of its own: the records read below point into these octets, and a temporary would
  // be gone before they are compared.
  const Octets certificate = fields.certificate();
  const auto records = readCertificates(view(certificate));
  if (row.failure == nullptr) {
    // ASSERT rather than EXPECT, because the lines after it take value(), which is there only on
    // success.
    ASSERT_TRUE(records.ok()) << row.comment << ": " << records.failure().text << "\n"
                              << toHex(view(certificate));
    ASSERT_EQ(records.value().size(), 1u);
    // The TBSCertificate is serialised again from the changed fields and must equal the view. This
    // also covers the rows whose odd octets are accepted unread: they still belong to tbsRaw.
    EXPECT_EQ(toHex(records.value()[0].tbsRaw), toHex(view(fields.tbsCertificate())));
  } else {
    ASSERT_FALSE(records.ok()) << row.comment << "\n" << toHex(view(certificate));
    EXPECT_EQ(records.failure().text, row.failure) << row.comment << "\n"
                                                   << toHex(view(certificate));
  }
}

// The version is an INTEGER inside an explicit [0], with 0, 1 and 2 for v1, v2 and v3. Two texts
// are told apart: "malformed" for a wrong shape, a negative number or one of more than eight
// octets, and "invalid" for a readable number above 2, such as 3.
INSTANTIATE_TEST_SUITE_P(
    Version, CertificateWalkTest,
    ::testing::Values(
        WalkRow{"v3", [](CertificateFields&) {}, nullptr},
        WalkRow{"explicit v1", [](CertificateFields& c) { c.version = der(0xA0, integer(0)); },
                nullptr},
        WalkRow{"v1 by default", [](CertificateFields& c) { c.version.reset(); }, nullptr},
        WalkRow{"v2", [](CertificateFields& c) { c.version = der(0xA0, integer(1)); }, nullptr},
        WalkRow{"version 3", [](CertificateFields& c) { c.version = der(0xA0, integer(3)); },
                "x509: invalid version"},
        WalkRow{"version -1", [](CertificateFields& c) { c.version = der(0xA0, integer(-1)); },
                "x509: malformed version"},
        WalkRow{"superfluous leading octet",
                [](CertificateFields& c) { c.version = der(0xA0, hex("02 02 00 02")); },
                "x509: malformed version"},
        WalkRow{"nine octets",
                [](CertificateFields& c) {
                  // The leading 00 is required here, since 80 has its top bit set, so the encoding
                  // is minimal and stands for 2^63 + 2. That is too large for a signed 64-bit
                  // integer, hence "malformed". The final 02 would pass for v3 if just the low
                  // octets were looked at.
                  c.version = der(0xA0, hex("02 09 00 80 00 00 00 00 00 00 02"));
                },
                "x509: malformed version"},
        WalkRow{"eight octets, too large",
                [](CertificateFields& c) {
                  // 7F in front keeps the number positive and within 64 signed bits, so it is read
                  // and then refused for its value. The low 32 bits are again 2, which catches a
                  // narrowing before the range check.
                  c.version = der(0xA0, hex("02 08 7F 00 00 00 00 00 00 02"));
                },
                "x509: invalid version"},
        WalkRow{"an element after the INTEGER",
                [](CertificateFields& c) {
                  // The INTEGER alone would be a good v3. The NULL behind it shows that [0] must
                  // hold one element and nothing more.
                  c.version = der(0xA0, cat({integer(2), null()}));
                },
                "x509: malformed version"},
        WalkRow{"empty [0]", [](CertificateFields& c) { c.version = der(0xA0, {}); },
                "x509: malformed version"},
        WalkRow{"[0] running past the TBSCertificate",
                [](CertificateFields& c) {
                  // The length claims 127 octets. The fields behind it are cleared because their
                  // octets could otherwise fill that length, and the element would no longer run
                  // past the end.
                  c.version = hex("A0 7F");
                  c.serialNumber.clear();
                  c.signature.clear();
                  c.issuer.clear();
                  c.validity.clear();
                  c.subject.clear();
                  c.subjectPublicKeyInfo.clear();
                },
                "x509: malformed version"},
        // A primitive [0] is no version: it is read as the serial number.
        WalkRow{"primitive [0]", [](CertificateFields& c) { c.version = der(0x80, {0x02}); },
                "x509: malformed serial number"}));

// A serial number is checked for its encoding, not its value: it may be negative, but it must be
// an INTEGER with at least one content octet. The two algorithm identifiers have separate texts,
// so a row can tell which of them was refused.
INSTANTIATE_TEST_SUITE_P(
    SerialAndAlgorithms, CertificateWalkTest,
    ::testing::Values(
        WalkRow{"20-octet serial",
                [](CertificateFields& c) { c.serialNumber = der(0x02, Octets(20, 0x7F)); },
                nullptr},
        WalkRow{"negative serial", [](CertificateFields& c) { c.serialNumber = integer(-5); },
                nullptr},
        WalkRow{"empty serial", [](CertificateFields& c) { c.serialNumber = hex("02 00"); },
                "x509: malformed serial number"},
        WalkRow{"serial not an INTEGER",
                [](CertificateFields& c) { c.serialNumber = octetString({1}); },
                "x509: malformed serial number"},
        WalkRow{"inner algorithm not a SEQUENCE",
                [](CertificateFields& c) { c.signature = oid("1.2.840.113549.1.1.11"); },
                "x509: malformed signature algorithm identifier"},
        WalkRow{"outer algorithm not a SEQUENCE",
                [](CertificateFields& c) { c.signatureAlgorithm = oid("1.2.840.113549.1.1.11"); },
                "x509: malformed algorithm identifier"},
        WalkRow{"algorithms differ in NULL parameters",
                [](CertificateFields& c) {
                  // The outer identifier is built from the OID alone. Absent parameters and an
                  // explicit NULL do not count as equal, so naming the same algorithm is not
                  // enough for a match.
                  c.signatureAlgorithm = sequence({oid("1.2.840.113549.1.1.11")});
                },
                "x509: inner and outer signature algorithm identifiers don't match"},
        // Nothing of the TBSCertificate after its signature field is read before the outer
        // algorithm: a broken issuer does not show.
        WalkRow{"certificate ends after the TBSCertificate",
                [](CertificateFields& c) {
                  c.issuer = hex("05 00");
                  // With both fields gone nothing follows the TBSCertificate, and the missing
                  // algorithm is reported, not the missing signature. The next row removes the
                  // signature alone to reach its own text.
                  c.signatureAlgorithm.clear();
                  c.signatureValue.clear();
                },
                "x509: malformed algorithm identifier"},
        WalkRow{"certificate ends after the outer algorithm",
                [](CertificateFields& c) { c.signatureValue.clear(); },
                "x509: malformed signature"}));

// Names fail at two levels. A wrong outer element gives a text that says issuer or subject, while
// bad contents give an RDNSequence text that is the same for both names. An empty name is well
// formed, as the row "empty subject" shows.
INSTANTIATE_TEST_SUITE_P(
    NamesValidityAndKey, CertificateWalkTest,
    ::testing::Values(
        WalkRow{"issuer not a SEQUENCE", [](CertificateFields& c) { c.issuer = hex("31 00"); },
                "x509: malformed issuer"},
        WalkRow{"issuer with a bad value",
                [](CertificateFields& c) {
                  // Tag 0x16 is IA5String, whose characters end at 7F, so the single octet 80 is
                  // the smallest value outside its range. The SET and the attribute around it are
                  // sound, which lets the check get as far as the value.
                  c.issuer = sequence(
                      {testing::set({testing::attributeElement("2.5.4.3", der(0x16, hex("80")))})});
                },
                "x509: invalid RDNSequence: invalid attribute value: invalid IA5String"},
        WalkRow{"validity not a SEQUENCE", [](CertificateFields& c) { c.validity = null(); },
                "x509: malformed validity"},
        WalkRow{"subject not a SEQUENCE", [](CertificateFields& c) { c.subject = hex("31 00"); },
                "x509: malformed subject"},
        WalkRow{"subject running past the TBSCertificate",
                [](CertificateFields& c) {
                  // Claims 127 content octets. The key info that would follow is cleared so that
                  // it cannot supply them.
                  c.subject = hex("30 7F");
                  c.subjectPublicKeyInfo.clear();
                },
                "x509: malformed subject"},
        WalkRow{"subject with a bad attribute",
                [](CertificateFields& c) {
                  // The attribute is a SEQUENCE as it should be, but opens with NULL where the OID
                  // of its type belongs, so the failure names the type and not the value.
                  c.subject = sequence({testing::set({sequence({null()})})});
                },
                "x509: invalid RDNSequence: invalid attribute type"},
        WalkRow{"empty subject", [](CertificateFields& c) { c.subject = hex("30 00"); }, nullptr},
        WalkRow{"key info not a SEQUENCE",
                [](CertificateFields& c) { c.subjectPublicKeyInfo = null(); },
                "x509: malformed spki"},
        WalkRow{"key algorithm not a SEQUENCE",
                [](CertificateFields& c) {
                  // The OID stands bare, without the SEQUENCE of an algorithm identifier around
                  // it. The key behind it is a proper BIT STRING, so the algorithm is the one
                  // thing wrong.
                  c.subjectPublicKeyInfo = sequence({oid("1.3.101.112"), bitString({})});
                },
                "x509: malformed public key algorithm identifier"},
        WalkRow{"key not a BIT STRING",
                [](CertificateFields& c) {
                  // The OID is that of Ed25519 and 32 octets is the size of its keys, so nothing
                  // but the OCTET STRING in place of a BIT STRING can cause the failure.
                  c.subjectPublicKeyInfo =
                      sequence({sequence({oid("1.3.101.112")}), octetString(Octets(32, 1))});
                },
                "x509: malformed subjectPublicKey"}));

// The version decides how far the reader goes after the public key: v1 stops there, v2 goes on to
// the unique identifiers [1] and [2], and v3 also reads the extensions in [3]. What is not reached
// is not checked, so the same broken octets fail in one version and pass in another. The accepted
// rows with odd octets pin that down as much as the failures do.
INSTANTIATE_TEST_SUITE_P(
    UniqueIdentifiersAndExtensions, CertificateWalkTest,
    ::testing::Values(
        WalkRow{"v3 with unique identifiers then broken extensions",
                [](CertificateFields& c) {
                  // 81 02 00 AA is [1] with a count of zero unused bits and one octet; 82 01 00 is
                  // [2] with no bits. Both are good, and the extension failure proves that the
                  // reader passed over them and arrived at [3].
                  c.afterPublicKey = cat({hex("81 02 00 AA 82 01 00"), kBrokenExtensions});
                },
                "x509: malformed extension"},
        WalkRow{"v3 with an empty Extensions SEQUENCE",
                [](CertificateFields& c) { c.afterPublicKey = hex("A3 02 30 00"); }, nullptr},
        WalkRow{"v3 with a valid extension",
                [](CertificateFields& c) {
                  // As DER, the value 01 02 03 would be a BOOLEAN that claims two octets and has
                  // one. It is accepted because the value of an extension with this OID is not
                  // parsed.
                  c.afterPublicKey = extensionsField({extension("1.2.3.4", {1, 2, 3})});
                },
                nullptr},
        WalkRow{"v3 extensions SEQUENCE without [3]: not read",
                [](CertificateFields& c) { c.afterPublicKey = sequence({sequence({integer(1)})}); },
                nullptr},
        WalkRow{"v3 with octets after the Extensions SEQUENCE inside [3]",
                [](CertificateFields& c) {
                  // 30 00 is a complete, empty Extensions SEQUENCE. The FF FF behind it is still
                  // inside [3] but is left unread; it would not parse as an element.
                  c.afterPublicKey = der(0xA3, cat({hex("30 00"), hex("FF FF")}));
                },
                nullptr},
        WalkRow{"v3 with octets after [3]",
                [](CertificateFields& c) { c.afterPublicKey = hex("A3 02 30 00 FF"); }, nullptr},
        WalkRow{"v3 [3] empty", [](CertificateFields& c) { c.afterPublicKey = hex("A3 00"); },
                "x509: malformed extensions"},
        WalkRow{"v3 [3] holding a SET",
                [](CertificateFields& c) { c.afterPublicKey = hex("A3 02 31 00"); },
                "x509: malformed extensions"},
        WalkRow{"v3 [3] running past the TBSCertificate",
                [](CertificateFields& c) { c.afterPublicKey = hex("A3 05 30 00"); },
                "x509: malformed extensions"},
        WalkRow{"v3 malformed issuerUniqueID",
                [](CertificateFields& c) { c.afterPublicKey = hex("81 05 00"); },
                "x509: malformed issuerUniqueID"},
        WalkRow{"v3 malformed subjectUniqueID",
                [](CertificateFields& c) { c.afterPublicKey = hex("81 01 00 82 05 00"); },
                "x509: malformed subjectUniqueID"},
        WalkRow{"v2 malformed subjectUniqueID",
                [](CertificateFields& c) {
                  // INTEGER 1 is v2, which still reads the unique identifiers.
                  c.version = der(0xA0, integer(1));
                  // [2] claims five octets and has one. [1] is absent, so this also shows that the
                  // second identifier is looked for without the first.
                  c.afterPublicKey = hex("82 05 00");
                },
                "x509: malformed subjectUniqueID"},
        WalkRow{"v2 with broken extensions: not read",
                [](CertificateFields& c) {
                  // The extensions are the ones that give "malformed extension" under v3. In v2
                  // the walk ends before them.
                  c.version = der(0xA0, integer(1));
                  c.afterPublicKey = kBrokenExtensions;
                },
                nullptr},
        WalkRow{"v1 with broken unique identifiers and extensions: not read",
                [](CertificateFields& c) {
                  // No version field means v1, so neither the overlong [1] nor the extensions
                  // behind it are looked at.
                  c.version.reset();
                  c.afterPublicKey = cat({hex("81 05 00"), kBrokenExtensions});
                },
                nullptr},
        WalkRow{"v3 with an unexpected element where extensions would stand",
                [](CertificateFields& c) {
                  // 04 00 is an empty OCTET STRING, which matches none of the optional fields. The
                  // reader does not search beyond it, so the broken [3] that follows stays unread
                  // and the certificate passes without extensions.
                  c.afterPublicKey = cat({hex("04 00"), kBrokenExtensions});
                },
                nullptr}));

// The first content octet of a BIT STRING counts the unused bits at its end, and DER wants those
// bits to be zero. 03 01 00 is an empty string and passes; 03 01 01 claims an unused bit without
// an octet to hold it; in 03 02 01 FF the lowest bit is unused but set. Octets after the
// signature, inside the certificate, are ignored even if they are no element.
INSTANTIATE_TEST_SUITE_P(
    Signature, CertificateWalkTest,
    ::testing::Values(WalkRow{"signature of no bits",
                              [](CertificateFields& c) { c.signatureValue = hex("03 01 00"); },
                              nullptr},
                      WalkRow{"signature with unused bits and no octet",
                              [](CertificateFields& c) { c.signatureValue = hex("03 01 01"); },
                              "x509: malformed signature"},
                      WalkRow{"signature with an unused bit set",
                              [](CertificateFields& c) { c.signatureValue = hex("03 02 01 FF"); },
                              "x509: malformed signature"},
                      WalkRow{"octets after the signature",
                              [](CertificateFields& c) { c.afterSignature = hex("05 00 FF"); },
                              nullptr}));

// For input given as raw octets, where the fault lies in how the input splits or how the outer
// elements nest. Unlike in WalkRow, failure has no null case: the loop below expects a refusal for
// each row.
struct SplitRow {
  const char* comment;
  Octets input;
  const char* failure;
};

// Most rows spoil the outer element of a certificate; the last three have a good outer element and
// a bad TBSCertificate inside. DER asks for the shortest definite length: 127 must be written 7F
// and not 81 7F, and 5 must be written 05 and not 82 00 05. In the row with 30 05 02 01 00 the
// inner SEQUENCE claims five octets but three are left.
TEST(ReadCertificates, RefusesInputThatIsNotWholeCertificates) {
  const Octets good = CertificateFields{}.certificate();
  const Octets tbs = CertificateFields{}.tbsCertificate();
  const SplitRow rows[] = {
      {"a single octet", hex("30"), "x509: malformed certificate"},
      {"text", testing::text("-----BEGIN"), "x509: malformed certificate"},
      {"a certificate then a zero octet", cat({good, hex("00")}), "x509: malformed certificate"},
      {"a certificate then a line end", cat({good, hex("0A")}), "x509: malformed certificate"},
      {"indefinite length", cat({hex("30 80"), tbs, hex("00 00")}), "x509: malformed certificate"},
      {"long form below 128", hex("30 81 7F"), "x509: malformed certificate"},
      {"first length octet zero", cat({hex("30 82 00 05"), Octets(5, 0)}),
       "x509: malformed certificate"},
      {"five length octets", hex("30 85 00 00 00 00 05 01 02 03 04 05"),
       "x509: malformed certificate"},
      {"content past the end", Octets(good.begin(), good.end() - 1), "x509: malformed certificate"},
      {"length near 2^32 on short input", hex("30 84 FF FF FF F0 30 00"),
       "x509: malformed certificate"},
      {"TBSCertificate not a SEQUENCE", der(0x30, hex("31 00")), "x509: malformed tbs certificate"},
      {"TBSCertificate past the certificate", der(0x30, hex("30 05 02 01 00")),
       "x509: malformed tbs certificate"},
      {"empty certificate", hex("30 00"), "x509: malformed tbs certificate"},
  };
  for (const SplitRow& row : rows) {
    const auto records = readCertificates(view(row.input));
    // An accepted row ends the test here, since there would be no failure text to read. A wrong
    // text does not, so the remaining rows still run.
    ASSERT_FALSE(records.ok()) << row.comment;
    EXPECT_EQ(records.failure().text, row.failure) << row.comment;
  }
}

TEST(ReadCertificates, TheSmallestCertificateHas62Octets) {
  // The least input a record stands for: however hostile the input, the record list holds no
  // more records than the input holds runs of 62 octets.
  CertificateFields smallest;
  // An absent version means v1 and costs no octets.
  smallest.version.reset();
  smallest.serialNumber = integer(0);
  // The OID 0.0 has the single content octet 00, so the whole identifier is 30 03 06 01 00, five
  // octets.
  smallest.signature = sequence({oid("0.0")});
  smallest.issuer = hex("30 00");
  // The times leave out the seconds: ten digits and Z make 11 characters, 13 octets with tag and
  // length. Both together with their SEQUENCE take 28.
  smallest.validity = sequence({testing::utcTime("2501010000Z"), testing::utcTime("2601010000Z")});
  smallest.subject = hex("30 00");
  smallest.subjectPublicKeyInfo = sequence({sequence({oid("0.0")}), bitString({})});
  // Has to repeat the inner identifier exactly, or the certificate is refused for a mismatch.
  smallest.signatureAlgorithm = sequence({oid("0.0")});
  smallest.signatureValue = bitString({});
  const Octets certificate = smallest.certificate();
  // Inside the TBSCertificate: serial 3, algorithm 5, issuer 2, validity 28, subject 2 and key
  // info 10, which is 50, or 52 with its header. The outer algorithm adds 5 and the signature 3,
  // making 60, and the header of the certificate brings it to 62.
  EXPECT_EQ(certificate.size(), 62u);
  const auto records = readCertificates(view(certificate));
  ASSERT_TRUE(records.ok()) << records.failure().text;
  EXPECT_EQ(records.value().size(), 1u);
}

// No input is a success with an empty list, not a failure. A caller has to look at the size of the
// list to tell it from a file with certificates.
TEST(ReadCertificates, EmptyInputGivesNoRecords) {
  const auto records = readCertificates({});
  ASSERT_TRUE(records.ok());
  EXPECT_TRUE(records.value().empty());
}

// Reads three certificates laid end to end and follows the views by address, not just by content,
// so a copy of the octets or a gap between records would fail.
TEST(ReadCertificates, RecordsAreViewsThatCoverTheInput) {
  CertificateFields second;
  second.subject = name({{"2.5.4.6", "DE"}, {"2.5.4.3", "Second"}});
  second.afterSignature = hex("05 00");
  const Octets first = CertificateFields{}.certificate();
  // The first certificate appears twice on purpose: equal certificates are not merged.
  const Octets input = cat({first, first, second.certificate()});
  const auto records = readCertificates(view(input));
  ASSERT_TRUE(records.ok()) << records.failure().text;
  ASSERT_EQ(records.value().size(), 3u);

  const std::uint8_t* expectedStart = input.data();
  // The offset of tbsRaw is worked out from the length octet of raw. Below 0x80 that octet is the
  // length itself and the header has 2 octets; for 30 82 xx xx it announces two more, so the
  // offset is 2 + 2 = 4.
  for (const CertificateRecord& record : records.value()) {
    EXPECT_EQ(record.raw.data(), expectedStart);
    // tbsRaw follows the identifier and length octets of raw, and lies inside it.
    EXPECT_EQ(record.tbsRaw.data(),
              record.raw.data() + (record.raw[1] < 0x80 ? 2 : 2 + (record.raw[1] & 0x7F)));
    EXPECT_LE(record.tbsRaw.data() + record.tbsRaw.size(), record.raw.data() + record.raw.size());
    // The next record must begin exactly where this one ends. Together with the check after the
    // loop this leaves no octet of the input outside a record.
    expectedStart += record.raw.size();
  }
  EXPECT_EQ(expectedStart, input.data() + input.size());
  EXPECT_EQ(toHex(records.value()[0].raw), toHex(records.value()[1].raw));
  EXPECT_EQ(toHex(records.value()[2].tbsRaw), toHex(view(second.tbsCertificate())));

  // The names are their elements as they stand, and decode to what they hold.
  EXPECT_EQ(toHex(records.value()[2].subject), toHex(view(second.subject)));
  EXPECT_EQ(toHex(records.value()[2].issuer), toHex(view(second.issuer)));
  DecodedName subject;
  // This name has come through readCertificates, which refuses names with bad contents, so it is a
  // checked one as the call expects.
  decodeCheckedName(records.value()[2].subject, subject);
  // Stops the test before rdn(1) is asked for if the name came out shorter.
  ASSERT_EQ(subject.rdnCount(), 2u);
  // The parts keep the order in which they are encoded: country first, common name second.
  EXPECT_EQ(subject.rdn(1)[0].value, "Second");
  DecodedName issuer;
  decodeCheckedName(records.value()[2].issuer, issuer);
  EXPECT_EQ(issuer.rdn(0)[0].value, "Issuer");
}

TEST(ReadCertificates, AnIssuerLikeOneCheckedBeforeIsStillChecked) {
  // Issuers that passed are remembered so equal ones need no second check. One that differs
  // from a remembered issuer only near its front (same size, same middle, same end) must still
  // be checked, and refused.
  CertificateFields first;
  first.issuer = name({{"2.5.4.3", "xx Example Issuing CA 2 for the rest"}});
  CertificateFields second;
  second.serialNumber = integer(2);
  // The @ is not in the PrintableString alphabet. Replacing one x with it keeps the length, so the
  // two names differ in a single octet.
  second.issuer = name({{"2.5.4.3", "x@ Example Issuing CA 2 for the rest"}});
  // Guards the premise of the test: with different sizes the two issuers would be easy to tell
  // apart and the case would prove nothing.
  ASSERT_EQ(first.issuer.size(), second.issuer.size());
  // The good issuer comes twice, so it is remembered and met again before the near-copy arrives.
  const Octets input =
      cat({first.certificate(), first.certificate(), second.certificate(), first.certificate()});
  const auto records = readCertificates(view(input));
  ASSERT_FALSE(records.ok());
  EXPECT_EQ(records.failure().text,
            "x509: invalid RDNSequence: invalid attribute value: invalid PrintableString");
}

// The counterpart for public keys of the issuer test above, with an added check that repeated keys
// do not shorten the list.
TEST(ReadCertificates, AKeyLikeOneCheckedBeforeIsStillChecked) {
  // Keys that passed are remembered too. A point that differs from a remembered one only in an
  // early octet of X (same size, same middle, same end) lands on its slot: it must still be
  // tested, and it is off the curve.
  const auto ecKey = [](const Octets& point) {
    // Wraps a point as an elliptic curve key on P-256. The wrapping is the same for both points,
    // so the keys differ only where the points do.
    return sequence(
        {sequence({oid("1.2.840.10045.2.1"), oid("1.2.840.10045.3.1.7")}), bitString(point)});
  };
  Octets offCurve = hex(testing::kP256Generator);
  // Index 0 is the 04 of the uncompressed form and X starts at index 1, so this flips the lowest
  // bit of the second octet of X: 17 becomes 16.
  offCurve[2] ^= 0x01;
  CertificateFields first;
  first.subjectPublicKeyInfo = ecKey(hex(testing::kP256Generator));
  CertificateFields second;
  second.serialNumber = integer(2);
  second.subjectPublicKeyInfo = ecKey(offCurve);
  const Octets input =
      cat({first.certificate(), first.certificate(), second.certificate(), first.certificate()});
  const auto records = readCertificates(view(input));
  ASSERT_FALSE(records.ok());
  EXPECT_EQ(records.failure().text, "x509: invalid elliptic curve public key");

  // The same key in many certificates is listed each time.
  const Octets repeated = cat({first.certificate(), first.certificate(), first.certificate()});
  // Remembering a key saves its check, not its record: three equal certificates give three
  // records.
  const auto listed = readCertificates(view(repeated));
  ASSERT_TRUE(listed.ok()) << listed.failure().text;
  EXPECT_EQ(listed.value().size(), 3u);
}

// The result is all or nothing. The first certificate is good, yet the caller gets only the
// failure of the second.
TEST(ReadCertificates, AFailureInALaterCertificateDropsTheEarlierOnes) {
  CertificateFields bad;
  // An INTEGER without content octets, which is refused whatever the version.
  bad.serialNumber = hex("02 00");
  const Octets input = cat({CertificateFields{}.certificate(), bad.certificate()});
  const auto records = readCertificates(view(input));
  ASSERT_FALSE(records.ok());
  EXPECT_EQ(records.failure().text, "x509: malformed serial number");
}

}  // namespace
}  // namespace certlist
