/*
 * Feeds hand-built DER extension lists to checkExtensions and compares the resulting text,
 * acceptance or one exact error, with the expected one. Tables of rows drive a single
 * parameterised test, grouped by the shape of an extension, repeated OIDs, and the values of
 * recognised extensions. Some rows hold two defects, so the text they expect also fixes the order
 * of the checks: the fields of an extension, then its OID against earlier ones, and values once
 * the list has been read. Two plain tests use a direct generator for long lists, where a repeat
 * must still be found, and found quickly.
 */
#include "certificates/extensions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "certificates/check_outcome.h"
#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::cat;
using testing::der;
using testing::extension;
using testing::hex;
using testing::Octets;
using testing::octetString;
using testing::oid;
using testing::oidContent;
using testing::outcome;
using testing::sequence;
using testing::toHex;
using testing::view;

// A lone FF is not a complete DER element, so the rows that accept this extension also show that
// the value of an unrecognised OID is not parsed.
const Octets kUnknown = extension("1.2.3.4", hex("FF"));
// KeyUsage is a BIT STRING (tag 03). This value is an empty OCTET STRING, well-formed DER of the
// wrong type, so the extension itself reads correctly and only the later value check can refuse
// it.
const Octets kBadKeyUsage = extension("2.5.29.15", hex("04 00"));
// An empty SET where a SEQUENCE of names belongs. Its error text differs from the key usage one,
// so a list with both shows which value was checked first.
const Octets kBadSubjectAltName = extension("2.5.29.17", hex("31 00"));

struct ExtensionsRow {
  const char* name;
  Octets content;  // content of the Extensions SEQUENCE
  // Compared as a whole string, so a row fails if the right input is refused for the wrong reason.
  const char* expected;
};

// Names the row in the test output.
void PrintTo(const ExtensionsRow& row, std::ostream* os) {
  *os << row.name;
}

class ExtensionsTest : public ::testing::TestWithParam<ExtensionsRow> {};

TEST_P(ExtensionsTest, Checks) {
  EXPECT_EQ(outcome(checkExtensions(view(GetParam().content))), GetParam().expected)
      << GetParam().name << ": " << toHex(view(GetParam().content));
}

// Where a field is broken, the enclosing SEQUENCE keeps a correct length, so the error names the
// field and not the extension: 04 05 00 promises five octets and has one. In 30 05 06 the
// extension itself is short. 2A 86 ends with the continuation bit still set. In the long arc, 83
// gives 2 bits and the eighteen octets after it 7 each, 2 + 18 * 7 = 128, so an arc too wide for a
// 64-bit integer must still pass.
INSTANTIATE_TEST_SUITE_P(
    Structure, ExtensionsTest,
    ::testing::Values(
        ExtensionsRow{"no extension", {}, "accepted"},
        ExtensionsRow{"one unknown", kUnknown, "accepted"},
        ExtensionsRow{"not a SEQUENCE", hex("31 00"), "x509: malformed extension"},
        ExtensionsRow{"second one cut short", cat({kUnknown, hex("30 05 06")}),
                      "x509: malformed extension"},
        // extnID by the extension OID rule.
        ExtensionsRow{"no extnID", sequence({octetString({})}), "x509: malformed extension OID"},
        ExtensionsRow{"empty extnID", sequence({hex("06 00"), octetString({})}),
                      "x509: malformed extension OID"},
        ExtensionsRow{"extnID unterminated", sequence({hex("06 02 2A 86"), octetString({})}),
                      "x509: malformed extension OID"},
        ExtensionsRow{
            "extnID with a 128-bit arc",
            sequence({hex("06 14 69 83 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF "
                          "7F"),
                      octetString({})}),
            "accepted"},
        // critical: a BOOLEAN when there; DER's omission of FALSE is not enforced.
        ExtensionsRow{"critical", extension("1.2.3.4", {}, true), "accepted"},
        ExtensionsRow{"explicit false",
                      sequence({oid("1.2.3.4"), hex("01 01 00"), octetString({})}), "accepted"},
        ExtensionsRow{"critical 0x01", sequence({oid("1.2.3.4"), hex("01 01 01"), octetString({})}),
                      "x509: malformed extension critical field"},
        ExtensionsRow{"critical of two octets",
                      sequence({oid("1.2.3.4"), hex("01 02 FF FF"), octetString({})}),
                      "x509: malformed extension critical field"},
        ExtensionsRow{"critical empty", sequence({oid("1.2.3.4"), hex("01 00"), octetString({})}),
                      "x509: malformed extension critical field"},
        // extnValue.
        ExtensionsRow{"no extnValue", sequence({oid("1.2.3.4")}),
                      "x509: malformed extension value field"},
        ExtensionsRow{"critical, no extnValue", sequence({oid("1.2.3.4"), hex("01 01 FF")}),
                      "x509: malformed extension value field"},
        ExtensionsRow{"BIT STRING extnValue", sequence({oid("1.2.3.4"), hex("03 01 00")}),
                      "x509: malformed extension value field"},
        ExtensionsRow{"extnValue cut short", sequence({oid("1.2.3.4"), hex("04 05 00")}),
                      "x509: malformed extension value field"},
        // Octets after extnValue are not looked at.
        ExtensionsRow{"octets after extnValue",
                      sequence({oid("1.2.3.4"), octetString({}), hex("FF")}), "accepted"}));

