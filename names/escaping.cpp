#include "names/escaping.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "basics/utf8.h"

namespace certlist {

namespace {

// What an octet calls for, looked up in one step so that plain runs cost one test per octet.
enum class OctetClass : std::uint8_t {
  plain,       // copied as it is
  special,     // RFC 4514 section 2.4: , + " \ < > ; are escaped wherever they stand
  space,       // escaped as the first or the last character
  numberSign,  // escaped as the first character
  nonAscii,    // begins a multi-octet sequence, or is an octet that begins none
};

constexpr std::array<OctetClass, 256> kOctetClasses = [] {
  std::array<OctetClass, 256> classes{};
  for (const char special : std::string_view(",+\"\\<>;")) {
    classes[static_cast<std::uint8_t>(special)] = OctetClass::special;
  }
  classes[' '] = OctetClass::space;
  classes['#'] = OctetClass::numberSign;
  for (std::size_t octet = 0x80; octet < classes.size(); ++octet) {
    classes[octet] = OctetClass::nonAscii;
  }
  return classes;
}();

// The same for a value known to be well-formed UTF-8: an octet of a multi-octet sequence is
// never one of the escaped ASCII characters, so every octet of 0x80 and above is copied as it is.
constexpr std::array<OctetClass, 256> kWellFormedOctetClasses = [] {
  std::array<OctetClass, 256> classes = kOctetClasses;
  for (std::size_t octet = 0x80; octet < classes.size(); ++octet) {
    classes[octet] = OctetClass::plain;
  }
  return classes;
}();

bool needsEscape(OctetClass octetClass, std::size_t offset, std::size_t length) {
  switch (octetClass) {
    case OctetClass::special:
      return true;
    case OctetClass::space:
      return offset == 0 || offset == length - 1;
    case OctetClass::numberSign:
      return offset == 0;
    case OctetClass::plain:
    case OctetClass::nonAscii:
      break;
  }
  return false;
}

}  // namespace

void appendEscapedAttributeValue(std::string& text, std::string_view value, TextForm form) {
  const std::array<OctetClass, 256>& classes =
      form == TextForm::kUtf8 ? kWellFormedOctetClasses : kOctetClasses;
  const auto classOf = [&classes](char octet) { return classes[static_cast<std::uint8_t>(octet)]; };
  // Octets that pass unchanged are copied in runs, not one by one.
  std::size_t runStart = 0;
  std::size_t offset = 0;
  while (offset < value.size()) {
    // Most values are plain ASCII from end to end.
    while (classOf(value[offset]) == OctetClass::plain) {
      if (++offset == value.size()) {
        text.append(value.data() + runStart, offset - runStart);
        return;
      }
    }
    const OctetClass octetClass = classOf(value[offset]);
    if (octetClass != OctetClass::nonAscii) {
      if (needsEscape(octetClass, offset, value.size())) {
        text.append(value.data() + runStart, offset - runStart);
        text += '\\';
        runStart = offset;  // the character itself starts the next run
      }
      ++offset;
    } else if (const std::size_t sequenceLength = wellFormedSequenceLength(value, offset)) {
      offset += sequenceLength;
    } else {
      text.append(value.data() + runStart, offset - runStart);
      appendUtf8(text, kReplacementCharacter);
      runStart = ++offset;
    }
  }
  text.append(value.data() + runStart, offset - runStart);
}

std::string escapeAttributeValue(std::string_view value) {
  std::string text;
  text.reserve(value.size());
  appendEscapedAttributeValue(text, value);
  return text;
}

}  // namespace certlist
