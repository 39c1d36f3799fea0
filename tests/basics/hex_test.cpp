#include "basics/hex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace certlist {
namespace {

struct HexCaseRow {
  std::vector<std::uint8_t> octets;
  HexCase letters;
  std::string expected;
};

TEST(HexTest, AppendsTwoDigitsPerOctetHighBitsFirst) {
  const std::vector<HexCaseRow> rows = {
      // Nothing to write.
      {{}, HexCase::kLower, "prefix:"},
      // Every digit, both ends of the octet range, and the nibble order.
      {{0x00, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFF, 0x10},
       HexCase::kLower,
       "prefix:000123456789abcdefff10"},
      {{0xAB, 0xCD, 0xEF, 0x0A}, HexCase::kUpper, "prefix:ABCDEF0A"},
  };
  for (const HexCaseRow& row : rows) {
    std::string out = "prefix:";
    appendHex(out, row.octets, row.letters);
    EXPECT_EQ(out, row.expected);
  }
  EXPECT_EQ(hexOctet(0x0A), "0a");
  EXPECT_EQ(hexOctet(0xF0, HexCase::kUpper), "F0");
}

TEST(HexTest, ReadsLowercaseDigitsOnly) {
  const std::string digits = "0123456789abcdef";
  for (std::size_t value = 0; value < digits.size(); ++value) {
    EXPECT_EQ(lowercaseHexDigitValue(digits[value]), std::optional<std::uint8_t>(value))
        << digits[value];
  }
  // Just outside each range, and uppercase, which appendHex never writes.
  for (const char digit : std::string("/:`gAF G\0", 9)) {
    EXPECT_EQ(lowercaseHexDigitValue(digit), std::nullopt) << static_cast<int>(digit);
  }
}

}  // namespace
}  // namespace certlist
