/*
 * Checks the form for attribute types without a label: the dotted type, "=#", then the value as a
 * DER string in hexadecimal. The value's characters alone pick the tag, 13 for PrintableString and
 * 0c for UTF8String, followed by the length and the octets. Text that is not well-formed UTF-8 is
 * refused and nothing is written. The tables go through a function that returns the text and, for
 * kTitle, also through one that appends to a string and takes the type as content octets.
 */
#include "names/unlabelled_form.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "basics/utf8.h"
#include "names/name_test_support.h"

namespace certlist {
namespace {

using namespace std::string_literals;
using name_testing::printable;

const ObjectIdentifier kTitle{{2, 5, 4, 12}};

// Builds the long values and their hexadecimal, where one character of the value stands as two
// digits.
std::string repeated(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t index = 0; index < count; ++index) text += piece;
  return text;
}

struct UnlabelledRow {
  std::string value;
  std::optional<std::string> expectedText;  // nothing for a refusal
};

// The content octets of 2.5.4.12, kTitle's.
const std::vector<std::uint8_t> kTitleContent = {0x55, 0x04, 0x0C};

// Each row through the arcs of the type and through its content octets: a value that may be
// any octets, and a well-formed one also as one checked already. All give the same text.
void expectUnlabelledForm(const ObjectIdentifier& type, const UnlabelledRow& row) {
  SCOPED_TRACE(printable(row.value));
  EXPECT_EQ(unlabelledAttributeText(type, row.value), row.expectedText);
  // The content octets at hand belong to kTitle, so another type can be checked through its arcs
  // only.
  if (type != kTitle) return;
  std::vector<TextForm> forms = {TextForm::kAnyOctets};
  // kUtf8 says that the value has been checked already, so it may be passed only for well-formed
  // text; a row that expects a refusal runs with kAnyOctets alone.
  if (isWellFormedUtf8(row.value)) forms.push_back(TextForm::kUtf8);
  for (const TextForm form : forms) {
    std::string text;
    const bool written =
        appendUnlabelledAttributeTextOfContent(text, kTitleContent, row.value, form);
    EXPECT_EQ(written, row.expectedText.has_value());
    // After a refusal the string must still be empty, with no dotted type left behind in it.
    EXPECT_EQ(text, row.expectedText.value_or(""));
  }
}

TEST(UnlabelledFormTest, WorkedExamples) {
  // "R&D" is three octets, 52 26 44, and & is not a PrintableString character, which gives 0c 03
  // 522644. A length of 200 is c8 and needs the prefix 81; 300 is 012c and needs 82.
  const UnlabelledRow rows[] = {
      {"Manager", "2.5.4.12=#13074d616e61676572"},
      {"", "2.5.4.12=#1300"},
      {"R&D", "2.5.4.12=#0c03522644"},
      {"a*b", "2.5.4.12=#0c03612a62"},
      {"\xC3\xA9", "2.5.4.12=#0c02c3a9"},
      {std::string(200, 'a'), "2.5.4.12=#1381c8" + repeated("61", 200)},
      {std::string(300, 'a'), "2.5.4.12=#1382012c" + repeated("61", 300)},
      {"\xE9", std::nullopt},
  };
  for (const UnlabelledRow& row : rows) expectUnlabelledForm(kTitle, row);
}

TEST(UnlabelledFormTest, LengthOctetsTakeTheFewestOctets) {
  // The rows sit on both sides of each step. Up to 127 the length is a single octet, 7f. From 128
  // a prefix tells how many length octets follow: 81 80 for 128, 81 ff for 255, 82 0100 for 256,
  // 83 010000 for 65536.
  const UnlabelledRow rows[] = {
      {std::string(1, 'a'), "2.5.4.12=#130161"},
      {std::string(127, 'a'), "2.5.4.12=#137f" + repeated("61", 127)},
      {std::string(128, 'a'), "2.5.4.12=#138180" + repeated("61", 128)},
      {std::string(255, 'a'), "2.5.4.12=#1381ff" + repeated("61", 255)},
      {std::string(256, 'a'), "2.5.4.12=#13820100" + repeated("61", 256)},
      {std::string(65535, 'a'), "2.5.4.12=#1382ffff" + repeated("61", 65535)},
      {std::string(65536, 'a'), "2.5.4.12=#1383010000" + repeated("61", 65536)},
      {std::string(128, '*'), "2.5.4.12=#0c8180" + repeated("2a", 128)},
  };
  for (const UnlabelledRow& row : rows) {
    // Traces the size in place of the value, which would fill the report with up to 65536 letters.
    SCOPED_TRACE("a value of " + std::to_string(row.value.size()) + " octets");
    EXPECT_EQ(unlabelledAttributeText(kTitle, row.value), row.expectedText);
  }
}

TEST(UnlabelledFormTest, PrintableStringOnlyForTheX680Repertoire) {
  // Space and apostrophe belong to the set, while characters such as *, & and @ do not and turn
  // the whole value into a UTF8String.
  const std::string repertoire =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 '()+,-./:=?";
  // Goes through the whole ASCII range, including NUL and the other control characters, one
  // character per value.
  for (int code = 0; code < 0x80; ++code) {
    const char character = static_cast<char>(code);
    const std::string value(1, character);
    SCOPED_TRACE(printable(value));
    const bool inRepertoire = repertoire.find(character) != std::string::npos;
    const std::optional<std::string> text = unlabelledAttributeText(kTitle, value);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->substr(0, 12), inRepertoire ? "2.5.4.12=#13" : "2.5.4.12=#0c");
  }
}

