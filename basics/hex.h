#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "basics/bytes.h"

namespace certlist {

// Which digits stand for ten to fifteen: digests and encodings are written in lowercase; the
// messages that name one octet ("octet 0x0A", "%0A") in uppercase.
enum class HexCase { kLower, kUpper };

// Writes octet as two hexadecimal digits at digits, the high four bits first; returns the
// position after them. The caller has made room for both.
constexpr char* writeHexOctet(char* digits, std::uint8_t octet, HexCase letters = HexCase::kLower) {
  constexpr std::string_view kLowerDigits = "0123456789abcdef";
  constexpr std::string_view kUpperDigits = "0123456789ABCDEF";
  const std::string_view table = letters == HexCase::kLower ? kLowerDigits : kUpperDigits;
  digits[0] = table[static_cast<std::size_t>(octet >> 4)];
  digits[1] = table[static_cast<std::size_t>(octet & 0x0F)];
  return digits + 2;
}

// The two lowercase digits of every octet, side by side: a digest line and an unlabelled value
// write an octet with one copy instead of two lookups and a choice of case.
inline constexpr std::array<char, 512> kLowercaseHexPairs = [] {
  std::array<char, 512> pairs{};
  for (std::size_t octet = 0; octet < 256; ++octet) {
    writeHexOctet(pairs.data() + 2 * octet, static_cast<std::uint8_t>(octet));
  }
  return pairs;
}();

// Writes each octet as two lowercase hexadecimal digits at digits, the high four bits first;
// returns the position after them. The caller has made room for them all.
inline char* writeLowercaseHex(char* digits, Bytes octets) {
  for (const std::uint8_t octet : octets) {
    std::memcpy(digits, kLowercaseHexPairs.data() + 2 * std::size_t{octet}, 2);
    digits += 2;
  }
  return digits;
}

// Appends each octet as two hexadecimal digits, the high four bits first; the string grows once.
inline void appendHex(std::string& out, Bytes octets, HexCase letters = HexCase::kLower) {
  const std::size_t start = out.size();
  out.resize(start + 2 * octets.size());
  char* digits = out.data() + start;
  if (letters == HexCase::kLower) {
    writeLowercaseHex(digits, octets);
    return;
  }
  for (const std::uint8_t octet : octets) digits = writeHexOctet(digits, octet, letters);
}

// The two hexadecimal digits of one octet.
inline std::string hexOctet(std::uint8_t octet, HexCase letters = HexCase::kLower) {
  std::string digits(2, '0');
  writeHexOctet(digits.data(), octet, letters);
  return digits;
}

// The value of one lowercase hexadecimal digit; nothing for any other character, uppercase
// included, so that a text written by appendHex reads back one way only.
[[nodiscard]] inline std::optional<std::uint8_t> lowercaseHexDigitValue(char digit) {
  if (digit >= '0' && digit <= '9') return static_cast<std::uint8_t>(digit - '0');
  if (digit >= 'a' && digit <= 'f') return static_cast<std::uint8_t>(digit - 'a' + 10);
  return std::nullopt;
}

}  // namespace certlist
