#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

namespace certlist {

// Reads a number in plain decimal from the front of rest: digits only, no sign, no leading zero
// but in "0" itself, at most 2^64 - 1. On success the digits are taken off rest; on failure rest
// is as it was.
[[nodiscard]] inline bool takeDecimal(std::string_view& rest, std::uint64_t& value) {
  std::uint64_t number = 0;
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
    const auto digit = static_cast<std::uint64_t>(rest[digits] - '0');
    if (number > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
    number = number * 10 + digit;
    ++digits;
  }
  if (digits == 0 || (digits > 1 && rest[0] == '0')) return false;
  rest.remove_prefix(digits);
  value = number;
  return true;
}

}  // namespace certlist
