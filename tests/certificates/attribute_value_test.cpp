/*
 * Checks how decodeAttributeValue turns the content of an ASN.1 string into text, by its
 * identifier octet. Each table row gives an identifier and content, and either the text expected
 * or the words of the refusal; one test body runs them all. The suites go type by type, since the
 * types differ in what they do with odd octets: some pass them on, some refuse the value, and
 * BMPString is converted to UTF-8.
 */
#include "certificates/attribute_value.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::hex;
using testing::Octets;
using testing::toHex;
using testing::view;

// One of text and failure is null in each row, and failure decides: when it is null the content
// must be accepted, and text is compared.
struct ValueRow {
  std::uint8_t identifier;
  const char* content;
  const char* text;     // hexadecimal of the text when accepted
  const char* failure;  // the inner text when refused
};

// GoogleTest finds this by the type of its argument and names the row with it. The identifier is
// made an int, since a stream writes a std::uint8_t as a character.
void PrintTo(const ValueRow& row, std::ostream* out) {
  *out << "identifier " << int{row.identifier} << " content " << row.content;
}

class AttributeValueTest : public ::testing::TestWithParam<ValueRow> {};

TEST_P(AttributeValueTest, DecodesOrRefuses) {
  const ValueRow& row = GetParam();
  const Octets content = hex(row.content);
  const auto value = decodeAttributeValue(row.identifier, view(content));
  if (row.failure == nullptr) {
    // An ASSERT leaves the test body when it fails, so the value is not read from a refusal below.
    // The message, with its call of failure(), is evaluated only in that case.
    ASSERT_TRUE(value.ok()) << "identifier " << int{row.identifier} << " content " << row.content
                            << ": " << value.failure().text;
    // Compared as hexadecimal, since the text may hold zero octets or octets that are not UTF-8.
    // toHex writes lowercase without spaces, and the text column is written the same way.
    EXPECT_EQ(toHex(view(Octets(value.value().begin(), value.value().end()))), row.text)
        << "identifier " << int{row.identifier} << " content " << row.content;
  } else {
    ASSERT_FALSE(value.ok()) << "identifier " << int{row.identifier} << " content " << row.content;
    EXPECT_EQ(value.failure().text, row.failure)
        << "identifier " << int{row.identifier} << " content " << row.content;
  }
}

// No octets at all is a valid, empty text for each of the five types read, BMPString included, as
// zero is an even length.
INSTANTIATE_TEST_SUITE_P(EmptyContent, AttributeValueTest,
                         ::testing::Values(ValueRow{0x0C, "", "", nullptr},
                                           ValueRow{0x13, "", "", nullptr},
                                           ValueRow{0x14, "", "", nullptr},
                                           ValueRow{0x16, "", "", nullptr},
                                           ValueRow{0x1E, "", "", nullptr}));

// Well-formed content comes out octet for octet, with nothing trimmed or normalized. One malformed
// sequence refuses the whole value; no U+FFFD is put in its place.
INSTANTIATE_TEST_SUITE_P(
    Utf8String, AttributeValueTest,
    ::testing::Values(ValueRow{0x0C, "61 C3 A9 00", "61c3a900", nullptr},  // NUL stays
                      ValueRow{0x0C, "EF BB BF", "efbbbf", nullptr},       // byte-order mark stays
                      ValueRow{0x0C, "EF BF BF", "efbfbf", nullptr},       // a noncharacter
                      ValueRow{0x0C, "F4 8F BF BF", "f48fbfbf", nullptr},  // U+10FFFF
                      ValueRow{0x0C, "ED 9F BF", "ed9fbf", nullptr},       // U+D7FF
                      ValueRow{0x0C, "C0 80", nullptr, "invalid UTF-8 string"},        // overlong
                      ValueRow{0x0C, "E0 9F BF", nullptr, "invalid UTF-8 string"},     // overlong
                      ValueRow{0x0C, "F0 8F BF BF", nullptr, "invalid UTF-8 string"},  // overlong
                      ValueRow{0x0C, "ED A0 80", nullptr, "invalid UTF-8 string"},     // surrogate
                      ValueRow{0x0C, "F4 90 80 80", nullptr,
                               "invalid UTF-8 string"},                          // above U+10FFFF
                      ValueRow{0x0C, "E2 82", nullptr, "invalid UTF-8 string"},  // truncated
                      ValueRow{0x0C, "80", nullptr, "invalid UTF-8 string"},  // stray continuation
                      ValueRow{0x0C, "E2 28 A1", nullptr, "invalid UTF-8 string"},
                      ValueRow{0x0C, "F5 80 80 80", nullptr, "invalid UTF-8 string"}));