INSTANTIATE_TEST_SUITE_P(
    Duplicates, ExtensionsTest,
    ::testing::Values(
        ExtensionsRow{"unknown twice", cat({kUnknown, kUnknown}),
                      "x509: certificate contains duplicate extensions"},
        ExtensionsRow{
            "recognised twice, values good",
            cat({extension("2.5.29.19", sequence({})), extension("2.5.29.19", sequence({}))}),
            "x509: certificate contains duplicate extensions"},
        ExtensionsRow{"twice, critical once", cat({kUnknown, extension("1.2.3.4", {}, true)}),
                      "x509: certificate contains duplicate extensions"},
        // id-ce arcs (2.5.29.n) are told apart by n, 0 to 127 in three octets.
        ExtensionsRow{"id-ce arc 127 twice",
                      cat({extension("2.5.29.127", {}), extension("2.5.29.127", {})}),
                      "x509: certificate contains duplicate extensions"},
        ExtensionsRow{"id-ce arcs 0, 63, 64 and 127",
                      cat({extension("2.5.29.0", {}), extension("2.5.29.63", {}),
                           extension("2.5.29.64", {}), extension("2.5.29.127", {})}),
                      "accepted"},
        ExtensionsRow{"id-ce arc and one below it",
                      cat({extension("2.5.29.14", {}), extension("2.5.29.14.1", {}),
                           extension("2.5.29.14.1", {})}),
                      "x509: certificate contains duplicate extensions"},
        ExtensionsRow{"same arcs, other encoding",
                      cat({kUnknown, sequence({hex("06 04 2A 03 80 04"), octetString({})})}),
                      "accepted"},
        ExtensionsRow{"one a prefix of the other", cat({kUnknown, extension("1.2.3.4.5", {})}),
                      "accepted"},
        // The three fields are read before the duplicate is seen.
        ExtensionsRow{"duplicate with a bad field", cat({kUnknown, sequence({oid("1.2.3.4")})}),
                      "x509: malformed extension value field"},
        // The duplicate is seen as it is read: a later malformed extension is not reached, and
        // recognised values are checked only after the last extension.
        ExtensionsRow{"duplicate before a malformed one", cat({kUnknown, kUnknown, hex("31 00")}),
                      "x509: certificate contains duplicate extensions"},
        ExtensionsRow{"bad value before a duplicate", cat({kBadKeyUsage, kUnknown, kUnknown}),
                      "x509: certificate contains duplicate extensions"}));

