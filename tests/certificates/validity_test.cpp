/*
 * Runs checkValidity on the content of a validity, which is two time elements one after the other.
 * The time tables hold a single element per row, and each row is tried in both positions beside a
 * good time, so notBefore and notAfter must follow the same rules. The two types report
 * differently: a UTCTime whose element can be read is quoted together with the reason, while a bad
 * GeneralizedTime gets one fixed text. A smaller table at the end holds whole contents, for
 * missing times, their order and octets that follow.
 */
#include "certificates/validity.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "certificates/check_outcome.h"
#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::cat;
using testing::der;
using testing::hex;
using testing::Octets;
using testing::outcome;
using testing::text;
using testing::toHex;
using testing::view;

// Puts the text under tag 0x17, UTCTime, without looking at it, so rows can carry content of a
// wrong length or form.
Octets utc(const std::string& content) {
  return der(0x17, text(content));
}
// The same under tag 0x18, GeneralizedTime, whose year has four digits.
Octets generalized(const std::string& content) {
  return der(0x18, text(content));
}

// Midnight UTC on 1 January 2025. It stands beside the tested element in both tests, so if it
// stopped being accepted, the rows that expect "accepted" would fail as well.
const Octets kGoodTime = utc("250101000000Z");

struct TimeRow {
  // The name fits the first test only; the second one puts the same element in the place of
  // notAfter.
  Octets notBefore;  // whole element, as it stands in the validity
  // Compared in full, the quoted time included, and the same for both positions.
  const char* expected;
};

// Names the row in the test output.
void PrintTo(const TimeRow& row, std::ostream* os) {
  *os << toHex(view(row.notBefore));
}

// Each row's element stands as notBefore, followed by a good notAfter.
class TimeTest : public ::testing::TestWithParam<TimeRow> {};

TEST_P(TimeTest, ChecksNotBefore) {
  // Here kGoodTime follows the tested element, so an element that claims too much can reach into
  // its 15 octets. The rows for elements cut short have to claim more than that to stay cut short.
  const Octets validity = cat({GetParam().notBefore, kGoodTime});
  EXPECT_EQ(outcome(checkValidity(view(validity))), GetParam().expected)
      << "notBefore " << toHex(view(GetParam().notBefore));
}

// The same element as notAfter, after a good notBefore.
TEST_P(TimeTest, ChecksNotAfter) {
  // Now the tested element comes last and ends where the validity ends. It is reached only because
  // kGoodTime before it passes.
  const Octets validity = cat({kGoodTime, GetParam().notBefore});
  EXPECT_EQ(outcome(checkValidity(view(validity))), GetParam().expected)
      << "notAfter " << toHex(view(GetParam().notBefore));
}

// 37 and 38 are the tags 17 and 18 with the constructed bit 0x20 set. 17 40 claims 64 octets, more
// than the element and a following kGoodTime hold together. The lone 17 also fails in both
// positions: as notAfter it has no length, and as notBefore it takes the 17 that begins kGoodTime
// for its length, 23 octets, where 14 are left.
INSTANTIATE_TEST_SUITE_P(Choice, TimeTest,
                         ::testing::Values(
                             // Neither UTCTime nor GeneralizedTime, constructed forms included.
                             TimeRow{der(0x13, text("250101000000Z")),
                                     "x509: unsupported time format"},
                             TimeRow{hex("37 00"), "x509: unsupported time format"},
                             TimeRow{hex("38 00"), "x509: unsupported time format"},
                             // The element rules: cut short, indefinite length.
                             TimeRow{hex("17 40 32 35"), "x509: malformed UTCTime"},
                             TimeRow{hex("17"), "x509: malformed UTCTime"},
                             TimeRow{hex("17 80 00 00"), "x509: malformed UTCTime"},
                             TimeRow{hex("18 40 32 30"), "x509: malformed GeneralizedTime"}));

