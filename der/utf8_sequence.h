#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The shape of a UTF-8 sequence (RFC 3629), header-only: the validation in der/, the value
// conversions in certificates/ and the console's UTF-16 in platform/ share it, and platform/
// takes no link dependency on the layers above it.

namespace certlist {

// The sequence length that a lead octet announces (0: none begins with it) and the range its
// second octet must lie in; the narrowed ranges after E0, ED, F0 and F4 exclude overlong forms,
// surrogates and code points above U+10FFFF (RFC 3629, section 4).
struct LeadOctet {
  std::size_t length;
  std::uint8_t secondLow;
  std::uint8_t secondHigh;
};

constexpr LeadOctet leadOctet(std::uint8_t octet) {
  if (octet < 0x80) return {1, 0, 0};
  if (octet < 0xC2) return {0, 0, 0};
  if (octet < 0xE0) return {2, 0x80, 0xBF};
  if (octet == 0xE0) return {3, 0xA0, 0xBF};
  if (octet == 0xED) return {3, 0x80, 0x9F};
  if (octet < 0xF0) return {3, 0x80, 0xBF};
  if (octet == 0xF0) return {4, 0x90, 0xBF};
  if (octet < 0xF4) return {4, 0x80, 0xBF};
  if (octet == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// Appends the UTF-8 form of a code point up to U+10FFFF that is not a surrogate.
inline void appendUtf8(std::string& out, char32_t codePoint) {
  const auto octet = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
  if (codePoint < 0x80) {
    octet(codePoint);
  } else if (codePoint < 0x800) {
    octet(0xC0 | (codePoint >> 6));
    octet(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    octet(0xE0 | (codePoint >> 12));
    octet(0x80 | ((codePoint >> 6) & 0x3F));
    octet(0x80 | (codePoint & 0x3F));
  } else {
    octet(0xF0 | (codePoint >> 18));
    octet(0x80 | ((codePoint >> 12) & 0x3F));
    octet(0x80 | ((codePoint >> 6) & 0x3F));
    octet(0x80 | (codePoint & 0x3F));
  }
}

}  // namespace certlist
