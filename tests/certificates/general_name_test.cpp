/*
 * Reads single GeneralName elements with readGeneralName and checks both the outcome and, on
 * success, where the reader stops. One parameterised test serves four tables: the choice of tag,
 * the string forms, IP address lengths and directory names. Each row also selects which IP address
 * forms are allowed. Most refusals give the text handed in by the caller, while a directory name
 * with bad contents gives the text of the Name decoder.
 */
#include "certificates/general_name.h"

#include <gtest/gtest.h>

#include <ostream>

#include "certificates/check_outcome.h"
#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::attributeElement;
using testing::cat;
using testing::der;
using testing::hex;
using testing::name;
using testing::Octets;
using testing::outcome;
using testing::sequence;
using testing::set;
using testing::text;
using testing::toHex;
using testing::view;

// Handed to readGeneralName as its failure text and expected back unchanged.
constexpr const char* kText = "x509: invalid subject alternative name";

struct NameRow {
  const char* name;
  IpAddressForms ipForms;
  // The test appends one octet, so an element meant to be cut short must lack more than one: 82 05
  // 61 lacks four and stays short with the marker added.
  Octets element;  // one GeneralName
  const char* expected;
};

// Names the row in the test output.
void PrintTo(const NameRow& row, std::ostream* os) {
  *os << row.name;
}

// Allows 4 or 16 octets for an address and 8 or 32 for an address with its mask.
constexpr IpAddressForms kAny = IpAddressForms::kAddressOrAddressAndMask;
// Leaves only 8 and 32 octets.
constexpr IpAddressForms kMasked = IpAddressForms::kAddressAndMask;

class GeneralNameTest : public ::testing::TestWithParam<NameRow> {};

TEST_P(GeneralNameTest, ReadsOneGeneralName) {
  const NameRow& row = GetParam();
  // A marker octet after the name shows that exactly one element was read.
  const Octets input = cat({row.element, hex("FF")});
  DerReader reader(view(input));
  const Check result = readGeneralName(reader, row.ipForms, kText);
  EXPECT_EQ(outcome(result), row.expected) << row.name << ": " << toHex(view(row.element));
  // The reader's position is checked on success only; after a refusal the test expects nothing of
  // it.
  if (result.ok()) {
    EXPECT_TRUE(reader.nextIs(0xFF)) << row.name;
  }
}

// The tag octet is 80 plus the number for the primitive form and A0 plus it for the constructed
// one, so 88 is the last number allowed and 89 the first refused. 42 and C2 carry number 2, as
// dNSName does, but in another class. For the accepted alternatives here the contents are not
// decoded: A8 00 passes although it holds no OID. In the row with no element, the reader meets
// only the marker FF.
INSTANTIATE_TEST_SUITE_P(Choice, GeneralNameTest,
                         ::testing::Values(
                             // Context-specific tags 0 to 8, in either form; others are refused.
                             NameRow{"[0] otherName", kAny, hex("A0 03 06 01 00"), "accepted"},
                             NameRow{"[0] primitive", kAny, hex("80 01 FF"), "accepted"},
                             NameRow{"[3] x400Address", kAny, hex("A3 00"), "accepted"},
                             NameRow{"[5] ediPartyName", kAny, hex("85 02 00 00"), "accepted"},
                             NameRow{"[8] registeredID", kAny, hex("88 03 2A 03 04"), "accepted"},
                             NameRow{"[8] constructed", kAny, hex("A8 00"), "accepted"},
                             NameRow{"[9]", kAny, hex("89 00"), kText},
                             NameRow{"[9] constructed", kAny, hex("A9 00"), kText},
                             NameRow{"universal IA5String", kAny, hex("16 01 61"), kText},
                             NameRow{"application [2]", kAny, hex("42 01 61"), kText},
                             NameRow{"private [2]", kAny, hex("C2 01 61"), kText},
                             // The element rules.
                             NameRow{"nothing", kAny, {}, kText},
                             NameRow{"cut short", kAny, hex("82 05 61"), kText},
                             NameRow{"high tag number", kAny, hex("9F 01 00"), kText}));

