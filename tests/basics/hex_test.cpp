#include "basics/hex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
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

TEST(HexTest, WritesEveryOctetInEitherCase) {
  // The lowercase digits come from a table of pairs, the uppercase ones digit by digit; both
  // against the C library's formatting, octet by octet.
  for (unsigned octet = 0; octet < 256; ++octet) {
    char lower[3];
    char upper[3];
    std::snprintf(lower, sizeof lower, "%02x", octet);
    std::snprintf(upper, sizeof upper, "%02X", octet);
    const std::vector<std::uint8_t> octets = {static_cast<std::uint8_t>(octet)};
    std::string lowerOut;
    std::string upperOut;
    appendHex(lowerOut, octets);
    appendHex(upperOut, octets, HexCase::kUpper);
    EXPECT_EQ(lowerOut, lower) << octet;
    EXPECT_EQ(upperOut, upper) << octet;
  }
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