// The four forms are 11, 13, 15 and 17 octets long, so the length alone tells where the seconds
// and the zone must stand. 25010100000000Z has 15 octets and is therefore read as a form with an
// offset, where a digit stands in the place of the sign. The digit test must come before the
// arithmetic: in 25010100000:Z the colon would count as 10 and give a second that is in range.
INSTANTIATE_TEST_SUITE_P(
    UtcTimeForms, TimeTest,
    ::testing::Values(
        // The four X.680 forms, each of its own length.
        TimeRow{utc("2501010000Z"), "accepted"}, TimeRow{utc("250101000000Z"), "accepted"},
        TimeRow{utc("2501010000+0100"), "accepted"}, TimeRow{utc("250101000000-0000"), "accepted"},
        // Any other length.
        TimeRow{utc(""), "parsing time \"\": bad format"},
        TimeRow{utc("250101000Z"), "parsing time \"250101000Z\": bad format"},
        TimeRow{utc("250101000000"), "parsing time \"250101000000\": bad format"},
        TimeRow{utc("2501010000000Z"), "parsing time \"2501010000000Z\": bad format"},
        TimeRow{utc("25010100000+0100"), "parsing time \"25010100000+0100\": bad format"},
        TimeRow{utc("250101000000+01000"), "parsing time \"250101000000+01000\": bad format"},
        // The right length but not the form of it.
        TimeRow{utc("250101000000z"), "parsing time \"250101000000z\": bad format"},
        TimeRow{utc("25010100000AZ"), "parsing time \"25010100000AZ\": bad format"},
        TimeRow{utc("2501 1000000Z"), "parsing time \"2501 1000000Z\": bad format"},
        TimeRow{utc("2501010000Z0100"), "parsing time \"2501010000Z0100\": bad format"},
        TimeRow{utc("250101000000+01:0"), "parsing time \"250101000000+01:0\": bad format"},
        TimeRow{utc("250101000000+-100"), "parsing time \"250101000000+-100\": bad format"},
        TimeRow{utc("25010100000000Z"), "parsing time \"25010100000000Z\": bad format"},
        TimeRow{utc("2501010000+010Z"), "parsing time \"2501010000+010Z\": bad format"},
        // Each field is read at the offset its form's length gives it: the octets just below
        // and just above the digits ('/' and ':') in each of them, the zone of the other forms.
        TimeRow{utc("/501010000Z"), "parsing time \"/501010000Z\": bad format"},
        TimeRow{utc("25:1010000Z"), "parsing time \"25:1010000Z\": bad format"},
        TimeRow{utc("2501/10000Z"), "parsing time \"2501/10000Z\": bad format"},
        TimeRow{utc("250101:000Z"), "parsing time \"250101:000Z\": bad format"},
        TimeRow{utc("25010100/0Z"), "parsing time \"25010100/0Z\": bad format"},
        TimeRow{utc("2501010000/0Z"), "parsing time \"2501010000/0Z\": bad format"},
        TimeRow{utc("25010100000:Z"), "parsing time \"25010100000:Z\": bad format"},
        TimeRow{utc("2501010000+"), "parsing time \"2501010000+\": bad format"},
        TimeRow{utc("250101000000-"), "parsing time \"250101000000-\": bad format"},
        TimeRow{utc("2501010000/0100"), "parsing time \"2501010000/0100\": bad format"},
        TimeRow{utc("2501010000+:100"), "parsing time \"2501010000+:100\": bad format"},
        TimeRow{utc("2501010000+01/0"), "parsing time \"2501010000+01/0\": bad format"},
        TimeRow{utc("250101000000Z0000"), "parsing time \"250101000000Z0000\": bad format"},
        TimeRow{utc("250101000000+000:"), "parsing time \"250101000000+000:\": bad format"}));

