#pragma once

// Conversions between UTF-8 octets and UTF-16 code units, for a console that takes UTF-16 and
// for system messages that come as UTF-16. Plain computation: no system call, no allocation
// beyond the returned text.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace certlist {

inline constexpr char16_t kReplacementUnit = 0xFFFD;

// What one conversion step took and gave.
struct Utf16Piece {
  std::size_t octetsRead = 0;    // from the front of the octets
  std::size_t unitsWritten = 0;  // to the front of the units
  friend bool operator==(const Utf16Piece&, const Utf16Piece&) = default;
};

// Converts whole characters from the front of `octets` into `units`, as many as fit: a
// character up to U+FFFF takes one unit, one above it a surrogate pair, never split between two
// steps. Each maximal subpart of an ill-formed sequence (the longest start of a sequence that
// RFC 3629 allows, or else one octet) becomes one U+FFFD, as Unicode's "U+FFFD substitution of
// maximal subparts" has it. Stops at the end of the octets or before the first character that
// does not fit; with room for two units it converts at least one character of a non-empty text.
// The caller writes the units, drops octetsRead octets and calls again for the rest.
[[nodiscard]] Utf16Piece utf16FromUtf8(std::string_view octets, std::span<char16_t> units);

// The UTF-8 form of UTF-16 units; a surrogate that is not part of a pair becomes U+FFFD.
[[nodiscard]] std::string utf8FromUtf16(std::u16string_view units);

}  // namespace certlist
