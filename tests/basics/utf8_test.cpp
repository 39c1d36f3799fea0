#include "basics/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "names/name_test_support.h"

namespace certlist {
namespace {

using namespace std::string_literals;
using name_testing::printable;

struct SequenceRow {
  std::string text;
  std::size_t offset;
  std::size_t expectedLength;
};

TEST(Utf8Test, WellFormedSequenceLengthFollowsRfc3629) {
  const SequenceRow rows[] = {
      {"A", 0, 1},
      {"\0"s, 0, 1},
      {"\x7F", 0, 1},
      {"", 0, 0},      // nothing begins past the end
      {"ab", 2, 0},    // likewise
      {"\x80", 0, 0},  // stray continuation octet
      {"\xBF", 0, 0},
      {"\xC0\x80", 0, 0},  // overlong U+0000
      {"\xC1\xBF", 0, 0},  // overlong U+007F
      {"\xC2\x80", 0, 2},  // U+0080
      {"\xDF\xBF", 0, 2},  // U+07FF
      {"\xC2", 0, 0},      // cut short at the end
      {"\xC2"
       "A",
       0, 0},  // cut short by an ASCII character
      {"\xC3\xC3", 0, 0},
      {"\xE0\x9F\xBF", 0, 0},  // overlong U+07FF
      {"\xE0\xA0\x80", 0, 3},  // U+0800
      {"\xE1\x80\x80", 0, 3},
      {"\xED\x9F\xBF", 0, 3},  // U+D7FF
      {"\xED\xA0\x80", 0, 0},  // U+D800, a surrogate
      {"\xED\xBF\xBF", 0, 0},  // U+DFFF, a surrogate
      {"\xEE\x80\x80", 0, 3},  // U+E000
      {"\xEF\xBF\xBF", 0, 3},  // U+FFFF
      {"\xE1\x80", 0, 0},      // cut short at the end
      {"\xE1\x80"
       "A",
       0, 0},                      // cut short by an ASCII character
      {"\xF0\x8F\xBF\xBF", 0, 0},  // overlong U+FFFF
      {"\xF0\x90\x80\x80", 0, 4},  // U+10000
      {"\xF3\xBF\xBF\xBF", 0, 4},
      {"\xF4\x8F\xBF\xBF", 0, 4},  // U+10FFFF
      {"\xF4\x90\x80\x80", 0, 0},  // U+110000
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xF8\x88\x80\x80\x80", 0, 0},
      {"\xFF", 0, 0},
      {"\xF1\x80\x80", 0, 0},  // cut short at the end
      {"a\xC3\xA9", 1, 2},     // a sequence that begins inside the text
      {"\xC3\xA9", 1, 0},      // inside a sequence, not at its start
  };
  for (const SequenceRow& row : rows) {
    SCOPED_TRACE(printable(row.text) + " at offset " + std::to_string(row.offset));
    EXPECT_EQ(wellFormedSequenceLength(row.text, row.offset), row.expectedLength);
  }
}

struct TextRow {
  std::string text;
  bool expectedWellFormed;
};

TEST(Utf8Test, IsWellFormedUtf8JudgesTheWholeText) {
  const TextRow rows[] = {
      {"", true},
      {"plain ASCII", true},
      {"a\0b"s, true},
      {"caf\xC3\xA9", true},
      {"\xE2\x82\xAC"
       "5 \xF0\x9F\x98\x80",
       true},
      {"caf\xE9", false},                   // a Latin-1 octet
      {"\xC3\xA9\x80", false},              // a stray continuation octet after a good sequence
      {"ok\xE2\x82", false},                // cut short at the end
      {"\xED\xA0\x80\xED\xB0\x80", false},  // an encoded surrogate pair
      // ASCII is passed over eight octets at a time: faults and sequences on either side of
      // each step.
      {"12345678", true},
      {"1234567812345678", true},
      {"1234567\xE9", false},
      {"12345678\xE9", false},
      {"123456781234567\xE9", false},
      {"1234567\xC3\xA9"
       "1234567",
       true},
      {"1234567812345678\xF0\x9F\x98", false},
  };
  for (const TextRow& row : rows) {
    SCOPED_TRACE(printable(row.text));
    EXPECT_EQ(isWellFormedUtf8(row.text), row.expectedWellFormed);
  }
}

}  // namespace
}  // namespace certlist
