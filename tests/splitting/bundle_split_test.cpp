#include "splitting/bundle_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/der_builder.h"
#include "support/shards_in_memory.h"

namespace certlist {
namespace {

using testing::cat;
using testing::der;
using testing::hex;
using testing::Octets;
using testing::PieceSource;
using testing::ShardsInMemory;
using testing::toHex;
using testing::view;

// The split looks at outer elements only: a SEQUENCE of any content stands for a certificate.
Octets certificateOf(std::size_t contentLength) {
  return der(0x30, Octets(contentLength, 0x5A));
}

const Octets kThree = hex("30 01 AA");        // 3 octets
const Octets kLong = certificateOf(200);      // 203 octets, length 81 C8
const Octets kLonger = certificateOf(70000);  // 70,005 octets, length 83 01 11 70
const Octets kEmptySequence = hex("30 00");   // 2 octets

struct CutRow {
  std::string label;
  Octets input;
  std::uint64_t shardSize;
  std::vector<std::size_t> shardSizes;
};

void PrintTo(const CutRow& row, std::ostream* out) {
  *out << row.label;
}

// Every row is split with the bundle coming in pieces of many sizes and through buffers from
// the smallest up, so a header that straddles two reads or two buffer fills is cut the same.
class CutPointsTest : public ::testing::TestWithParam<CutRow> {};

TEST_P(CutPointsTest, CutsAtCertificateEnds) {
  const CutRow& row = GetParam();
  for (const std::size_t piece : {1u, 2u, 3u, 5u, 7u, 4096u, 1u << 20}) {
    for (const std::size_t bufferSize :
         {kSmallestSplitBuffer, std::size_t{7}, std::size_t{13}, std::size_t{1} << 20}) {
      SCOPED_TRACE(row.label + ", pieces of " + std::to_string(piece) + ", buffer of " +
                   std::to_string(bufferSize) + ", input " + toHex(view(row.input)).substr(0, 64));
      PieceSource source(view(row.input), piece);
      ShardsInMemory sink(bufferSize);
      std::vector<std::uint8_t> buffer(bufferSize);
      auto totals = splitBundle(source, row.shardSize, buffer, sink);
      ASSERT_TRUE(totals.ok()) << totals.failure().text;
      EXPECT_EQ(sink.misuse, "");
      EXPECT_EQ(totals.value(), (SplitTotals{row.shardSizes.size(), row.input.size()}));
      std::vector<std::size_t> sizes;
      Octets joined;
      for (const auto& shard : sink.shards) {
        sizes.push_back(shard.size());
        joined.insert(joined.end(), shard.begin(), shard.end());
      }
      EXPECT_EQ(sizes, row.shardSizes);
      EXPECT_EQ(joined, row.input);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bundles, CutPointsTest,
    ::testing::Values(
        // Nothing to split: no shard at all.
        CutRow{"empty bundle", {}, 1, {}},
        // Size 1: every certificate a shard of its own, in the short and every long form.
        CutRow{"one certificate", kEmptySequence, 1, {2}},
        CutRow{"short and long forms",
               cat({kThree, kLong, kLonger, kEmptySequence}),
               1,
               {3, 203, 70005, 2}},
        // Filling: as many certificates as fit, a shard that is filled exactly, one octet over.
        CutRow{"fill 6", cat({kThree, kThree, kThree, kThree, kThree}), 6, {6, 6, 3}},
        CutRow{"fill 8", cat({kThree, kThree, kThree, kThree, kThree}), 8, {6, 6, 3}},
        CutRow{"fill 9", cat({kThree, kThree, kThree, kThree, kThree}), 9, {9, 6}},
        CutRow{"all in one", cat({kThree, kLong, kThree}), std::uint64_t{256} << 20, {209}},
        // A certificate larger than the size has a shard of its own, wherever it stands.
        CutRow{"oversized between", cat({kThree, kLong, kThree}), 100, {3, 203, 3}},
        CutRow{"oversized first", cat({kLong, kThree, kThree}), 100, {203, 6}},
        CutRow{"oversized last", cat({kThree, kThree, kLonger}), 100, {6, 70005}},
        // Where no certificate can begin, a last shard begins and runs to the end, whatever
        // follows (even certificates).
        CutRow{"SET after", cat({kThree, kThree, hex("31 00"), kThree}), 100, {6, 5}},
        CutRow{"SET first", cat({hex("31 00"), kThree}), 100, {5}},
        CutRow{"primitive SEQUENCE", cat({kThree, hex("10 01 AA")}), 100, {3, 3}},
        CutRow{"high tag number", cat({kThree, hex("3F 01 AA")}), 100, {3, 3}},
        CutRow{"indefinite length", cat({kThree, hex("30 80 00 00")}), 100, {3, 4}},
        CutRow{"long form due short", cat({kThree, hex("30 81 01 AA")}), 100, {3, 4}},
        CutRow{"length with leading zero",
               cat({kThree, hex("30 82 00 81"), Octets(129)}),
               1000,
               {3, 133}},
        CutRow{"five length octets", cat({kThree, hex("30 85 00 00 00 00 01 AA")}), 100, {3, 8}},
        CutRow{"element over 2^32 - 1", cat({kThree, hex("30 84 FF FF FF FA 00")}), 100, {3, 7}},
        CutRow{"trailing line feed", cat({kThree, kThree, hex("0A")}), 100, {6, 1}},
        CutRow{"trailing zero octets", cat({kThree, hex("00 00")}), 1, {3, 2}},
        // A header cut short by the end of the bundle, at each of its octets.
        CutRow{"identifier only", cat({kThree, hex("30")}), 100, {3, 1}},
        CutRow{"long form, no length octets", cat({kThree, hex("30 82")}), 100, {3, 2}},
        CutRow{"long form, length cut short", cat({kThree, hex("30 84 01 00 00")}), 100, {3, 5}},
        // A certificate whose content runs past the end is passed to the end like any other:
        // it fills shards as its length says.
        CutRow{"content cut short", cat({kThree, hex("30 05 01 02")}), 100, {7}},
        CutRow{"content cut short, own shard", cat({kThree, hex("30 05 01 02")}), 1, {3, 4}},
        CutRow{
            "largest element cut short", cat({kThree, hex("30 84 FF FF FF F9 01")}), 100, {3, 7}}));

// Each shard's certificates, as its finish gives them: where a failure in a shard stands in the
// whole bundle is counted from them.
TEST(SplitBundleTest, CountsTheCertificatesOfEachShard) {
  struct Row {
    std::string label;
    Octets input;
    std::uint64_t shardSize;
    std::vector<std::uint64_t> certificates;
  };
  const std::vector<Row> rows = {
      {"fill 6", cat({kThree, kThree, kThree, kThree, kThree}), 6, {2, 2, 1}},
      {"oversized between", cat({kThree, kLong, kThree}), 100, {1, 1, 1}},
      // A rest where no certificate begins counts as one, whatever it holds.
      {"SET after", cat({kThree, kThree, hex("31 00"), kThree}), 100, {2, 1}},
      {"content cut short", cat({kThree, hex("30 05 01 02")}), 100, {2}},
  };
  for (const Row& row : rows) {
    PieceSource source(view(row.input), 2);
    ShardsInMemory sink;
    std::vector<std::uint8_t> buffer(kSmallestSplitBuffer);
    auto totals = splitBundle(source, row.shardSize, buffer, sink);
    ASSERT_TRUE(totals.ok()) << row.label;
    EXPECT_EQ(sink.certificates, row.certificates) << row.label;
  }
}

TEST(SplitBundleTest, ReportsTheFirstFailedRead) {
  const Octets bundle = cat({kLong, kLong, kLong});
  for (const std::size_t failingRead : {0u, 1u, 5u}) {
    PieceSource source(view(bundle), 64, failingRead);
    ShardsInMemory sink;
    std::vector<std::uint8_t> buffer(64);
    auto totals = splitBundle(source, 1, buffer, sink);
    ASSERT_FALSE(totals.ok()) << "read " << failingRead;
    EXPECT_EQ(totals.failure().text, "read bundle: Input/output error");
  }
}

// The sink fails at its step number failAt (counting begins, appends and finishes from 0).
class FailingSink final : public ShardSink {
 public:
  explicit FailingSink(int failAt) : failAt_(failAt) {}
  Check beginShard(std::uint64_t) override { return step(); }
  Check append(Bytes) override { return step(); }
  Check finishShard(std::uint64_t) override { return step(); }

 private:
  Check step() {
    if (steps_++ == failAt_) return Failure("write shard: No space left on device");
    return {};
  }
  int failAt_;
  int steps_ = 0;
};

TEST(SplitBundleTest, ReportsTheFirstFailedShardStep) {
  // Three shards: begin, append, finish each, nine steps.
  const Octets bundle = cat({kThree, kThree, kThree});
  for (int failAt = 0; failAt < 9; ++failAt) {
    PieceSource source(view(bundle), 1024);
    FailingSink sink(failAt);
    std::vector<std::uint8_t> buffer(1024);
    auto totals = splitBundle(source, 1, buffer, sink);
    ASSERT_FALSE(totals.ok()) << "step " << failAt;
    EXPECT_EQ(totals.failure().text, "write shard: No space left on device");
  }
}

// Counts what passes instead of keeping it.
class CountingSink final : public ShardSink {
 public:
  Check beginShard(std::uint64_t) override {
    ++shards;
    return {};
  }
  Check append(Bytes octets) override {
    octets_ += octets.size();
    largestAppend = std::max(largestAppend, octets.size());
    return {};
  }
  Check finishShard(std::uint64_t) override { return {}; }

  std::uint64_t shards = 0;
  std::size_t largestAppend = 0;
  std::uint64_t octets_ = 0;
};

// A bundle of three elements: small, 64 MiB, small, made as it is read.
class LargeBundle final : public OctetSource {
 public:
  static constexpr std::uint64_t kContent = std::uint64_t{64} << 20;
  static constexpr std::uint64_t kTotal = 3 + 6 + kContent + 3;

  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    const Octets head = cat({kThree, hex("30 84 04 00 00 00")});
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), kTotal - at_));
    std::fill_n(into.begin(), n, std::uint8_t{0x77});
    for (std::uint64_t at = at_; at < std::min<std::uint64_t>(head.size(), at_ + n); ++at) {
      into[at - at_] = head[at];
    }
    for (std::uint64_t at = std::max(at_, kTotal - 3); at < at_ + n; ++at) {
      into[at - at_] = kThree[at - (kTotal - 3)];
    }
    at_ += n;
    return n;
  }

 private:
  std::uint64_t at_ = 0;
};

// A certificate of any size passes through the buffer in pieces, never held whole: here 64 MiB
// through 64 KiB.
TEST(SplitBundleTest, PassesALargeCertificateThroughTheBuffer) {
  LargeBundle source;
  CountingSink sink;
  std::vector<std::uint8_t> buffer(64 << 10);
  auto totals = splitBundle(source, 1, buffer, sink);
  ASSERT_TRUE(totals.ok());
  EXPECT_EQ(totals.value(), (SplitTotals{3, LargeBundle::kTotal}));
  EXPECT_EQ(sink.octets_, LargeBundle::kTotal);
  EXPECT_LE(sink.largestAppend, buffer.size());
}

}  // namespace
}  // namespace certlist