// Many rows come in pairs, the last value allowed and the first one refused. A second of 60 is
// refused, so leap seconds do not pass. The zone has one text for both its parts: +2400 fails by
// its hours and -0060 by its minutes. In the closing group each row mends one more field of
// 991332246060+2460, and the text moves on from the month to the day, hour, minute, second and
// zone.
INSTANTIATE_TEST_SUITE_P(
    UtcTimeRanges, TimeTest,
    ::testing::Values(
        TimeRow{utc("250001000000Z"), "parsing time \"250001000000Z\": month out of range"},
        TimeRow{utc("251201000000Z"), "accepted"},
        TimeRow{utc("251301000000Z"), "parsing time \"251301000000Z\": month out of range"},
        TimeRow{utc("250100000000Z"), "parsing time \"250100000000Z\": day out of range"},
        TimeRow{utc("250131000000Z"), "accepted"},
        TimeRow{utc("250132000000Z"), "parsing time \"250132000000Z\": day out of range"},
        TimeRow{utc("250430000000Z"), "accepted"},
        TimeRow{utc("250431000000Z"), "parsing time \"250431000000Z\": day out of range"},
        // February: 2024 and 2000 are leap years, 2025 is not; 00 is 2000, not 1900.
        TimeRow{utc("240229000000Z"), "accepted"}, TimeRow{utc("250228000000Z"), "accepted"},
        TimeRow{utc("250229000000Z"), "parsing time \"250229000000Z\": day out of range"},
        TimeRow{utc("000229000000Z"), "accepted"},
        TimeRow{utc("240230000000Z"), "parsing time \"240230000000Z\": day out of range"},
        // 49 is 2049 and 50 is 1950, neither a leap year; 48 is 2048, 52 is 1952.
        TimeRow{utc("480229000000Z"), "accepted"}, TimeRow{utc("520229000000Z"), "accepted"},
        TimeRow{utc("490229000000Z"), "parsing time \"490229000000Z\": day out of range"},
        TimeRow{utc("500229000000Z"), "parsing time \"500229000000Z\": day out of range"},
        TimeRow{utc("250101230000Z"), "accepted"},
        TimeRow{utc("250101240000Z"), "parsing time \"250101240000Z\": hour out of range"},
        TimeRow{utc("250101005900Z"), "accepted"},
        TimeRow{utc("250101006000Z"), "parsing time \"250101006000Z\": minute out of range"},
        TimeRow{utc("2501010060Z"), "parsing time \"2501010060Z\": minute out of range"},
        TimeRow{utc("250101000059Z"), "accepted"},
        TimeRow{utc("250101000060Z"), "parsing time \"250101000060Z\": second out of range"},
        TimeRow{utc("2501010000+2359"), "accepted"},
        TimeRow{utc("2501010000+2400"),
                "parsing time \"2501010000+2400\": zone offset out of range"},
        TimeRow{utc("250101000000-0060"),
                "parsing time \"250101000000-0060\": zone offset out of range"},
        // The first field out of range is named.
        TimeRow{utc("991332246060+2460"), "parsing time \"991332246060+2460\": month out of range"},
        TimeRow{utc("991232246060+2460"), "parsing time \"991232246060+2460\": day out of range"},
        TimeRow{utc("991231246060+2460"), "parsing time \"991231246060+2460\": hour out of range"},
        TimeRow{utc("991231236060+2460"),
                "parsing time \"991231236060+2460\": minute out of range"},
        TimeRow{utc("991231235960+2460"),
                "parsing time \"991231235960+2460\": second out of range"},
        TimeRow{utc("991231235959+2460"),
                "parsing time \"991231235959+2460\": zone offset out of range"}));

// The backslashes are doubled for C++: the text itself holds \x22, four characters for one octet.
// 1F and 7F lie just outside the range that is printed as it stands, 20 and 7E are its ends, and
// the apostrophe needs no escape. The last row has the right length of 13 octets and fails only
// because C3 stands where the Z should be.
INSTANTIATE_TEST_SUITE_P(
    UtcTimeQuoting, TimeTest,
    ::testing::Values(
        // Octets outside 0x20-0x7E, the quotation mark and the backslash as \xHH, lowercase.
        TimeRow{hex("17 03 22 5C 41"), "parsing time \"\\x22\\x5cA\": bad format"},
        TimeRow{hex("17 04 00 1F 7F FF"), "parsing time \"\\x00\\x1f\\x7f\\xff\": bad format"},
        TimeRow{hex("17 03 20 7E 27"), "parsing time \" ~'\": bad format"},
        TimeRow{hex("17 0D 32 35 30 31 30 31 30 30 30 30 30 30 C3"),
                "parsing time \"250101000000\\xc3\": bad format"}));

