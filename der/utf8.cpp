#include "der/utf8.h"

#include <cstdint>
#include <cstring>

#include "der/utf8_sequence.h"

namespace certlist {

namespace {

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

}  // namespace

std::size_t wellFormedSequenceLength(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return 0;
  const LeadOctet lead = leadOctet(octetAt(text, offset));
  if (lead.length <= 1) return lead.length;
  if (text.size() - offset < lead.length) return 0;
  const std::uint8_t second = octetAt(text, offset + 1);
  if (second < lead.secondLow || second > lead.secondHigh) return 0;
  for (std::size_t index = 2; index < lead.length; ++index) {
    if (!isContinuation(octetAt(text, offset + index))) return 0;
  }
  return lead.length;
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

}  // namespace certlist
