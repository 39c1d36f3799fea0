/*
 * Runs a table of octet strings through readBerElementHeader and checks whether each header is
 * complete, needs more octets or is refused. The header's fields are compared only for complete
 * rows, where isEndOfContents is also asked about the header just read.
 */
#include "der/ber_element_header.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::hex;
using testing::Octets;
using testing::view;

struct BerHeaderRow {
  // Hexadecimal octets; the content may be absent, since only the header is judged: "30 81 80"
  // announces 128 octets, holds none and is still complete.
  const char* input;
  HeaderRead read;
  bool indefinite;  // when complete
  // Identifier and length octets together, so 3 for "30 81 80".
  std::size_t headerSize;
  // Expected to be 0 when the length is indefinite.
  std::uint64_t contentLength;
  bool endOfContents;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BerHeaderRow.
void PrintTo(const BerHeaderRow& row, std::ostream* out) {
  *out << "input " << row.input;
}

class BerElementHeaderTest : public ::testing::TestWithParam<BerHeaderRow> {};

TEST_P(BerElementHeaderTest, ReadsIndefiniteLengthsOfConstructedElements) {
  const BerHeaderRow& row = GetParam();
  const Octets input = hex(row.input);
  BerElementHeader header;
  ASSERT_EQ(readBerElementHeader(view(input), header), row.read) << "input " << row.input;
  // Rows that are refused or need more carry only filler in the remaining fields.
  if (row.read != HeaderRead::kComplete) return;
  EXPECT_EQ(header.header.identifier, input[0]);
  EXPECT_EQ(header.indefinite, row.indefinite);
  EXPECT_EQ(header.header.headerSize, row.headerSize);
  EXPECT_EQ(header.header.contentLength, row.contentLength);
  EXPECT_EQ(isEndOfContents(header), row.endOfContents);
}

constexpr auto kComplete = HeaderRead::kComplete;
constexpr auto kNeedMore = HeaderRead::kNeedMore;
constexpr auto kRefused = HeaderRead::kRefused;

// 82 announces two length octets, so "30 82 01" needs more, while "30 81 7F" is refused because
// 127 fits the short form.
INSTANTIATE_TEST_SUITE_P(
    Rules, BerElementHeaderTest,
    ::testing::Values(
        // Constructed identifiers take the indefinite form: SEQUENCE, SET, [0] and [1].
        BerHeaderRow{"30 80", kComplete, true, 2, 0, false},
        BerHeaderRow{"31 80 00 00", kComplete, true, 2, 0, false},
        BerHeaderRow{"A0 80", kComplete, true, 2, 0, false},
        BerHeaderRow{"A1 80 30 03", kComplete, true, 2, 0, false},
        // Primitive ones never do (X.690 8.1.3.2), nor the high-tag-number form.
        BerHeaderRow{"04 80", kRefused, false, 0, 0, false},
        BerHeaderRow{"80 80", kRefused, false, 0, 0, false},
        BerHeaderRow{"3F 80", kRefused, false, 0, 0, false},
        // Definite lengths keep the element rules: the fewest octets, at most four.
        BerHeaderRow{"30 81 7F", kRefused, false, 0, 0, false},
        BerHeaderRow{"30 81 80", kComplete, false, 3, 128, false},
        BerHeaderRow{"A0 85 00 00 00 00 01", kRefused, false, 0, 0, false},
        BerHeaderRow{"30 82 01", kNeedMore, false, 0, 0, false},
        BerHeaderRow{"30", kNeedMore, false, 0, 0, false},
        // The end-of-contents octets, and elements that only resemble them.
        BerHeaderRow{"00 00", kComplete, false, 2, 0, true},
        BerHeaderRow{"00 01 00", kComplete, false, 2, 1, false},
        BerHeaderRow{"05 00", kComplete, false, 2, 0, false},
        BerHeaderRow{"20 80", kComplete, true, 2, 0, false}));

}  // namespace
}  // namespace certlist