// A wrong form and a field out of range give the same text here, unlike with UTCTime.
// 205001010000000 has the right 15 octets but a digit in the place of the Z. 1950 and 2000 are
// accepted although a UTCTime could express them too, so the choice of type is not tied to the
// year. 2100 is divisible by 100 but not by 400, so its February ends on the 28th.
INSTANTIATE_TEST_SUITE_P(
    GeneralizedTime, TimeTest,
    ::testing::Values(TimeRow{generalized("20500101000000Z"), "accepted"},
                      TimeRow{generalized("19491231235959Z"), "accepted"},
                      // Exactly 14 digits and "Z": no fraction, no offset, no missing seconds.
                      TimeRow{generalized("20500101000000"), "x509: malformed GeneralizedTime"},
                      TimeRow{generalized("205001010000Z"), "x509: malformed GeneralizedTime"},
                      TimeRow{generalized("20500101000000.5Z"), "x509: malformed GeneralizedTime"},
                      TimeRow{generalized("20500101000000+0000"),
                              "x509: malformed GeneralizedTime"},
                      TimeRow{generalized("20500101000000z"), "x509: malformed GeneralizedTime"},
                      TimeRow{generalized("2050010100000AZ"), "x509: malformed GeneralizedTime"},
                      TimeRow{generalized("205001010000000"), "x509: malformed GeneralizedTime"},
                      // Ranges; leap years by the Gregorian rule (2000 yes, 2100 no).
                      TimeRow{generalized("20501201000000Z"), "accepted"},
                      TimeRow{generalized("20501301000000Z"), "x509: malformed GeneralizedTime"},
                      TimeRow{generalized("20500001000000Z"), "x509: malformed GeneralizedTime"},
                      TimeRow{generalized("20500100000000Z"), "x509: malformed GeneralizedTime"},
                      TimeRow{generalized("20000229000000Z"), "accepted"},
                      TimeRow{generalized("21000228000000Z"), "accepted"},
                      TimeRow{generalized("21000229000000Z"), "x509: malformed GeneralizedTime"},
                      TimeRow{generalized("20500630000000Z"), "accepted"},
                      TimeRow{generalized("20500631000000Z"), "x509: malformed GeneralizedTime"},
                      TimeRow{generalized("20500101230000Z"), "accepted"},
                      TimeRow{generalized("20500101240000Z"), "x509: malformed GeneralizedTime"},
                      TimeRow{generalized("20500101005959Z"), "accepted"},
                      TimeRow{generalized("20500101006000Z"), "x509: malformed GeneralizedTime"},
                      TimeRow{generalized("20500101000060Z"), "x509: malformed GeneralizedTime"},
                      // A non-digit in the first and in the second pair of the year.
                      TimeRow{generalized("/0500101000000Z"), "x509: malformed GeneralizedTime"},
                      TimeRow{generalized("205:0101000000Z"), "x509: malformed GeneralizedTime"},
                      TimeRow{generalized("19500101000000Z"), "accepted"}));

// The content is everything inside the validity SEQUENCE, without the tag and length of the
// SEQUENCE itself.
struct ValidityRow {
  const char* name;
  Octets content;
  const char* expected;
};

// GoogleTest finds this through the namespace of ValidityRow, so it must stay in the same
// namespace. Without it a failing row would be printed as raw bytes.
void PrintTo(const ValidityRow& row, std::ostream* os) {
  *os << row.name;
}

// Kept apart from TimeTest, which adds a good time to each row: here a row must be able to hold
// one time or none.
class ValidityTest : public ::testing::TestWithParam<ValidityRow> {};

TEST_P(ValidityTest, ChecksBothTimes) {
  // The content goes in as it stands, and the row's name and octets are printed when the outcome
  // differs.
  EXPECT_EQ(outcome(checkValidity(view(GetParam().content))), GetParam().expected)
      << GetParam().name << ": " << toHex(view(GetParam().content));
}

// A missing time gives the same text as an unknown tag, whether the content is empty from the
// start or has run out after notBefore. In the last row 05 00 would be an unsupported format, but
// the month 13 in notBefore is reported, because the check stops at the first bad time.
INSTANTIATE_TEST_SUITE_P(
    Validity, ValidityTest,
    ::testing::Values(
        ValidityRow{"empty", {}, "x509: unsupported time format"},
        ValidityRow{"notAfter missing", utc("250101000000Z"), "x509: unsupported time format"},
        ValidityRow{"UTCTime then GeneralizedTime",
                    cat({utc("250101000000Z"), generalized("20500101000000Z")}), "accepted"},
        // Times are not compared with each other.
        ValidityRow{"notBefore after notAfter", cat({utc("260101000000Z"), utc("250101000000Z")}),
                    "accepted"},
        // Octets after notAfter are not looked at.
        ValidityRow{"trailing octets", cat({kGoodTime, kGoodTime, hex("FF FF FF")}), "accepted"},
        // notBefore fails first.
        ValidityRow{"both bad", cat({utc("251301000000Z"), hex("05 00")}),
                    "parsing time \"251301000000Z\": month out of range"}));

}  // namespace
}  // namespace certlist