// These are implicitly tagged IA5Strings, so the context tag replaces tag 16 and the octets follow
// directly. A2 03 16 01 61 wraps a whole IA5String instead, as explicit tagging would, and is
// refused for its constructed form.
INSTANTIATE_TEST_SUITE_P(
    Strings, GeneralNameTest,
    ::testing::Values(
        // rfc822Name, dNSName, URI: primitive, octets not looked at (raw UTF-8, empty).
        NameRow{"rfc822Name", kAny, der(0x81, text("a@example.com")), "accepted"},
        NameRow{"dNSName UTF-8", kAny, der(0x82, hex("C3 A9 2E 65 78")), "accepted"},
        NameRow{"dNSName empty", kAny, hex("82 00"), "accepted"},
        NameRow{"URI with control octets", kAny, hex("86 02 00 FF"), "accepted"},
        NameRow{"rfc822Name constructed", kAny, hex("A1 00"), kText},
        NameRow{"dNSName constructed", kAny, hex("A2 03 16 01 61"), kText},
        NameRow{"URI constructed", kAny, hex("A6 00"), kText}));

// Only the length is judged. Octets(8, 1) is eight octets of 01, so its mask half, 01 01 01 01, is
// not a run of leading one bits and still passes. The parentheses matter: braces would give two
// octets, 8 and 1.
INSTANTIATE_TEST_SUITE_P(
    IpAddress, GeneralNameTest,
    ::testing::Values(NameRow{"3 octets", kAny, der(0x87, Octets(3, 1)), kText},
                      NameRow{"4 octets", kAny, der(0x87, Octets(4, 1)), "accepted"},
                      NameRow{"5 octets", kAny, der(0x87, Octets(5, 1)), kText},
                      NameRow{"8 octets", kAny, der(0x87, Octets(8, 1)), "accepted"},
                      NameRow{"16 octets", kAny, der(0x87, Octets(16, 1)), "accepted"},
                      NameRow{"32 octets", kAny, der(0x87, Octets(32, 1)), "accepted"},
                      NameRow{"33 octets", kAny, der(0x87, Octets(33, 1)), kText},
                      NameRow{"empty", kAny, hex("87 00"), kText},
                      NameRow{"constructed", kAny, der(0xA7, Octets(4, 1)), kText},
                      // A subtree base: address and mask only.
                      NameRow{"base 4 octets", kMasked, der(0x87, Octets(4, 1)), kText},
                      NameRow{"base 8 octets", kMasked, der(0x87, Octets(8, 1)), "accepted"},
                      NameRow{"base 16 octets", kMasked, der(0x87, Octets(16, 1)), kText},
                      NameRow{"base 32 octets", kMasked, der(0x87, Octets(32, 1)), "accepted"}));

// Name is itself a CHOICE, so its tag is explicit: A4 wraps a complete SEQUENCE, and an empty Name
// is A4 02 30 00. The wrapper must hold exactly one such element, and a failure there gives the
// caller's text. Once the SEQUENCE is whole, faults inside it give the decoder's text, as with 13
// 01 40, a PrintableString holding @, which that type does not allow.
INSTANTIATE_TEST_SUITE_P(
    DirectoryName, GeneralNameTest,
    ::testing::Values(
        NameRow{"a Name", kAny, der(0xA4, name({{"2.5.4.3", "x"}})), "accepted"},
        NameRow{"an empty Name", kAny, der(0xA4, sequence({})), "accepted"},
        NameRow{"primitive [4]", kAny, der(0x84, name({{"2.5.4.3", "x"}})), kText},
        NameRow{"empty [4]", kAny, hex("A4 00"), kText},
        NameRow{"SET for SEQUENCE", kAny, der(0xA4, set({})), kText},
        NameRow{"Name cut short", kAny, hex("A4 02 30 05"), kText},
        NameRow{"octet after the Name", kAny, der(0xA4, cat({sequence({}), hex("00")})), kText},
        NameRow{"two Names", kAny, der(0xA4, cat({sequence({}), sequence({})})), kText},
        // A Name that decodeName refuses fails with its text.
        NameRow{"RDN not a SET", kAny, der(0xA4, sequence({sequence({})})),
                "x509: invalid RDNSequence"},
        NameRow{"bad PrintableString", kAny,
                der(0xA4, sequence({set({attributeElement("2.5.4.3", hex("13 01 40"))})})),
                "x509: invalid RDNSequence: invalid attribute value: invalid PrintableString"}));

}  // namespace
}  // namespace certlist
