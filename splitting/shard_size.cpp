/*
 * Reads a shard size by taking the unit from the last letter and the count from the digits before
 * it, refusing an overflow before each multiplication.
 */
#include "splitting/shard_size.h"

#include <limits>

namespace certlist {

std::optional<std::uint64_t> parseShardSize(std::string_view text) {
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t unit = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
        unit = std::uint64_t{1} << 10;
        break;
      case 'M':
        unit = std::uint64_t{1} << 20;
        break;
      case 'G':
        unit = std::uint64_t{1} << 30;
        break;
      default:
        break;
    }
    if (unit != 1) text.remove_suffix(1);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t count = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (count > (kLargest - digit) / 10) return std::nullopt;
    count = count * 10 + digit;
  }
  // With G, 17179869183 is the largest count accepted; one more would make 2^64 octets, which
  // wraps to 0.
  if (count == 0 || count > kLargest / unit) return std::nullopt;
  return count * unit;
}

}  // namespace certlist
