/*
 * Walks DER elements from the front of a byte range and decodes the primitive types built on them.
 * Element reads end in readAnyElement, which splits off identifier, length and content through
 * take; readExpectedElement adds the identifier test, and the typed readers then judge the content
 * octets. rest_ holds the octets still to be read and shrinks with each successful take, even if
 * the read fails afterwards, so a reader has no usable position after a failure. The functions at
 * the end take bare content, which lets them serve implicitly tagged fields as well.
 */
#include "certificates/der_reader.h"

#include <algorithm>

namespace certlist {

namespace {

// All five tag bits set announce a tag number continued in further octets, a form readAnyElement
// refuses.
constexpr std::uint8_t kHighTagNumberForm = 0x1F;
constexpr std::uint8_t kLongFormFlag = 0x80;
constexpr std::size_t kMostLengthOctets = 4;
constexpr std::uint64_t kLargestElement = 0xFFFFFFFF;
constexpr std::size_t kMostSmallIntegerOctets = 8;
// Four octets of 7 bits give at most 28 bits, so a sub-identifier fits the uint32_t it is gathered
// in.
constexpr std::size_t kMostSubIdentifierOctets = 4;
constexpr std::size_t kArcsWithoutCounting = Arcs::kInline;

}  // namespace

// Leaves rest_ untouched when fewer than n octets remain; asking for 0 octets succeeds with an
// empty view.
std::optional<Bytes> DerReader::take(std::size_t n) {
  if (n > rest_.size()) return std::nullopt;
  Bytes taken = rest_.first(n);
  rest_ = rest_.subspan(n);
  return taken;
}

// The outputs are complete only when this returns true; identifier may already be set on a
// failure.
bool DerReader::readAnyElement(std::uint8_t& identifier, Bytes& element, Bytes& content) {
  // Rule 1: the identifier octet and the first length octet.
  const Bytes start = rest_;
  const auto header = take(2);
  if (!header) return false;
  identifier = (*header)[0];
  const std::uint8_t firstLength = (*header)[1];

  // Rule 2: one identifier octet only.
  if ((identifier & kHighTagNumberForm) == kHighTagNumberForm) return false;

  std::uint64_t length = firstLength;
  std::size_t headerSize = 2;
  if ((firstLength & kLongFormFlag) != 0) {
    // Rules 4 to 6: 0x80 is the indefinite form; more than four length octets are refused.
    const std::size_t lengthOctets = firstLength & 0x7Fu;
    if (lengthOctets == 0 || lengthOctets > kMostLengthOctets) return false;
    const auto octets = take(lengthOctets);
    if (!octets) return false;
    // Rule 5: the fewest octets, and the short form below 128.
    if ((*octets)[0] == 0) return false;
    length = 0;
    // Big-endian, at most 32 bits, so neither this shift nor the sum with headerSize below can
    // overflow. 82 01 00 gives length 256 and headerSize 4, an element of 260 octets.
    for (const std::uint8_t octet : *octets) length = (length << 8) | octet;
    // 81 7F is refused here, because 127 fits the short form.
    if (length < 0x80) return false;
    headerSize += lengthOctets;
  }

  // Rule 7: the content inside the range, the whole element at most 2^32 - 1 octets.
  if (headerSize + length > kLargestElement) return false;
  const auto taken = take(static_cast<std::size_t>(length));
  if (!taken) return false;
  content = *taken;
  // start was saved before the first take, so the element's view includes its header.
  element = start.first(headerSize + content.size());
  return true;
}

// An element with another identifier is consumed all the same; callers with a choice ask nextIs
// first.
bool DerReader::readExpectedElement(std::uint8_t identifier, Bytes& element, Bytes& content) {
  std::uint8_t actual = 0;
  return readAnyElement(actual, element, content) && actual == identifier;
}

std::optional<Bytes> DerReader::readElement(std::uint8_t identifier) {
  Bytes element;
  Bytes content;
  if (!readExpectedElement(identifier, element, content)) return std::nullopt;
  return element;
}

std::optional<Bytes> DerReader::readContent(std::uint8_t identifier) {
  Bytes element;
  Bytes content;
  if (!readExpectedElement(identifier, element, content)) return std::nullopt;
  return content;
}

bool DerReader::readAnyContent(std::uint8_t& identifier, Bytes& content) {
  Bytes element;
  return readAnyElement(identifier, element, content);
}

// True with no content means the field is absent; false means it is there but malformed. A field
// present with zero octets gives an engaged, empty view, so callers can tell it from an absent
// one.
bool DerReader::readOptionalContent(std::uint8_t identifier, std::optional<Bytes>& content) {
  content.reset();
  if (!nextIs(identifier)) return true;
  content = readContent(identifier);
  return content.has_value();
}

bool DerReader::skipOptional(std::uint8_t identifier) {
  std::optional<Bytes> content;
  return readOptionalContent(identifier, content);
}

std::optional<std::int64_t> DerReader::readSmallInteger() {
  const auto integer = readInteger();
  // Eight octets fill an int64_t. 2^63 needs a ninth, leading 00 octet and is refused.
  if (!integer || integer->content.size() > kMostSmallIntegerOctets) return std::nullopt;
  // Sign-extend from the first octet, then shift in the rest.
  std::uint64_t value = integer->isNegative() ? ~std::uint64_t{0} : 0;
  // FF 7F starts from all ones and ends as -129; 00 80 starts from 0 and ends as 128.
  for (const std::uint8_t octet : integer->content) value = (value << 8) | octet;
  return static_cast<std::int64_t>(value);
}

std::optional<Integer> DerReader::readInteger() {
  const auto content = readContent(identifier::kInteger);
  if (!content || !isValidIntegerContent(*content)) return std::nullopt;
  return Integer{*content};
}

std::optional<BitString> DerReader::readBitString() {
  const auto content = readContent(identifier::kBitString);
  if (!content) return std::nullopt;
  return parseBitStringContent(*content);
}

std::optional<bool> DerReader::readBoolean() {
  const auto content = readContent(identifier::kBoolean);
  if (!content || content->size() != 1) return std::nullopt;
  // DER allows just 00 and FF. The result holds a value for both, so testing the optional asks
  // whether the read worked, not whether the boolean is true.
  if ((*content)[0] == 0x00) return false;
  if ((*content)[0] == 0xFF) return true;
  return std::nullopt;
}

std::optional<ObjectIdentifier> DerReader::readObjectIdentifier() {
  const auto content = readContent(identifier::kObjectIdentifier);
  if (!content) return std::nullopt;
  return parseObjectIdentifierContent(*content);
}

bool isValidIntegerContent(Bytes content) {
  if (content.empty()) return false;
  if (content.size() == 1) return true;
  // X.690 8.3.2: the first nine bits are neither all zero nor all one.
  const bool highBitOfSecond = (content[1] & 0x80) != 0;
  // 00 7F is refused, since 7F alone is 127; 00 80 stays, since 80 alone would be -128.
  if (content[0] == 0x00 && !highBitOfSecond) return false;
  if (content[0] == 0xFF && highBitOfSecond) return false;
  return true;
}

std::optional<BitString> parseBitStringContent(Bytes content) {
  if (content.empty()) return std::nullopt;
  const std::uint8_t unusedBits = content[0];
  const Bytes octets = content.subspan(1);
  if (unusedBits > 7) return std::nullopt;
  // A lone 00 is the empty bit string; a nonzero count without octets would make the subtraction
  // below wrap.
  if (octets.empty() && unusedBits != 0) return std::nullopt;
  // X.690 11.2.1: the unused bits are zero in DER.
  if (!octets.empty()) {
    // For 04 B0 the mask is 0x0F, the low four bits of B0 are zero, and the result is 8 - 4 = 4
    // bits.
    const std::uint8_t unusedMask = static_cast<std::uint8_t>((1u << unusedBits) - 1);
    if ((octets.back() & unusedMask) != 0) return std::nullopt;
  }
  return BitString{8 * octets.size() - unusedBits, octets};
}

std::optional<ObjectIdentifier> parseObjectIdentifierContent(Bytes content) {
  // With the last octet closing a sub-identifier, the loop cannot end with a half-gathered value.
  if (content.empty() || (content.back() & 0x80) != 0) return std::nullopt;
  ObjectIdentifier oid;
  // One arc per closing octet, plus one for the first sub-identifier's pair; a content this
  // short gives no more arcs than an ObjectIdentifier holds without allocating.
  if (content.size() >= kArcsWithoutCounting) {
    oid.arcs.reserve(1 + static_cast<std::size_t>(std::ranges::count_if(
                             content, [](std::uint8_t octet) { return (octet & 0x80) == 0; })));
  }
  std::uint32_t value = 0;
  std::size_t octetsInSubIdentifier = 0;
  for (const std::uint8_t octet : content) {
    if (++octetsInSubIdentifier > kMostSubIdentifierOctets) return std::nullopt;
    value = (value << 7) | (octet & 0x7F);
    if ((octet & 0x80) != 0) continue;
    // No arcs yet marks the first sub-identifier. 0x55 is 85, giving 2 and 85 - 80 = 5; 0x2A is
    // 42, giving 1 and 2.
    if (oid.arcs.empty()) {
      // X.690 8.19.4: the first sub-identifier packs the first two arcs.
      const std::uint32_t first = value < 80 ? value / 40 : 2;
      oid.arcs.push_back(first);
      oid.arcs.push_back(value - 40 * first);
    } else {
      oid.arcs.push_back(value);
    }
    value = 0;
    octetsInSubIdentifier = 0;
  }
  return oid;
}

}  // namespace certlist
