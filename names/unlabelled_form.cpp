#include "names/unlabelled_form.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "basics/hex.h"
#include "basics/utf8.h"
#include "der/der_reader.h"
#include "der/element_header.h"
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
std::optional<std::uint8_t> reencodingIdentifier(std::string_view value, TextForm form) {
  for (std::size_t offset = 0; offset < value.size(); ++offset) {
    if (!isPrintableStringOctet(value[offset])) {
      if (form != TextForm::kUtf8 && !isWellFormedUtf8(value)) return std::nullopt;
      return identifier::kUtf8String;
    }
  }
  return identifier::kPrintableString;
}

// Appends the element's hexadecimal, sized once up front rather than grown digit by digit.
void appendHexElement(std::string& text, std::uint8_t identifierOctet, std::string_view content) {
  // A value comes out of a certificate element, so it is shorter than 4 GiB.
  const LengthOctets length = derLengthOctets(static_cast<std::uint32_t>(content.size()));
  const std::size_t start = text.size();
  text.resize(start + 2 * (1 + length.size + content.size()));
  char* digits = writeHexOctet(text.data() + start, identifierOctet);
  for (const std::uint8_t octet : length.view()) digits = writeHexOctet(digits, octet);
  writeLowercaseHex(digits,
                    Bytes(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}

}  // namespace

bool appendUnlabelledAttributeText(std::string& text, const ObjectIdentifier& type,
                                   std::string_view value) {
  const std::optional<std::uint8_t> identifierOctet =
      reencodingIdentifier(value, TextForm::kAnyOctets);
  if (!identifierOctet) return false;
  appendObjectIdentifierText(text, type);
  text += "=#";
  appendHexElement(text, *identifierOctet, value);
  return true;
}

bool appendUnlabelledAttributeTextOfContent(std::string& text, Bytes typeContent,
                                            std::string_view value, TextForm form) {
  const std::optional<std::uint8_t> identifierOctet = reencodingIdentifier(value, form);
  if (!identifierOctet) return false;
  appendObjectIdentifierTextOfContent(text, typeContent);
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
