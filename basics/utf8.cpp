#include "basics/utf8.h"

#include <cstdint>
#include <cstring>

namespace certlist {

namespace {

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

std::uint8_t octetAt(std::string_view text, std::size_t offset) {
  return static_cast<std::uint8_t>(text[offset]);
}

bool isContinuation(std::uint8_t octet) {
  return (octet & 0xC0) == 0x80;
}

// Whether any of the eight octets at octets has its high bit set.
bool hasNonAsciiOctet(const char* octets) {
  std::uint64_t word = 0;
  std::memcpy(&word, octets, sizeof word);
  return (word & 0x8080808080808080u) != 0;
}

// Inline, so that the well-formedness checks, which need no code point, drop its making.
inline Utf8Sequence decodeSequence(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return {};
  const std::uint8_t first = octetAt(text, offset);
  if (first < 0x80) return {first, 1, true};
  const LeadOctet lead = leadOctet(first);
  if (lead.length == 0) return {kReplacementCharacter, 1, false};
  // A sequence cut short or broken off is replaced as far as it went.
  const std::size_t available = text.size() - offset;
  if (available < 2) return {kReplacementCharacter, 1, false};
  const std::uint8_t second = octetAt(text, offset + 1);
  if (second < lead.secondLow || second > lead.secondHigh) return {kReplacementCharacter, 1, false};
  // The lead octet's payload (five, four or three low bits), then six bits from each octet.
  char32_t codePoint = (first & (0x7Fu >> lead.length)) << 6 | (second & 0x3Fu);
  for (std::size_t length = 2; length < lead.length; ++length) {
    if (length == available) return {kReplacementCharacter, length, false};
    const std::uint8_t next = octetAt(text, offset + length);
    if (!isContinuation(next)) return {kReplacementCharacter, length, false};
    codePoint = codePoint << 6 | (next & 0x3Fu);
  }
  return {codePoint, lead.length, true};
}

}  // namespace

Utf8Sequence decodeUtf8Sequence(std::string_view text, std::size_t offset) {
  return decodeSequence(text, offset);
}

std::size_t wellFormedSequenceLength(std::string_view text, std::size_t offset) {
  const Utf8Sequence sequence = decodeSequence(text, offset);
  return sequence.wellFormed ? sequence.length : 0;
}

bool isWellFormedUtf8(std::string_view text) {
  std::size_t offset = 0;
  while (offset < text.size()) {
    // Runs of ASCII, eight octets at a time: most values are nothing else.
    while (text.size() - offset >= 8 && !hasNonAsciiOctet(text.data() + offset)) offset += 8;
    if (offset == text.size()) break;
    const std::size_t length = wellFormedSequenceLength(text, offset);
    if (length == 0) return false;
    offset += length;
  }
  return true;
}

void appendUtf8(std::string& out, char32_t codePoint) {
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
