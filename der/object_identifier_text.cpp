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

std::string objectIdentifierText(const ObjectIdentifier& identifier) {
  std::string text;
  appendObjectIdentifierText(text, identifier);
  return text;
}

}  // namespace certlist
