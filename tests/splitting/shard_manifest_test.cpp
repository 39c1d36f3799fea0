/*
 * Pins the text of a split's manifest from both sides: the exact characters the writer gives, and
 * what the parser takes back. Values go through the writer and then the parser to show that
 * nothing is lost, while a table of malformed texts fixes the message of each refusal, with its
 * line number where there is one. Shard names are checked on their own, as every shard line begins
 * with one.
 */
#include "splitting/shard_manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace certlist {
namespace {

// Padding to twelve digits makes text order the same as number order: a bare 7 would sort after
// 123456789012, while 000000000007 sorts before it.
TEST(ShardNameTest, TwelveDigitsSortInBundleOrder) {
  EXPECT_EQ(shardName(0), "000000000000");
  EXPECT_EQ(shardName(7), "000000000007");
  EXPECT_EQ(shardName(123456789012), "123456789012");
  EXPECT_EQ(shardName(999999999999), "999999999999");
}

TEST(ManifestTextTest, ListsTheBundleAndEveryShard) {
  EXPECT_EQ(manifestText({"-", 0, {}}), "certlist shards 2\nbundle -\noctets 0\ncount 0\n");
  EXPECT_EQ(manifestText({"2635 1700000000123456789 2049 77", 2635, {{1791, 2}, {844, 2}}}),
            "certlist shards 2\nbundle 2635 1700000000123456789 2049 77\noctets 2635\ncount 2\n"
            "000000000000 1791 2\n000000000001 844 2\n");
  // The largest 64-bit value, as the total and as a shard's size, has to come out unsigned and in
  // full.
  EXPECT_EQ(manifestText({"-", 18446744073709551615u, {{18446744073709551615u, 1}}}),
            "certlist shards 2\nbundle -\noctets 18446744073709551615\ncount 1\n"
            "000000000000 18446744073709551615 1\n");
}

TEST(ParseManifestTest, ReadsWhatManifestTextWrites) {
  // Each manifest keeps the rule that the parser enforces, that the shards' octets sum to the
  // total, such as 4 + 5 = 9; otherwise the round trip would be refused.
  const std::vector<ShardManifest> manifests = {
      {"-", 0, {}},
      {"9 1 2 3", 9, {{4, 1}, {5, 3}}},
      {"-", 18446744073709551615u, {{18446744073709551615u, 1}}},
  };
  for (const ShardManifest& manifest : manifests) {
    const auto parsed = parseManifest(manifestText(manifest));
    ASSERT_TRUE(parsed.ok()) << manifestText(manifest) << parsed.failure().text;
    EXPECT_EQ(parsed.value(), manifest);
  }
}

TEST(ParseManifestTest, RefusesAnythingElse) {
  struct Row {
    std::string text;
    std::string failure;
  };
  const std::string head = "certlist shards 2\nbundle -\noctets 9\n";
  const std::vector<Row> rows = {
      {"", "not a shards manifest"},
      {"certlist shards 2", "not a shards manifest"},
      {"certlist shards 3\n", "not a shards manifest"},
      // The format before shards had lines of their own.
      {"certlist shards\ncount 1\noctets 9\n",
       "a shards manifest of an earlier certlist-split, without what this version records: "
       "split the bundle again"},
      {"certlist shards 2\nbundle \noctets 0\ncount 0\n", "not a shards manifest: line 2"},
      {"certlist shards 2\nbundle -\noctets 09\ncount 0\n", "not a shards manifest: line 3"},
      {"certlist shards 2\nbundle -\noctets 18446744073709551616\ncount 0\n",
       "not a shards manifest: line 3"},
      {head + "count -1\n", "not a shards manifest: line 4"},
      {head + "count 1\n", "not a shards manifest: line 5"},
      {head + "count 99999999999\n000000000000 9 1\n", "not a shards manifest: line 5"},
      // Shard lines: in order, named, both numbers at least 1, one space apart.
      {head + "count 1\n000000000001 9 1\n", "not a shards manifest: line 5"},
      {head + "count 1\n000000000000 9 0\n", "not a shards manifest: line 5"},
      {head + "count 1\n000000000000 0 1\n", "not a shards manifest: line 5"},
      {head + "count 1\n000000000000  9 1\n", "not a shards manifest: line 5"},
      {head + "count 1\n000000000000 9 1 \n", "not a shards manifest: line 5"},
      {head + "count 1\n000000000000 9 1", "not a shards manifest: line 5"},
      {head + "count 2\n000000000000 4 1\n000000000002 5 1\n", "not a shards manifest: line 6"},
      // The octets add up, no more and no less; nothing follows the last shard.
      {head + "count 1\n000000000000 8 1\n",
       "not a shards manifest: the shards' octets do not add up"},
      {head + "count 2\n000000000000 5 1\n000000000001 5 1\n",
       "not a shards manifest: the shards' octets do not add up"},
      {head + "count 1\n000000000000 9 1\n\n", "not a shards manifest: line 6"},
  };
  for (const Row& row : rows) {
    const auto parsed = parseManifest(row.text);
    ASSERT_FALSE(parsed.ok()) << row.text;
    EXPECT_EQ(parsed.failure().text, row.failure) << row.text;
  }
}

}  // namespace
}  // namespace certlist
