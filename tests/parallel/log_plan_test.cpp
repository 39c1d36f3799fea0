#include "parallel/log_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace certlist {
namespace {

const std::string kKeyHex(64, 'a');
const std::string kCheckpointHex =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

LogPlan plan(std::uint64_t first, std::uint64_t last, std::uint64_t shardTiles,
             std::uint64_t treeSize) {
  LogPlan made;
  made.logId.fill(0xAA);
  made.checkpoint = *parseDigestText(kCheckpointHex);
  made.treeSize = treeSize;
  made.entries = {first, last};
  made.shardTiles = shardTiles;
  return made;
}

std::string planText(const std::string& tree, const std::string& entries,
                     const std::string& shardTiles, const std::string& key = kKeyHex) {
  return "certlist log plan 1\nkey " + key + "\ncheckpoint " + kCheckpointHex + "\ntree " + tree +
         "\nentries " + entries + "\nshard-tiles " + shardTiles + "\n";
}

TEST(LogPlanTest, ReadsWhatItWrites) {
  const LogPlan written = plan(300, 1800, 2, 70000);
  const std::string text = logPlanText(written);
  EXPECT_EQ(text, planText("70000", "300 1800", "2"));
  const auto parsed = parseLogPlan(text);
  ASSERT_TRUE(parsed.ok()) << text;
  EXPECT_EQ(parsed.value(), written);
}

// A plan that follows a saved checkpoint names it last; the plan of an earlier run's checkpoint
// differs from this run's only there.
TEST(LogPlanTest, ReadsWhatItWritesOfASavedCheckpoint) {
  LogPlan written = plan(2900, 3499, 1, 3500);
  written.since = *parseDigestText(std::string(64, 'b'));
  const std::string text = logPlanText(written);
  EXPECT_EQ(text, planText("3500", "2900 3499", "1") + "since " + std::string(64, 'b') + "\n");
  const auto parsed = parseLogPlan(text);
  ASSERT_TRUE(parsed.ok()) << text;
  EXPECT_EQ(parsed.value(), written);
  LogPlan earlier = written;
  earlier.since = *parseDigestText(std::string(64, 'c'));
  EXPECT_NE(earlier, written);
}

// An RFC 6962 log's plan says so before the saved checkpoint; one of a tiled log has no such line,
// as plans had before, and the two differ there alone.
TEST(LogPlanTest, ReadsWhatItWritesOfAnRfc6962Log) {
  LogPlan written = plan(1000, 1999, 1, 2000);
  written.api = LogApi::kRfc6962;
  written.since = *parseDigestText(std::string(64, 'b'));
  const std::string text = logPlanText(written);
  EXPECT_EQ(text, planText("2000", "1000 1999", "1") + "api rfc6962\nsince " +
                      std::string(64, 'b') + "\n");
  const auto parsed = parseLogPlan(text);
  ASSERT_TRUE(parsed.ok()) << text;
  EXPECT_EQ(parsed.value(), written);
  LogPlan tiled = written;
  tiled.api = LogApi::kStatic;
  EXPECT_NE(tiled, written);
  const auto whole = parseLogPlan(planText("2000", "0 1999", "1") + "api rfc6962\n");
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(whole.value().api, LogApi::kRfc6962);
  EXPECT_FALSE(whole.value().since);
}

// A plan cut short, written otherwise, or out of its bounds is none: the run refuses the folder.
TEST(LogPlanTest, RefusesAnythingElse) {
  const std::string whole = planText("70000", "300 1800", "2");
  std::vector<std::string> texts;
  for (std::size_t size = 0; size < whole.size(); ++size) texts.push_back(whole.substr(0, size));
  texts.push_back(whole + "\n");
  texts.push_back("certlist log plan 2" + whole.substr(whole.find('\n')));
  // The range: backwards, at the tree's size (just outside), numbers not plain.
  texts.push_back(planText("70000", "1800 300", "2"));
  texts.push_back(planText("70000", "0 70000", "2"));
  texts.push_back(planText("0", "0 0", "2"));
  texts.push_back(planText("70000", "0300 1800", "2"));
  texts.push_back(planText("70000", "300  1800", "2"));
  texts.push_back(planText("70000", "300-1800", "2"));
  texts.push_back(planText("99999999999999999999", "300 1800", "2"));
  // Tiles to a shard: 1 to 2^24.
  texts.push_back(planText("70000", "300 1800", "0"));
  texts.push_back(planText("70000", "300 1800", "16777217"));
  texts.push_back(planText("70000", "300 1800", "+2"));
  // Shards to a run: at most 2^24; here 2^24 + 1 shards of 256 tiles.
  texts.push_back(planText("1099511627777", "0 1099511627776", "256"));
  // Digests: 64 lowercase hexadecimal digits.
  texts.push_back(planText("70000", "300 1800", "2", std::string("A").append(63, 'a')));
  texts.push_back(planText("70000", "300 1800", "2", std::string(63, 'a')));
  texts.push_back(planText("70000", "300 1800", "2", std::string(65, 'a')));
  // The saved checkpoint: one line, a digest, nothing after it.
  texts.push_back(planText("70000", "300 1800", "2") + "since " + std::string(63, 'b') + "\n");
  texts.push_back(planText("70000", "300 1800", "2") + "since " + std::string(64, 'b'));
  texts.push_back(planText("70000", "300 1800", "2") + "since " + std::string(64, 'b') + "\n\n");
  texts.push_back(planText("70000", "300 1800", "2") + "after " + std::string(64, 'b') + "\n");
  // The API: rfc6962 alone (a tiled log's plan has no line), before the saved checkpoint.
  texts.push_back(planText("70000", "300 1800", "2") + "api static\n");
  texts.push_back(planText("70000", "300 1800", "2") + "api RFC6962\n");
  texts.push_back(planText("70000", "300 1800", "2") + "api rfc6962");
  texts.push_back(planText("70000", "300 1800", "2") + "api rfc6962\napi rfc6962\n");
  texts.push_back(planText("70000", "300 1800", "2") + "since " + std::string(64, 'b') +
                  "\napi rfc6962\n");
  for (const std::string& text : texts) {
    const auto parsed = parseLogPlan(text);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(parsed.failure().text, "not a plan of a log's listing") << text;
  }
  // Just inside: the last entry of the tree, 2^24 tiles, 2^24 shards.
  EXPECT_TRUE(parseLogPlan(planText("70000", "0 69999", "16777216")).ok());
  EXPECT_TRUE(parseLogPlan(planText("1099511627776", "0 1099511627775", "256")).ok());
}

// The shard count is arithmetic: a tree a log claims, however large, is refused without a shard
// made, and the message says what to ask for instead.
TEST(LogPlanTest, RefusesMoreShardsThanARunLists) {
  EXPECT_TRUE(checkLogShardCount(plan(0, (std::uint64_t{1} << 40) - 1, 256, 1ull << 40)).ok());
  EXPECT_TRUE(checkLogShardCount(plan(0, (std::uint64_t{1} << 32) - 1, 1, 1ull << 40)).ok());
  const Check tooMany = checkLogShardCount(plan(0, (std::uint64_t{1} << 32), 1, 1ull << 40));
  ASSERT_FALSE(tooMany.ok());
  EXPECT_EQ(tooMany.failure().text,
            "entries 0-4294967296 make 16777217 shards of up to 1 data tiles, more than a run "
            "lists (16777216): ask for fewer entries (--entries) or more data tiles to a shard "
            "(--shard-tiles)");
  const Check claimed = checkLogShardCount(plan(0, (std::uint64_t{1} << 62) - 1, 256, 1ull << 62));
  ASSERT_FALSE(claimed.ok());
  EXPECT_EQ(claimed.failure().text,
            "entries 0-4611686018427387903 make 70368744177664 shards of up to 256 data tiles, "
            "more than a run lists (16777216): ask for fewer entries (--entries) or more data "
            "tiles to a shard (--shard-tiles)");
}

struct CutRow {
  std::string label;
  LogPlan plan;
  std::vector<EntryRange> shards;
};

TEST(LogPlanTest, CutsTheRangeAtWholeDataTiles) {
  const std::vector<CutRow> rows = {
      {"one tile a shard, the range on tile edges",
       plan(0, 767, 1, 70000),
       {{0, 255}, {256, 511}, {512, 767}}},
      {"the range's ends inside tiles",
       plan(300, 1800, 2, 70000),
       {{300, 511}, {512, 1023}, {1024, 1535}, {1536, 1800}}},
      {"one entry", plan(70, 70, 256, 70000), {{70, 70}}},
      {"a range inside one shard's span", plan(257, 510, 2, 70000), {{257, 510}}},
      // The pair at a shard's edge: the last entry of one shard, the first of the next.
      {"ends on the last entry of a span", plan(0, 511, 2, 70000), {{0, 511}}},
      {"ends on the first entry of a span", plan(0, 512, 2, 70000), {{0, 511}, {512, 512}}},
      {"begins on the last entry of a span", plan(511, 600, 2, 70000), {{511, 511}, {512, 600}}},
      {"a whole level-1 tile's span to a shard",
       plan(65530, 65545, 256, 70000),
       {{65530, 65535}, {65536, 65545}}},
      // At the top of the index space, a shard's end past 2^64 - 1 stays cut to the range.
      {"the largest indexes",
       plan(18446744073709551360u, 18446744073709551614u, 16777216, 18446744073709551615u),
       {{18446744073709551360u, 18446744073709551614u}}},
  };
  for (const CutRow& row : rows) {
    ASSERT_EQ(logShardCount(row.plan), row.shards.size()) << row.label;
    for (std::uint64_t index = 0; index < row.shards.size(); ++index) {
      EXPECT_EQ(logShardEntries(row.plan, index), row.shards[index])
          << row.label << ", shard " << index;
    }
  }
}

TEST(LogPlanTest, NamesAShardByItsEntriesAndCheckpoint) {
  EXPECT_EQ(logShardIdentity({512, 1023}, *parseDigestText(kCheckpointHex)),
            "entries 512-1023 of checkpoint "
            "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
}

}  // namespace
}  // namespace certlist
