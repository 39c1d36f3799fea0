/*
 * Checks how the FIRST-LAST text of --entries becomes an EntryRange and is then held against the
 * size of a log's tree. Both ends are inclusive, so a tree of n entries reaches index n - 1 and an
 * empty tree has no range at all.
 */
#include "transparency/entry_range.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace certlist {
namespace {

TEST(EntryRange, ReadsFirstAndLast) {
  // Each row: the text, and the range read or none.
  const std::vector<std::pair<std::string, std::optional<EntryRange>>> rows = {
      {"0-0", EntryRange{0, 0}},
      {"65530-65545", EntryRange{65530, 65545}},
      {"18446744073709551615-18446744073709551615",
       EntryRange{18446744073709551615u, 18446744073709551615u}},
      {"18446744073709551616-18446744073709551616", std::nullopt},
      {"5-4", std::nullopt},
      {"05-9", std::nullopt},
      {"5", std::nullopt},
      {"5-", std::nullopt},
      {"-5", std::nullopt},
      {"5-9x", std::nullopt},
      {"5 - 9", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : rows) {
    SCOPED_TRACE(text);
    const auto range = parseEntryRange(text);
    ASSERT_EQ(range.ok(), expected.has_value());
    if (range.ok()) {
      EXPECT_EQ(range.value(), *expected);
      // Writing the range gives back the same text, which works because "05-9" and the like are
      // not accepted.
      EXPECT_EQ(entryRangeText(range.value()), text);
    } else {
      EXPECT_EQ(range.failure().text,
                "--entries needs FIRST-LAST, two entry indexes with FIRST at most LAST");
    }
  }
}

TEST(EntryRange, MustEndInsideTheTree) {
  EXPECT_TRUE(checkRangeInTree({0, 69999}, 70000).ok());
  // Index 70000 is the first one outside a tree of 70000 entries.
  const Check beyond = checkRangeInTree({5, 70000}, 70000);
  ASSERT_FALSE(beyond.ok());
  EXPECT_EQ(beyond.failure().text,
            "--entries 5-70000: the log's tree holds 70000 entries, 0-69999");
  const Check one = checkRangeInTree({1, 1}, 1);
  ASSERT_FALSE(one.ok());
  EXPECT_EQ(one.failure().text, "--entries 1-1: the log's tree holds 1 entry, 0-0");
  const Check empty = checkRangeInTree({0, 0}, 0);
  ASSERT_FALSE(empty.ok());
  // No index span is named here, since 0 - 1 would wrap round.
  EXPECT_EQ(empty.failure().text, "--entries 0-0: the log's tree holds 0 entries");
  EXPECT_EQ(wholeTree(0), std::nullopt);
  EXPECT_EQ(wholeTree(3), (EntryRange{0, 2}));
}

}  // namespace
}  // namespace certlist
