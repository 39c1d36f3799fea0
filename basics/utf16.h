#pragma once

// UTF-16 code units and their UTF-8 form, for BMPString values (RFC 5280, 4.1.2.4), a console
// that takes UTF-16 and system messages that come as UTF-16. Plain computation: no system call,
// no allocation beyond the returned text.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "basics/utf8.h"

namespace certlist {

inline constexpr char16_t kReplacementUnit = 0xFFFD;

// One character decoded from UTF-16 units.
struct Utf16Character {
  char32_t codePoint;
  std::size_t length;  // units taken: 2 for a surrogate pair, else 1
};

// Decodes the character that begins with the unit `first`, `next` being the unit after it if
// there is one: a high surrogate and a low one make a pair; a surrogate that is not part of a
// pair gives U+FFFD.
[[nodiscard]] Utf16Character decodeUtf16Character(char16_t first, std::optional<char16_t> next);

// Appends the UTF-8 form of `count` UTF-16 units, unitAt(0) to unitAt(count - 1), wherever and
// in whatever octet order they lie; a surrogate that is not part of a pair becomes U+FFFD.
template <class UnitAt>
void appendUtf8FromUtf16(std::string& out, std::size_t count, UnitAt unitAt) {
  std::size_t index = 0;
  while (index < count) {
    const Utf16Character character = decodeUtf16Character(
        unitAt(index),
        index + 1 < count ? std::optional<char16_t>(unitAt(index + 1)) : std::nullopt);
    appendUtf8(out, character.codePoint);
    index += character.length;
  }
}

// The UTF-8 form of UTF-16 units; a surrogate that is not part of a pair becomes U+FFFD.
[[nodiscard]] std::string utf8FromUtf16(std::u16string_view units);

// What one conversion step took and gave.
struct Utf16Piece {
  std::size_t octetsRead = 0;    // from the front of the octets
  std::size_t unitsWritten = 0;  // to the front of the units
  friend bool operator==(const Utf16Piece&, const Utf16Piece&) = default;
};

// Converts whole characters from the front of `octets` into `units`, as many as fit: a
// character up to U+FFFF takes one unit, one above it a surrogate pair, never split between two
// steps. Each maximal subpart of an ill-formed sequence (see decodeUtf8Sequence) becomes one
// U+FFFD. Stops at the end of the octets or before the first character that does not fit; with
// room for two units it converts at least one character of a non-empty text. The caller writes
// the units, drops octetsRead octets and calls again for the rest.
[[nodiscard]] Utf16Piece utf16FromUtf8(std::string_view octets, std::span<char16_t> units);

}  // namespace certlist