INSTANTIATE_TEST_SUITE_P(
    Values, ExtensionsTest,
    ::testing::Values(
        // Values are checked after the last extension, in certificate order.
        ExtensionsRow{"bad value, then malformed", cat({kBadKeyUsage, hex("31 00")}),
                      "x509: malformed extension"},
        ExtensionsRow{"key usage first", cat({kBadKeyUsage, kBadSubjectAltName}),
                      "x509: invalid key usage"},
        ExtensionsRow{"alternative name first", cat({kBadSubjectAltName, kBadKeyUsage}),
                      "x509: invalid subject alternative name"},
        ExtensionsRow{"critical or not", extension("2.5.29.15", hex("04 00"), true),
                      "x509: invalid key usage"},
        // Unrecognised extensions, critical or not, are accepted whatever they hold.
        ExtensionsRow{"unknown critical", extension("1.2.3.4", hex("FF FF"), true), "accepted"},
        ExtensionsRow{"padded key usage OID",
                      sequence({hex("06 04 55 1D 80 0F"), octetString(hex("04 00"))}), "accepted"},
        ExtensionsRow{
            "all ten",
            cat({extension("2.5.29.14", octetString({0x01})),
                 extension("2.5.29.15", hex("03 02 07 80")), extension("2.5.29.17", sequence({})),
                 extension("2.5.29.19", sequence({})), extension("2.5.29.30", sequence({})),
                 extension("2.5.29.31", sequence({})), extension("2.5.29.32", sequence({})),
                 extension("2.5.29.35", sequence({})), extension("2.5.29.37", sequence({})),
                 extension("1.3.6.1.5.5.7.1.1", sequence({}))}),
            "accepted"}));

// Extensions 1.2.3.<i> for i in [0, count), each with an empty value, written directly: the
// builder's general encoders would take longer than the check for hundreds of thousands.
Octets distinctExtensions(std::uint32_t count) {
  // The OID octets must match what extension() writes for the same arcs, because the tests append
  // a repeat built that way and duplicates are matched by octets.
  Octets content;
  for (std::uint32_t i = 0; i < count; ++i) {
    // The arc is written in base 128 from its low end. The last octet has its top bit clear and
    // higher groups go in front with the bit set: i = 300 gives 2C, then 82 before it, so 82 2C.
    // For i = 0 the loop does not run and the single octet 00 remains.
    Octets arc{static_cast<std::uint8_t>(i & 0x7F)};
    for (std::uint32_t rest = i >> 7; rest != 0; rest >>= 7) {
      arc.insert(arc.begin(), static_cast<std::uint8_t>(0x80 | (rest & 0x7F)));
    }
    // Two octets, 2A 03, stand for 1.2.3 ahead of the arc.
    const auto oidLength = static_cast<std::uint8_t>(2 + arc.size());
    // The outer length adds two octets of OID header and the two of the empty value: i = 4 gives
    // 30 07 06 03 2A 03 04 04 00. A 32-bit arc needs at most five octets, so the length stays at
    // 11 or less and fits DER's one-octet form.
    const Octets head{0x30, static_cast<std::uint8_t>(4 + oidLength), 0x06, oidLength, 0x2A, 0x03};
    content.insert(content.end(), head.begin(), head.end());
    content.insert(content.end(), arc.begin(), arc.end());
    content.push_back(0x04);
    content.push_back(0x00);
  }
  return content;
}

// Beyond the handful a certificate usually holds, duplicates are still found wherever they are.
TEST(Extensions, FindsDuplicatesAmongMany) {
  // The counts sit just below, at and just above 16, with 40 well past it, so a search that
  // changes its method near that size is tested on both sides.
  for (const std::uint32_t count : {15u, 16u, 17u, 40u}) {
    for (const std::uint32_t repeated : {0u, 15u, count - 1}) {
      if (repeated >= count) continue;
      const Octets content =
          cat({distinctExtensions(count), extension("1.2.3." + std::to_string(repeated), {})});
      EXPECT_EQ(outcome(checkExtensions(view(content))),
                "x509: certificate contains duplicate extensions")
          << count << " extensions, then 1.2.3." << repeated << " again";
    }
    // The same list without the repeat must pass, which rules out a search that reports duplicates
    // merely because the list is long.
    const Octets distinct = distinctExtensions(count);
    EXPECT_EQ(outcome(checkExtensions(view(distinct))), "accepted") << count << " extensions";
  }
}

// Hostile inputs hold very many extensions; the duplicate search must not be quadratic (this
// would take minutes if it were).
TEST(Extensions, ManyExtensionsInReasonableTime) {
  // The repeated OID is that of the last generated extension, so the whole list is read before the
  // duplicate appears. Comparing all pairs would take about 5 billion comparisons. No time limit
  // is asserted: a slow search shows only as a long run.
  const Octets content = cat({distinctExtensions(100000), extension("1.2.3.99999", {})});
  EXPECT_EQ(outcome(checkExtensions(view(content))),
            "x509: certificate contains duplicate extensions");
}

}  // namespace
}  // namespace certlist