TEST(UnlabelledFormTest, IdentifierDependsOnTheTextAlone) {
  // A single character outside the PrintableString set decides for the whole value. The NUL rows
  // need the s suffix, or the value would end before the NUL; it counts in the length, so "a",
  // NUL, "b" gives 03.
  const UnlabelledRow rows[] = {
      {"AB", "2.5.4.12=#13024142"},           // also when it stood as a BMPString
      {"x,y+z", "2.5.4.12=#1305782c792b7a"},  // no escaping inside the hexadecimal
      {"a@b.example", "2.5.4.12=#0c0b6140622e6578616d706c65"},
      {"a\0b"s, "2.5.4.12=#0c03610062"},
      {"\0"s, "2.5.4.12=#0c0100"},
      {"tab\there", "2.5.4.12=#0c087461620968657265"},
      {"line\n", "2.5.4.12=#0c056c696e650a"},
      {"\x7F", "2.5.4.12=#0c017f"},
      {"caf\xC3\xA9", "2.5.4.12=#0c05636166c3a9"},
      {"\xE2\x82\xAC", "2.5.4.12=#0c03e282ac"},
      {"\xF0\x9F\x98\x80", "2.5.4.12=#0c04f09f9880"},
      {"\xEF\xBF\xBD", "2.5.4.12=#0c03efbfbd"},
  };
  for (const UnlabelledRow& row : rows) expectUnlabelledForm(kTitle, row);
}

TEST(UnlabelledFormTest, RefusesTextThatIsNotWellFormedUtf8) {
  // The bad octet stands at different places, because a check that stopped at the first character
  // outside the PrintableString set, or after one good sequence, would accept some of these.
  const UnlabelledRow rows[] = {
      {"\xE9", std::nullopt},
      {"caf\xE9", std::nullopt},           // printable octets before the bad one
      {"*\xE9", std::nullopt},             // outside the set, then a bad octet
      {"\xC3\xA9\xE9", std::nullopt},      // a good sequence, then a bad octet
      {"\xC3\xA9\x80", std::nullopt},      // a stray continuation octet
      {"\xC0\x80", std::nullopt},          // overlong
      {"\xED\xA0\x80", std::nullopt},      // surrogate
      {"\xF4\x90\x80\x80", std::nullopt},  // above U+10FFFF
      {"ab\xE2\x82", std::nullopt},        // cut short
  };
  for (const UnlabelledRow& row : rows) expectUnlabelledForm(kTitle, row);
}

TEST(UnlabelledFormTest, WritesAnyTypeInDottedForm) {
  // These types have arcs above 127, which take several octets when encoded but are written here
  // as plain decimal numbers.
  EXPECT_EQ(unlabelledAttributeText(ObjectIdentifier{{1, 2, 840, 113549, 1, 9, 1}}, "a@b"),
            "1.2.840.113549.1.9.1=#0c03614062");
  EXPECT_EQ(unlabelledAttributeText(ObjectIdentifier{{0, 9, 2342, 19200300, 100, 1, 25}}, "com"),
            "0.9.2342.19200300.100.1.25=#1303636f6d");
}

TEST(UnlabelledFormTest, RefusalLeavesTheTextAlone) {
  // Text already in the string must survive a refusal, and the next append must follow it
  // directly, with no piece of the refused attribute in between.
  std::string text = "before";
  EXPECT_FALSE(appendUnlabelledAttributeText(text, kTitle, "\xE9"));
  EXPECT_EQ(text, "before");
  EXPECT_TRUE(appendUnlabelledAttributeText(text, kTitle, "k"));
  EXPECT_EQ(text, "before2.5.4.12=#13016b");
}

}  // namespace
}  // namespace certlist
