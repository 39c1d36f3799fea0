#pragma once

#include <cstdint>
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
inline char* writeHexOctet(char* digits, std::uint8_t octet, HexCase letters = HexCase::kLower) {
  constexpr std::string_view kLowerDigits = "0123456789abcdef";
  constexpr std::string_view kUpperDigits = "0123456789ABCDEF";
  const std::string_view table = letters == HexCase::kLower ? kLowerDigits : kUpperDigits;
  digits[0] = table[static_cast<std::size_t>(octet >> 4)];
  digits[1] = table[static_cast<std::size_t>(octet & 0x0F)];
  return digits + 2;
}

// Appends each octet as two hexadecimal digits, the high four bits first; the string grows once.
inline void appendHex(std::string& out, Bytes octets, HexCase letters = HexCase::kLower) {
  const std::size_t start = out.size();
  out.resize(start + 2 * octets.size());
  char* digits = out.data() + start;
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
