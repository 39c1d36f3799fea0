#include "der/element_header.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>

#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::hex;
using testing::Octets;
using testing::view;

struct HeaderRow {
  const char* input;
  HeaderRead read;
  std::size_t headerSize;  // when complete
  std::uint64_t contentLength;
};

void PrintTo(const HeaderRow& row, std::ostream* out) {
  *out << "input " << row.input;
}

class ElementHeaderTest : public ::testing::TestWithParam<HeaderRow> {};

TEST_P(ElementHeaderTest, ReadsNeedsMoreOrRefuses) {
  const HeaderRow& row = GetParam();
  const Octets input = hex(row.input);
  ElementHeader header;
  ASSERT_EQ(readElementHeader(view(input), header), row.read) << "input " << row.input;
  if (row.read == HeaderRead::kComplete) {
    EXPECT_EQ(header.identifier, input[0]);
    EXPECT_EQ(header.headerSize, row.headerSize);
    EXPECT_EQ(header.contentLength, row.contentLength);
    EXPECT_EQ(header.elementSize(), row.headerSize + row.contentLength);
  }
}

constexpr auto kComplete = HeaderRead::kComplete;
constexpr auto kNeedMore = HeaderRead::kNeedMore;
constexpr auto kRefused = HeaderRead::kRefused;

INSTANTIATE_TEST_SUITE_P(
    Rules, ElementHeaderTest,
    ::testing::Values(
        // The identifier and the first length octet: fewer is not yet a header.
        HeaderRow{"", kNeedMore, 0, 0}, HeaderRow{"30", kNeedMore, 0, 0},
        HeaderRow{"30 00", kComplete, 2, 0}, HeaderRow{"02 01", kComplete, 2, 1},
        // The high-tag-number form is refused; tag 30 is the largest of one octet.
        HeaderRow{"3F 00", kRefused, 0, 0}, HeaderRow{"1F 00", kRefused, 0, 0},
        HeaderRow{"FF 00", kRefused, 0, 0}, HeaderRow{"1E 00", kComplete, 2, 0},
        // Short form up to 127; the content itself is not looked at.
        HeaderRow{"30 7F", kComplete, 2, 127},
        // Indefinite length, and more than four length octets.
        HeaderRow{"30 80", kRefused, 0, 0}, HeaderRow{"30 85 01 00 00 00 00", kRefused, 0, 0},
        HeaderRow{"30 FF", kRefused, 0, 0},
        // The long form where the short form was due, and a leading zero octet.
        HeaderRow{"30 81 7F", kRefused, 0, 0}, HeaderRow{"30 81 80", kComplete, 3, 128},
        HeaderRow{"30 82 00 FF", kRefused, 0, 0}, HeaderRow{"30 82 01 00", kComplete, 4, 256},
        HeaderRow{"30 84 00 FF FF FF", kRefused, 0, 0},
        // Length octets cut short need more, whatever those there hold.
        HeaderRow{"30 81", kNeedMore, 0, 0}, HeaderRow{"30 84 01 00 00", kNeedMore, 0, 0},
        HeaderRow{"30 84 00", kNeedMore, 0, 0}, HeaderRow{"30 82 00", kNeedMore, 0, 0},
        // The whole element at most 2^32 - 1 octets: the header counts.
        HeaderRow{"30 84 FF FF FF F9", kComplete, 6, 0xFFFFFFF9},
        HeaderRow{"30 84 FF FF FF FA", kRefused, 0, 0},
        HeaderRow{"30 84 FF FF FF FF", kRefused, 0, 0},
        // Octets after the header change nothing.
        HeaderRow{"30 03 02 01 00 FF FF", kComplete, 2, 3}));

// The high-tag-number form: tag number bits all one, whatever the class and constructed bits
// say; tag 30 is the largest of one octet.
TEST(HighTagNumberTest, TagNumberBitsAllOne) {
  const std::pair<std::uint8_t, bool> rows[] = {
      {0x1F, true},  {0x3F, true},  {0x9F, true},  {0xFF, true},
      {0x1E, false}, {0x3E, false}, {0x00, false}, {0x30, false},
  };
  for (const auto& [identifier, high] : rows) {
    EXPECT_EQ(beginsHighTagNumber(identifier), high) << "identifier " << int{identifier};
  }
}

// Writing a length: the fewest octets on each side of every form boundary, and what
// readElementHeader reads back from it.
TEST(DerLengthOctetsTest, WritesTheFewestOctetsAndReadsBack) {
  struct LengthRow {
    std::uint32_t contentLength;
    const char* lengthOctets;
  };
  const LengthRow rows[] = {
      {0, "00"},
      {0x7F, "7F"},
      {0x80, "81 80"},
      {0xFF, "81 FF"},
      {0x100, "82 01 00"},
      {0xFFFF, "82 FF FF"},
      {0x10000, "83 01 00 00"},
      {0xFFFFFF, "83 FF FF FF"},
      {0x1000000, "84 01 00 00 00"},
      {0xFFFFFFF9, "84 FF FF FF F9"},
  };
  for (const LengthRow& row : rows) {
    const LengthOctets length = derLengthOctets(row.contentLength);
    EXPECT_EQ(Octets(length.view().begin(), length.view().end()), hex(row.lengthOctets))
        << "length " << row.contentLength;
    Octets header = {0x04};
    header.insert(header.end(), length.view().begin(), length.view().end());
    ElementHeader read;
    ASSERT_EQ(readElementHeader(view(header), read), HeaderRead::kComplete)
        << "length " << row.contentLength;
    EXPECT_EQ(read.contentLength, row.contentLength);
    EXPECT_EQ(read.headerSize, 1 + length.size);
  }
}

}  // namespace
}  // namespace certlist
