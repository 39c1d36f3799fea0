#include "basics/octet_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/shards_in_memory.h"

namespace certlist {
namespace {

using testing::PieceSource;

// The octets of a text, as a source hands them out.
std::vector<std::uint8_t> octetsOf(std::string_view text) {
  return {text.begin(), text.end()};
}

// Keeps what is appended, each piece apart; fails the append numbered failAt (from 0), if set.
class PiecesSink final : public OctetSink {
 public:
  explicit PiecesSink(int failAt = -1) : failAt_(failAt) {}
  Check append(Bytes octets) override {
    if (appends_++ == failAt_) return Failure("write out: No space left on device");
    pieces.emplace_back(asText(octets));
    return {};
  }
  std::string joined() const {
    std::string all;
    for (const auto& piece : pieces) all += piece;
    return all;
  }
  std::vector<std::string> pieces;

 private:
  int failAt_;
  int appends_ = 0;
};

TEST(OctetWindowTest, FillsTakesAndCountsOffsets) {
  const auto input = octetsOf("abcdefghij");
  PieceSource source(Bytes(input), 3);
  std::vector<std::uint8_t> buffer(4);
  OctetWindow window(source, buffer);
  EXPECT_EQ(window.capacity(), 4u);
  // One read gives three octets; the fill asks again for the fourth.
  ASSERT_TRUE(window.fill(4).ok());
  EXPECT_EQ(asText(window.front()), "abcd");
  window.take(3);
  EXPECT_EQ(window.offset(), 3u);
  EXPECT_EQ(asText(window.front()), "d");
  // A fill moves the front to the start of the buffer and reads after it; more than the
  // buffer is never asked for.
  ASSERT_TRUE(window.fill(100).ok());
  EXPECT_EQ(asText(window.front()), "defg");
  window.take(4);
  ASSERT_TRUE(window.fill(1).ok());
  EXPECT_EQ(asText(window.front()), "hij");
  EXPECT_FALSE(window.ended());
  window.take(3);
  ASSERT_TRUE(window.fill(1).ok());
  EXPECT_TRUE(window.front().empty());
  EXPECT_TRUE(window.ended());
  EXPECT_EQ(window.offset(), 10u);
}

TEST(OctetWindowTest, FailsWithTheSourcesFailure) {
  const auto input = octetsOf("abcdefghij");
  PieceSource source(Bytes(input), 3, 1);
  std::vector<std::uint8_t> buffer(8);
  OctetWindow window(source, buffer);
  const Check filled = window.fill(8);
  ASSERT_FALSE(filled.ok());
  EXPECT_EQ(filled.failure().text, "read bundle: Input/output error");
}

TEST(MemorySourceTest, HandsOutItsOctetsThenTheEnd) {
  const auto input = octetsOf("abcde");
  MemorySource source{Bytes(input)};
  std::vector<std::uint8_t> into(3);
  for (const std::string expected : {"abc", "de", ""}) {
    auto got = source.read(into);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(asText(Bytes(into).first(got.value())), expected);
  }
}

struct PassRow {
  std::string label;
  std::uint64_t size;
  Passed passed;
  std::vector<std::string> pieces;  // as the sink got them
  std::uint64_t offsetAfter;
};

void PrintTo(const PassRow& row, std::ostream* out) {
  *out << row.label;
}

class PassOctetsTest : public ::testing::TestWithParam<PassRow> {};

// "0123456789" in reads of four octets through a window of four, two octets taken first.
TEST_P(PassOctetsTest, HandsOnThePiecesTheWindowHolds) {
  const PassRow& row = GetParam();
  const auto input = octetsOf("0123456789");
  for (const bool pass : {true, false}) {
    SCOPED_TRACE(pass ? "passed" : "skipped");
    PieceSource source(Bytes(input), 4);
    std::vector<std::uint8_t> buffer(4);
    OctetWindow window(source, buffer);
    ASSERT_TRUE(window.fill(4).ok());
    window.take(2);
    PiecesSink sink;
    auto moved = pass ? passOctets(window, row.size, sink) : skipOctets(window, row.size);
    ASSERT_TRUE(moved.ok()) << moved.failure().text;
    EXPECT_EQ(moved.value(), row.passed);
    EXPECT_EQ(sink.pieces, pass ? row.pieces : std::vector<std::string>{});
    EXPECT_EQ(window.offset(), row.offsetAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PassOctetsTest,
    ::testing::Values(
        // Nothing, within the front, the front exactly, across refills.
        PassRow{"none", 0, Passed::kAll, {}, 2}, PassRow{"one", 1, Passed::kAll, {"2"}, 3},
        PassRow{"the front", 2, Passed::kAll, {"23"}, 4},
        PassRow{"across refills", 7, Passed::kAll, {"23", "4567", "8"}, 9},
        // To the end exactly, and one octet beyond it: all handed on, then cut short.
        PassRow{"to the end", 8, Passed::kAll, {"23", "4567", "89"}, 10},
        PassRow{"one beyond", 9, Passed::kCutShort, {"23", "4567", "89"}, 10}));

TEST(OctetWindowTest, PassOctetsFailsWithTheSinksFailure) {
  const auto input = octetsOf("0123456789");
  PieceSource source(Bytes(input), 4);
  std::vector<std::uint8_t> buffer(4);
  OctetWindow window(source, buffer);
  PiecesSink sink(1);
  auto passed = passOctets(window, 10, sink);
  ASSERT_FALSE(passed.ok());
  EXPECT_EQ(passed.failure().text, "write out: No space left on device");
  EXPECT_EQ(sink.joined(), "0123");
}

}  // namespace
}  // namespace certlist