// The first row holds letters, a digit and the punctuation of the PrintableString set. Asterisk
// and ampersand are outside that set and are accepted all the same. "41 40" shows that a good
// first character does not save the value.
INSTANTIATE_TEST_SUITE_P(
    PrintableString, AttributeValueTest,
    ::testing::Values(ValueRow{0x13, "41 7A 30 20 27 28 29 2B 2C 2D 2E 2F 3A 3D 3F",
                               "417a30202728292b2c2d2e2f3a3d3f", nullptr},
                      ValueRow{0x13, "2A 26", "2a26", nullptr},  // asterisk and ampersand
                      ValueRow{0x13, "41 40", nullptr, "invalid PrintableString"},
                      ValueRow{0x13, "5F", nullptr, "invalid PrintableString"},
                      ValueRow{0x13, "21", nullptr, "invalid PrintableString"},
                      ValueRow{0x13, "00", nullptr, "invalid PrintableString"},
                      ValueRow{0x13, "E9", nullptr, "invalid PrintableString"}));

// TeletexString octets pass through as they are, so E9 stays a single octet and an accepted text
// need not be UTF-8. IA5String ends at 7F.
INSTANTIATE_TEST_SUITE_P(TeletexAndIa5String, AttributeValueTest,
                         ::testing::Values(ValueRow{0x14, "E9", "e9", nullptr},
                                           ValueRow{0x14, "00 FF 1B", "00ff1b", nullptr},
                                           ValueRow{0x16, "40 00 7F", "40007f", nullptr},
                                           ValueRow{0x16, "41 80", nullptr, "invalid IA5String"}));

// Each two octets are one UTF-16 unit, high octet first. D83D DE00 joins to 10000 + (3D << 10) +
// 200 = 1F600 in hexadecimal, which is f09f9880 in UTF-8. Lone surrogates are replaced and not
// refused, but an odd number of octets refuses the value, even where the content is all zeros.
INSTANTIATE_TEST_SUITE_P(
    BmpString, AttributeValueTest,
    ::testing::Values(ValueRow{0x1E, "00 41 00 42", "4142", nullptr},
                      ValueRow{0x1E, "00 41 00 00", "41", nullptr},          // terminator dropped
                      ValueRow{0x1E, "00 41 00 00 00 00", "4100", nullptr},  // once only
                      ValueRow{0x1E, "00 00", "", nullptr},
                      ValueRow{0x1E, "00 E9", "c3a9", nullptr},
                      ValueRow{0x1E, "20 AC", "e282ac", nullptr},
                      ValueRow{0x1E, "D8 3D DE 00", "f09f9880", nullptr},  // a surrogate pair
                      ValueRow{0x1E, "D8 3D 00 41", "efbfbd41", nullptr},  // high surrogate, no low
                      ValueRow{0x1E, "DE 00", "efbfbd", nullptr},          // lone low surrogate
                      ValueRow{0x1E, "00 41 D8 3D", "41efbfbd",
                               nullptr},  // high surrogate at the end
                      ValueRow{0x1E, "D8 3D D8 3D DE 00", "efbfbdf09f9880", nullptr},
                      ValueRow{0x1E, "00 41 00", nullptr, "invalid BMPString"},
                      ValueRow{0x1E, "00 00 00", nullptr, "invalid BMPString"}));

// The identifier is matched as a whole octet and reported in decimal. 0x2C and 0x8C share their
// low five bits with UTF8String (0x0C), yet the constructed bit or the class bits make them other
// identifiers: 44 and 140. The rows without content show that being empty does not get an
// unsupported type accepted.
INSTANTIATE_TEST_SUITE_P(
    UnsupportedTypes, AttributeValueTest,
    ::testing::Values(ValueRow{0x2C, "41", nullptr, "unsupported string type: 44"},
                      ValueRow{0x33, "41", nullptr, "unsupported string type: 51"},
                      ValueRow{0x12, "31", nullptr, "unsupported string type: 18"},
                      ValueRow{0x1A, "41", nullptr, "unsupported string type: 26"},
                      ValueRow{0x1C, "00 00 00 41", nullptr, "unsupported string type: 28"},
                      ValueRow{0x30, "", nullptr, "unsupported string type: 48"},
                      ValueRow{0x8C, "41", nullptr, "unsupported string type: 140"},
                      ValueRow{0x00, "", nullptr, "unsupported string type: 0"}));

}  // namespace
}  // namespace certlist
