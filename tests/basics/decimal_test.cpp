/*
 * Checks how takeDecimal takes an unsigned number off the front of a string_view, moving the view
 * past the digits, and when it refuses to.
 */
#include "basics/decimal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace certlist {
namespace {

TEST(TakeDecimalTest, PlainDecimalUpTo64Bits) {
  struct Row {
    std::string text;
    bool taken;
    std::uint64_t value;
    std::string rest;
  };
  const std::vector<Row> rows = {
      {"0", true, 0, ""},
      {"7 of", true, 7, " of"},
      {"18446744073709551615", true, 18446744073709551615u, ""},
      // One past the largest, a leading zero, no digit at all: nothing taken.
      {"18446744073709551616", false, 0, "18446744073709551616"},
      {"007", false, 0, "007"},
      {"", false, 0, ""},
      {"-1", false, 0, "-1"},
      {" 1", false, 0, " 1"},
  };
  for (const Row& row : rows) {
    std::string_view rest = row.text;
    std::uint64_t value = 0;
    EXPECT_EQ(takeDecimal(rest, value), row.taken) << row.text;
    // A refusal is checked as closely as a success: the value is still 0 and the view still whole,
    // even after twenty digits that overflow.
    EXPECT_EQ(value, row.value) << row.text;
    EXPECT_EQ(rest, row.rest) << row.text;
  }
}

}  // namespace
}  // namespace certlist
