#include "splitting/shard_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace certlist {
namespace {

struct SizeRow {
  std::string_view text;
  std::optional<std::uint64_t> octets;
};

void PrintTo(const SizeRow& row, std::ostream* out) {
  *out << "'" << row.text << "'";
}

class ShardSizeTest : public ::testing::TestWithParam<SizeRow> {};

TEST_P(ShardSizeTest, Parses) {
  EXPECT_EQ(parseShardSize(GetParam().text), GetParam().octets) << "'" << GetParam().text << "'";
}

constexpr std::optional<std::uint64_t> kRefused;

INSTANTIATE_TEST_SUITE_P(
    Sizes, ShardSizeTest,
    ::testing::Values(
        // Plain octets: at least one; leading zeros are digits like any other.
        SizeRow{"1", 1}, SizeRow{"256", 256}, SizeRow{"007", 7}, SizeRow{"0", kRefused},
        SizeRow{"000", kRefused},
        // Suffixes are powers of 1024, upper case only, and need a number before them.
        SizeRow{"1K", 1024}, SizeRow{"3M", 3145728}, SizeRow{"256M", 268435456},
        SizeRow{"2G", 2147483648}, SizeRow{"0K", kRefused}, SizeRow{"K", kRefused},
        SizeRow{"1k", kRefused}, SizeRow{"1T", kRefused}, SizeRow{"1KB", kRefused},
        SizeRow{"1MK", kRefused},
        // Nothing but digits: no sign, space, fraction or hexadecimal.
        SizeRow{"", kRefused}, SizeRow{"+1", kRefused}, SizeRow{"-1", kRefused},
        SizeRow{" 1", kRefused}, SizeRow{"1 ", kRefused}, SizeRow{"1.5M", kRefused},
        SizeRow{"0x10", kRefused}, SizeRow{"1e3", kRefused},
        // The largest size, and one more; with a suffix, the product must fit as well.
        SizeRow{"18446744073709551615", 18446744073709551615u},
        SizeRow{"18446744073709551616", kRefused}, SizeRow{"99999999999999999999", kRefused},
        SizeRow{"17179869183G", 18446744072635809792u}, SizeRow{"17179869184G", kRefused}));

}  // namespace
}  // namespace certlist
