/*
 * Checks and converts the string values found in names. Checking and conversion are separate
 * steps, so a caller can validate a value without building its text. checkAttributeValue picks the
 * rule by identifier octet, and appendAttributeValueText relies on that check having passed, since
 * it has no way to report failure. decodeAttributeValue runs both in that order.
 */
#include "certificates/attribute_value.h"

#include <array>

#include "basics/utf16.h"
#include "basics/utf8.h"
#include "der/der_reader.h"

namespace certlist {

namespace {

constexpr const char* kUnsupportedStringType = "unsupported string type: ";
constexpr const char* kInvalidUtf8String = "invalid UTF-8 string";
constexpr const char* kInvalidPrintableString = "invalid PrintableString";
constexpr const char* kInvalidIa5String = "invalid IA5String";
constexpr const char* kInvalidBmpString = "invalid BMPString";

// X.680 41.4 PrintableString, plus the asterisk and ampersand that real certificates carry.
constexpr std::array<bool, 256> kAcceptedPrintable = [] {
  std::array<bool, 256> accepted{};
  for (int c = 'A'; c <= 'Z'; ++c) accepted[static_cast<std::size_t>(c)] = true;
  for (int c = 'a'; c <= 'z'; ++c) accepted[static_cast<std::size_t>(c)] = true;
  for (int c = '0'; c <= '9'; ++c) accepted[static_cast<std::size_t>(c)] = true;
  for (const char c : std::string_view(" '()+,-./:=?*&")) {
    accepted[static_cast<unsigned char>(c)] = true;
  }
  return accepted;
}();

Check checkPrintableString(Bytes content) {
  for (const std::uint8_t octet : content) {
    // The table has an entry for each of the 256 octet values, so the index needs no range check.
    if (!kAcceptedPrintable[octet]) return Failure(kInvalidPrintableString);
  }
  return {};
}

Check checkIa5String(Bytes content) {
  for (const std::uint8_t octet : content) {
    if (octet >= 0x80) return Failure(kInvalidIa5String);
  }
  return {};
}

// BMPString: big-endian UTF-16 code units. One trailing zero unit is a terminator that some
// encoders add, and is dropped; unpaired surrogates become U+FFFD rather than failing the name.
void appendBmpStringText(std::string& out, Bytes content) {
  if (content.size() >= 2 && content[content.size() - 2] == 0 && content.back() == 0) {
    content = content.first(content.size() - 2);
  }
  // A code unit takes at most 3 octets in UTF-8, and a surrogate pair 4 for two units, so 1.5
  // times the input is enough: 10 octets are 5 units and need at most 15.
  out.reserve(out.size() + content.size() + content.size() / 2);
  appendUtf8FromUtf16(out, content.size() / 2, [content](std::size_t index) {
    // High octet first: 20 AC becomes 0x20AC, the euro sign.
    return static_cast<char16_t>(content[2 * index] << 8 | content[2 * index + 1]);
  });
}

}  // namespace

Check checkAttributeValue(std::uint8_t valueIdentifier, Bytes content) {
  switch (valueIdentifier) {
    case identifier::kUtf8String:
      if (!isWellFormedUtf8(asText(content))) return Failure(kInvalidUtf8String);
      return {};
    case identifier::kPrintableString:
      return checkPrintableString(content);
    case identifier::kTeletexString:
      // No T.61 mapping: the octets stand as they are.
      return {};
    case identifier::kIa5String:
      return checkIa5String(content);
    case identifier::kBmpString:
      // An odd size would leave half a code unit, which the division by 2 in appendBmpStringText
      // would silently drop. Empty content passes.
      if (content.size() % 2 != 0) return Failure(kInvalidBmpString);
      return {};
    default:
      // The identifier appears in decimal, so 0x1C ends the text with 28.
      return Failure(kUnsupportedStringType + std::to_string(valueIdentifier));
  }
}

void appendAttributeValueText(std::string& text, std::uint8_t valueIdentifier, Bytes content) {
  if (valueIdentifier == identifier::kBmpString) {
    appendBmpStringText(text, content);
  } else {
    text += asText(content);
  }
}

Result<std::string> decodeAttributeValue(std::uint8_t valueIdentifier, Bytes content) {
  if (Check value = checkAttributeValue(valueIdentifier, content); !value.ok()) {
    return std::move(value.failure());
  }
  std::string text;
  appendAttributeValueText(text, valueIdentifier, content);
  return text;
}

}  // namespace certlist
