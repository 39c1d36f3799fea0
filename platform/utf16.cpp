#include "platform/utf16.h"

#include <cstdint>

namespace certlist {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char16_t kHighSurrogateFirst = 0xD800;
constexpr char16_t kLowSurrogateFirst = 0xDC00;
constexpr char16_t kLowSurrogateLast = 0xDFFF;

// The sequence length that a lead octet announces (0: none begins with it) and the range its
// second octet must lie in; the narrowed ranges after E0, ED, F0 and F4 exclude overlong forms,
// surrogates and code points above U+10FFFF (RFC 3629, section 4).
struct LeadOctet {
  std::size_t length;
  std::uint8_t secondLow;
  std::uint8_t secondHigh;
};

LeadOctet leadOctet(std::uint8_t octet) {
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
    const std::uint8_t low = length == 1 ? lead.secondLow : 0x80;
    const std::uint8_t high = length == 1 ? lead.secondHigh : 0xBF;
    if (next < low || next > high) return {kReplacementCharacter, length};
    codePoint = codePoint << 6 | (next & 0x3Fu);
    ++length;
  }
  return {codePoint, length};
}

void appendUtf8(std::string& out, char32_t codePoint) {
  const auto octet = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
  if (codePoint < 0x80) {
    octet(codePoint);
  } else if (codePoint < 0x800) {
    octet(0xC0 | (codePoint >> 6));
    octet(0x80 | (codePoint & 0x3F));
  } else if (codePoint < kFirstSupplementary) {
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
      if (room < 2) break;
      const char32_t offset = decoded.codePoint - kFirstSupplementary;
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
