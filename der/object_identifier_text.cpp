#include "der/object_identifier_text.h"

#include <array>
#include <charconv>

namespace certlist {

void appendObjectIdentifierText(std::string& text, const ObjectIdentifier& identifier) {
  std::array<char, 10> digits;  // an arc is at most 4,294,967,295
  bool first = true;
  for (const std::uint32_t arc : identifier.arcs) {
    if (!first) text += '.';
    first = false;
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), arc);
    text.append(digits.data(), written.ptr);
  }
}

void appendObjectIdentifierTextOfContent(std::string& text, Bytes validContent) {
  // Written in place: room for the longest text the content can give, cut back at the end. A
  // sub-identifier of k octets (k at most 4) is below 2^(7k), so at most 2k + 1 digits, and
  // takes one full stop: 4 characters per octet at most; the first one's "2." and digits stay
  // within that too.
  const std::size_t room = 4 * validContent.size() + 2;
  const std::size_t start = text.size();
  text.resize(start + room);
  char* const begin = text.data() + start;
  char* const end = begin + room;
  char* out = begin;
  bool first = true;
  std::uint32_t value = 0;
  for (const std::uint8_t octet : validContent) {
    value = (value << 7) | (octet & 0x7Fu);
    if ((octet & 0x80) != 0) continue;
    if (first) {
      // X.690 8.19.4: the first sub-identifier packs the first two arcs.
      const std::uint32_t firstArc = value < 80 ? value / 40 : 2;
      out = std::to_chars(out, end, firstArc).ptr;
      *out++ = '.';
      out = std::to_chars(out, end, value - 40 * firstArc).ptr;
      first = false;
    } else {
      *out++ = '.';
      out = std::to_chars(out, end, value).ptr;
    }
    value = 0;
  }
  text.resize(start + static_cast<std::size_t>(out - begin));
}

std::string objectIdentifierText(const ObjectIdentifier& identifier) {
  std::string text;
  appendObjectIdentifierText(text, identifier);
  return text;
}

}  // namespace certlist
