/*
 * Converts between UTF-8 and UTF-16, putting U+FFFD in place of ill-formed input instead of
 * failing. utf16FromUtf8 takes one character at a time from decodeFront and counts its octets as
 * read only once its units are stored, so a caller can go on from there. utf8FromUtf16 makes the
 * way back in a single pass.
 */
#include "platform/utf16.h"

#include <cstdint>

#include "der/utf8_sequence.h"

namespace certlist {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char16_t kHighSurrogateFirst = 0xD800;
constexpr char16_t kLowSurrogateFirst = 0xDC00;
constexpr char16_t kLowSurrogateLast = 0xDFFF;

// One character decoded from the front of a text, or U+FFFD for a maximal subpart.
struct Decoded {
  char32_t codePoint;
  std::size_t length;  // octets taken, at least one
};

// text is not empty.
Decoded decodeFront(std::string_view text) {
  const auto octetAt = [text](std::size_t offset) {
    return static_cast<std::uint8_t>(text[offset]);
  };
  const std::uint8_t first = octetAt(0);
  const LeadOctet lead = leadOctet(first);
  if (lead.length == 1) return {first, 1};
  if (lead.length == 0) return {kReplacementCharacter, 1};
  // The lead octet's payload: five, four or three low bits.
  char32_t codePoint = first & (0x7Fu >> lead.length);
  std::size_t length = 1;
  while (length < lead.length) {
    // A sequence cut short or broken off is replaced as far as it went.
    if (length == text.size()) return {kReplacementCharacter, length};
    const std::uint8_t next = octetAt(length);
    // Only the second octet's bounds depend on the lead octet. An octet out of bounds is left out
    // of the length, so it is decoded afresh: E2 82 41 gives U+FFFD for the first two octets, then
    // the letter A.
    const std::uint8_t low = length == 1 ? lead.secondLow : 0x80;
    const std::uint8_t high = length == 1 ? lead.secondHigh : 0xBF;
    if (next < low || next > high) return {kReplacementCharacter, length};
    // Each further octet adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC, the euro
    // sign.
    codePoint = codePoint << 6 | (next & 0x3Fu);
    ++length;
  }
  return {codePoint, length};
}

bool isHighSurrogate(char16_t unit) {
  return unit >= kHighSurrogateFirst && unit < kLowSurrogateFirst;
}
bool isLowSurrogate(char16_t unit) {
  return unit >= kLowSurrogateFirst && unit <= kLowSurrogateLast;
}

}  // namespace

Utf16Piece utf16FromUtf8(std::string_view octets, std::span<char16_t> units) {
  Utf16Piece piece;
  while (piece.octetsRead < octets.size()) {
    const Decoded decoded = decodeFront(octets.substr(piece.octetsRead));
    const std::size_t room = units.size() - piece.unitsWritten;
    if (decoded.codePoint < kFirstSupplementary) {
      if (room < 1) break;
      units[piece.unitsWritten++] = static_cast<char16_t>(decoded.codePoint);
    } else {
      // Leaving before octetsRead moves keeps the whole character for the next call, so no pair is
      // split.
      if (room < 2) break;
      const char32_t offset = decoded.codePoint - kFirstSupplementary;
      // The 20-bit offset is cut into two halves of ten bits: U+1F600 has offset 0xF600, which
      // gives 0xD83D and 0xDE00.
      units[piece.unitsWritten++] = static_cast<char16_t>(kHighSurrogateFirst + (offset >> 10));
      units[piece.unitsWritten++] = static_cast<char16_t>(kLowSurrogateFirst + (offset & 0x3FF));
    }
    piece.octetsRead += decoded.length;
  }
  return piece;
}

std::string utf8FromUtf16(std::u16string_view units) {
  std::string text;
  text.reserve(units.size());
  for (std::size_t index = 0; index < units.size(); ++index) {
    const char16_t unit = units[index];
    // The length is tested before the next unit is read. A high surrogate without a low one after
    // it is replaced alone, and the unit that follows is then judged by itself.
    if (isHighSurrogate(unit) && index + 1 < units.size() && isLowSurrogate(units[index + 1])) {
      const char16_t low = units[++index];
      appendUtf8(text, kFirstSupplementary + ((char32_t{unit} - kHighSurrogateFirst) << 10) +
                           (char32_t{low} - kLowSurrogateFirst));
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      appendUtf8(text, kReplacementCharacter);
    } else {
      appendUtf8(text, unit);
    }
  }
  return text;
}

}  // namespace certlist
