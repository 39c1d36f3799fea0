/*
 * Fixes the wording of the progress line and of the octet counts in it. Both round down, so
 * neither an amount nor a percentage claims more than has been read.
 */
#include "splitting/split_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace certlist {
namespace {

// PB is the last unit, so the largest 64-bit value runs on to 18446.7 PB.
TEST(OctetsTextTest, DecimalUnitsWithOneDecimal) {
  struct Row {
    std::uint64_t octets;
    std::string text;
  };
  const std::vector<Row> rows = {
      {0, "0 octets"},
      {999, "999 octets"},
      {1000, "1.0 KB"},
      {1999, "1.9 KB"},
      // Rounded down, so the unit never shows 1000.
      {999999, "999.9 KB"},
      {1000000, "1.0 MB"},
      {4500000000, "4.5 GB"},
      {18446744073709551615u, "18446.7 PB"},
  };
  for (const Row& row : rows) EXPECT_EQ(octetsText(row.octets), row.text) << row.octets;
}

// 1.2 of 4.5 is 26.67%, shown as 26%. A total of 0 gives no percentage, as there is nothing to
// divide by.
TEST(SplitProgressTextTest, ReadOfTotalWhereTheTotalIsKnown) {
  EXPECT_EQ(splitProgressText(0, 0), "splitting: 0 octets of 0 octets");
  EXPECT_EQ(splitProgressText(1200000000, 4500000000), "splitting: 1.2 GB of 4.5 GB (26%)");
  EXPECT_EQ(splitProgressText(4500000000, 4500000000), "splitting: 4.5 GB of 4.5 GB (100%)");
  // A file that grew while it was read never shows more than 100%.
  EXPECT_EQ(splitProgressText(2000, 1000), "splitting: 2.0 KB of 1.0 KB (100%)");
  EXPECT_EQ(splitProgressText(1234, std::nullopt), "splitting: 1.2 KB");
}

}  // namespace
}  // namespace certlist
