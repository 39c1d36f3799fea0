/*
 * Converts between UTF-16 and UTF-8 one character at a time. One way rests on
 * decodeUtf16Character, which utf8FromUtf16 reaches through the header's appendUtf8FromUtf16; the
 * other, utf16FromUtf8, fills the caller's buffer and reports how far it got. Ill-formed input
 * becomes U+FFFD in both and does not stop the conversion.
 */
#include "basics/utf16.h"

namespace certlist {

namespace {

constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char16_t kHighSurrogateFirst = 0xD800;
constexpr char16_t kLowSurrogateFirst = 0xDC00;
constexpr char16_t kLowSurrogateLast = 0xDFFF;

bool isHighSurrogate(char16_t unit) {
  return unit >= kHighSurrogateFirst && unit < kLowSurrogateFirst;
}
bool isLowSurrogate(char16_t unit) {
  return unit >= kLowSurrogateFirst && unit <= kLowSurrogateLast;
}

}  // namespace

Utf16Character decodeUtf16Character(char16_t first, std::optional<char16_t> next) {
  if (isHighSurrogate(first) && next && isLowSurrogate(*next)) {
    // Each surrogate carries ten bits: 0xD83D and 0xDE00 give 0x3D << 10 plus 0x200, which is
    // 0xF600, and adding 0x10000 makes U+1F600.
    return {kFirstSupplementary + ((char32_t{first} - kHighSurrogateFirst) << 10) +
                (char32_t{*next} - kLowSurrogateFirst),
            2};
  }
  if (isHighSurrogate(first) || isLowSurrogate(first)) return {kReplacementCharacter, 1};
  return {first, 1};
}

std::string utf8FromUtf16(std::u16string_view units) {
  std::string text;
  text.reserve(units.size());
  appendUtf8FromUtf16(text, units.size(), [units](std::size_t index) { return units[index]; });
  return text;
}

Utf16Piece utf16FromUtf8(std::string_view octets, std::span<char16_t> units) {
  Utf16Piece piece;
  while (piece.octetsRead < octets.size()) {
    const Utf8Sequence sequence = decodeUtf8Sequence(octets, piece.octetsRead);
    const std::size_t room = units.size() - piece.unitsWritten;
    if (sequence.codePoint < kFirstSupplementary) {
      if (room < 1) break;
      units[piece.unitsWritten++] = static_cast<char16_t>(sequence.codePoint);
    } else {
      if (room < 2) break;
      const char32_t offset = sequence.codePoint - kFirstSupplementary;
      units[piece.unitsWritten++] = static_cast<char16_t>(kHighSurrogateFirst + (offset >> 10));
      units[piece.unitsWritten++] = static_cast<char16_t>(kLowSurrogateFirst + (offset & 0x3FF));
    }
    // Counted only once the units are written, so a character that found no room stays unread for
    // the next call.
    piece.octetsRead += sequence.length;
  }
  return piece;
}

}  // namespace certlist
