#include "names/escaping.h"

#include <gtest/gtest.h>

#include <string>

#include "basics/utf8.h"
#include "names/name_test_support.h"

namespace certlist {
namespace {

using namespace std::string_literals;
using name_testing::printable;

struct EscapeRow {
  std::string value;
  std::string expectedText;
};

// Every row through the path that reads the value as UTF-8, and a well-formed one also through
// the path that takes it as checked already: both write the same text.
void expectEscapes(const EscapeRow& row) {
  SCOPED_TRACE(printable(row.value));
  EXPECT_EQ(printable(escapeAttributeValue(row.value)), printable(row.expectedText));
  if (isWellFormedUtf8(row.value)) {
    std::string checked;
    appendEscapedAttributeValue(checked, row.value, TextForm::kUtf8);
    EXPECT_EQ(printable(checked), printable(row.expectedText));
  }
}

TEST(EscapingTest, SpecialCharactersGetABackslash) {
  const EscapeRow rows[] = {
      {"x,y", "x\\,y"},
      {"x+y", "x\\+y"},
      {"x;y", "x\\;y"},
      {"<x>", "\\<x\\>"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"a\\b", "a\\\\b"},
      {",+\"\\<>;", "\\,\\+\\\"\\\\\\<\\>\\;"},
      {",", "\\,"},
  };
  for (const EscapeRow& row : rows) expectEscapes(row);
}

TEST(EscapingTest, SpaceOnlyAtEitherEndAndNumberSignOnlyAtTheStart) {
  const EscapeRow rows[] = {
      {" x", "\\ x"},   {"x ", "x\\ "}, {" ", "\\ "},       {"  ", "\\ \\ "}, {"   ", "\\  \\ "},
      {"x y", "x y"},   {"#1", "\\#1"}, {"x#", "x#"},       {"#", "\\#"},     {"##", "\\##"},
      {"# ", "\\#\\ "}, {" #", "\\ #"}, {"a # b", "a # b"},
  };
  for (const EscapeRow& row : rows) expectEscapes(row);
}

TEST(EscapingTest, EverythingElsePassesUnchanged) {
  const EscapeRow rows[] = {
      {"", ""},
      {"Example CA", "Example CA"},
      {"x=y", "x=y"},
      {"a]b[", "a]b["},
      {"a\tb\nc\rd", "a\tb\nc\rd"},
      {"\0"s, "\0"s},
      {"a\0b"s, "a\0b"s},
      {"\x01\x1F\x7F", "\x01\x1F\x7F"},
      {"J\xC3\xBCrgen M\xC3\xBCller", "J\xC3\xBCrgen M\xC3\xBCller"},
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", "\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"'()*&!?%$@^_`{|}~/:.-", "'()*&!?%$@^_`{|}~/:.-"},
  };
  for (const EscapeRow& row : rows) expectEscapes(row);
}

TEST(EscapingTest, EachOctetThatBeginsNoWellFormedSequenceBecomesOneReplacementCharacter) {
  const EscapeRow rows[] = {
      {"caf\xE9", "caf\xEF\xBF\xBD"},
      {"\xE9", "\xEF\xBF\xBD"},
      {"\xE2\x82"
       "A",
       "\xEF\xBF\xBD\xEF\xBF\xBD"
       "A"},                                     // cut short: two octets, two U+FFFD
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\x80\xC3\xA9", "\xEF\xBF\xBD\xC3\xA9"},  // reading resumes at the next octet
      {"\xC3\xA9\xA9", "\xC3\xA9\xEF\xBF\xBD"},
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},  // a genuine U+FFFD stays as it is
  };
  for (const EscapeRow& row : rows) expectEscapes(row);
}

TEST(EscapingTest, PositionsCountInOctetsOfTheValue) {
  const EscapeRow rows[] = {
      {"\xE9#", "\xEF\xBF\xBD#"},    // the number sign is not first
      {"\xE9 ", "\xEF\xBF\xBD\\ "},  // the space is last
      {" \xE9", "\\ \xEF\xBF\xBD"}, {"\xC3\xA9 ", "\xC3\xA9\\ "}, {"\xE9,", "\xEF\xBF\xBD\\,"},
  };
  for (const EscapeRow& row : rows) expectEscapes(row);
}

TEST(EscapingTest, AppendsAfterExistingText) {
  std::string text = "CN=";
  appendEscapedAttributeValue(text, "#a,b ");
  EXPECT_EQ(text, "CN=\\#a\\,b\\ ");
}

}  // namespace
}  // namespace certlist
