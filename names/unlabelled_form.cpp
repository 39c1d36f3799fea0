#include "names/unlabelled_form.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "basics/utf8.h"
#include "der/der_reader.h"
#include "der/object_identifier_text.h"

namespace certlist {

namespace {

// The X.680 PrintableString repertoire: letters, digits, space and ' ( ) + , - . / : = ?.
// Unlike the set the reader accepts, it holds neither "*" nor "&".
constexpr std::array<bool, 256> kPrintableStringOctets = [] {
  std::array<bool, 256> octets{};
  for (char c = 'A'; c <= 'Z'; ++c) octets[static_cast<std::uint8_t>(c)] = true;
  for (char c = 'a'; c <= 'z'; ++c) octets[static_cast<std::uint8_t>(c)] = true;
  for (char c = '0'; c <= '9'; ++c) octets[static_cast<std::uint8_t>(c)] = true;
  for (const char c : std::string_view(" '()+,-./:=?")) octets[static_cast<std::uint8_t>(c)] = true;
  return octets;
}();

bool isPrintableStringOctet(char octet) {
  return kPrintableStringOctets[static_cast<std::uint8_t>(octet)];
}

// The identifier of the string type the value re-encodes as; decided by the text alone.
std::optional<std::uint8_t> reencodingIdentifier(std::string_view value) {
  for (std::size_t offset = 0; offset < value.size(); ++offset) {
    if (!isPrintableStringOctet(value[offset])) {
      if (!isWellFormedUtf8(value)) return std::nullopt;
      return identifier::kUtf8String;
    }
  }
  return identifier::kPrintableString;
}

// The number of length octets (X.690 8.1.3, DER 10.1): one in the short form below 128, else
// one plus the fewest octets that hold the length.
std::size_t lengthOctetCount(std::size_t length) {
  if (length < 0x80) return 1;
  std::size_t count = 1;
  for (std::size_t rest = length; rest > 0; rest >>= 8) ++count;
  return count;
}

// Writes `octet` as two lowercase hexadecimal digits at `digits`; returns the position after.
char* writeHexOctet(char* digits, std::uint8_t octet) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  digits[0] = kDigits[static_cast<std::size_t>(octet >> 4)];
  digits[1] = kDigits[static_cast<std::size_t>(octet & 0x0F)];
  return digits + 2;
}

char* writeHexLength(char* digits, std::size_t length, std::size_t octetCount) {
  if (octetCount == 1) return writeHexOctet(digits, static_cast<std::uint8_t>(length));
  digits = writeHexOctet(digits, static_cast<std::uint8_t>(0x80 + octetCount - 1));
  for (std::size_t index = octetCount - 1; index > 0; --index) {
    digits = writeHexOctet(digits, static_cast<std::uint8_t>(length >> (8 * (index - 1))));
  }
  return digits;
}

// Appends the element's hexadecimal, sized once up front rather than grown digit by digit.
void appendHexElement(std::string& text, std::uint8_t identifierOctet, std::string_view content) {
  const std::size_t lengthOctets = lengthOctetCount(content.size());
  const std::size_t start = text.size();
  text.resize(start + 2 * (1 + lengthOctets + content.size()));
  char* digits = writeHexOctet(text.data() + start, identifierOctet);
  digits = writeHexLength(digits, content.size(), lengthOctets);
  for (const char octet : content) digits = writeHexOctet(digits, static_cast<std::uint8_t>(octet));
}

}  // namespace

bool appendUnlabelledAttributeText(std::string& text, const ObjectIdentifier& type,
                                   std::string_view value) {
  const std::optional<std::uint8_t> identifierOctet = reencodingIdentifier(value);
  if (!identifierOctet) return false;
  appendObjectIdentifierText(text, type);
  text += "=#";
  appendHexElement(text, *identifierOctet, value);
  return true;
}

std::optional<std::string> unlabelledAttributeText(const ObjectIdentifier& type,
                                                   std::string_view value) {
  std::string text;
  if (!appendUnlabelledAttributeText(text, type, value)) return std::nullopt;
  return text;
}

}  // namespace certlist
