#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "basics/bytes.h"
#include "der/element_header.h"
#include "der/object_identifier.h"

namespace certlist {

// Identifier octets (X.690 8.1.2), taken whole: class, constructed flag and tag number.
namespace identifier {
inline constexpr std::uint8_t kBoolean = 0x01;
inline constexpr std::uint8_t kInteger = 0x02;
inline constexpr std::uint8_t kBitString = 0x03;
inline constexpr std::uint8_t kOctetString = 0x04;
inline constexpr std::uint8_t kNull = 0x05;
inline constexpr std::uint8_t kObjectIdentifier = 0x06;
inline constexpr std::uint8_t kUtf8String = 0x0C;
inline constexpr std::uint8_t kPrintableString = 0x13;
inline constexpr std::uint8_t kTeletexString = 0x14;
inline constexpr std::uint8_t kIa5String = 0x16;
inline constexpr std::uint8_t kUtcTime = 0x17;
inline constexpr std::uint8_t kGeneralizedTime = 0x18;
inline constexpr std::uint8_t kBmpString = 0x1E;
inline constexpr std::uint8_t kSequence = 0x30;
inline constexpr std::uint8_t kSet = 0x31;
}  // namespace identifier

// The content of a BIT STRING: its length in bits and the octets after the unused-bits octet.
struct BitString {
  std::size_t bitLength = 0;
  Bytes octets;
};

// An INTEGER of any size: its content octets, two's complement, most significant first, in the
// fewest octets (at least one).
struct Integer {
  Bytes content;

  bool isNegative() const { return (content[0] & 0x80) != 0; }
  bool isZero() const { return content.size() == 1 && content[0] == 0; }
  bool isPositive() const { return !isNegative() && !isZero(); }
};

// One element as read: the element whole (identifier, length and content octets) and its
// content octets, both views into the reader's range.
struct Element {
  Bytes whole;
  Bytes content;
};

// Reads DER elements (X.690 10) from the front of an octet range it does not own.
//
// The reader holds the octets of its range not yet read. Each read either succeeds, hands out
// its result and moves past what it consumed, or fails; after a failure the reader must not be
// used again. No read ever looks beyond the range. An element's content is read through a new
// DerReader over that content, so nested reads can never overrun the element that holds them.
//
// The element rules: one identifier octet (tag numbers 0 to 30; the high-tag-number form is
// refused), a definite length in the short form or in the long form with one to four octets and
// in the fewest octets, and the whole element, at most 4,294,967,295 octets, inside the range.
class DerReader {
 public:
  explicit DerReader(Bytes range) : rest_(range) {}

  // Whether every octet of the range has been read.
  bool atEnd() const { return rest_.empty(); }

  // Whether at least one octet remains and the next one equals identifier. Reads nothing.
  bool nextIs(std::uint8_t identifier) const { return !rest_.empty() && rest_[0] == identifier; }

  // The next element whole (identifier, length and content octets). Fails when the element
  // rules refuse it or its identifier octet is not identifier.
  [[nodiscard]] std::optional<Bytes> readElement(std::uint8_t identifier);

  // The content octets of the next element; fails as readElement.
  [[nodiscard]] std::optional<Bytes> readContent(std::uint8_t identifier);

  // The next element whole and its content, from one read of its header, for an element that
  // is kept whole and walked as well; fails as readElement.
  [[nodiscard]] std::optional<Element> readElementAndContent(std::uint8_t identifier);

  // The identifier octet and the content octets of the next element, whatever its identifier.
  // Fails when the element rules refuse it; then identifier and content are unspecified.
  [[nodiscard]] bool readAnyContent(std::uint8_t& identifier, Bytes& content);

  // Reads the next element only when the next octet equals identifier: content then holds its
  // content octets; otherwise content is empty (std::nullopt) and nothing moves. Fails when the
  // element is there and readContent(identifier) refuses it.
  [[nodiscard]] bool readOptionalContent(std::uint8_t identifier, std::optional<Bytes>& content);

  // As readOptionalContent, handing out nothing.
  [[nodiscard]] bool skipOptional(std::uint8_t identifier);

  // An INTEGER of at most 8 content octets, as a signed 64-bit value.
  [[nodiscard]] std::optional<std::int64_t> readSmallInteger();

  // An INTEGER of any size.
  [[nodiscard]] std::optional<Integer> readInteger();

  // A BIT STRING: at least one content octet; unused bits 0 to 7, 0 when no octet follows, and
  // the unused low bits of the last octet zero.
  [[nodiscard]] std::optional<BitString> readBitString();

  // A BOOLEAN: one content octet, 0x00 (false) or 0xFF (true).
  [[nodiscard]] std::optional<bool> readBoolean();

  // An OBJECT IDENTIFIER: a non-empty content of sub-identifiers of at most four octets each,
  // the last one closed (high bit clear).
  [[nodiscard]] std::optional<ObjectIdentifier> readObjectIdentifier();

 private:
  // Reads one element by the element rules; element covers it whole, content its content.
  [[nodiscard]] bool readAnyElement(std::uint8_t& identifier, Bytes& element, Bytes& content);
  // As readAnyElement, failing also when the identifier octet is not identifier.
  [[nodiscard]] bool readExpectedElement(std::uint8_t identifier, Bytes& element, Bytes& content);

  // Takes the next n octets, when that many remain. The only code that moves the position.
  [[nodiscard]] std::optional<Bytes> take(std::size_t n);

  Bytes rest_;
};

// The element reads run for every element of every certificate, so they are defined here,
// where the walk's calls inline.

inline std::optional<Bytes> DerReader::take(std::size_t n) {
  if (n > rest_.size()) return std::nullopt;
  Bytes taken = rest_.first(n);
  rest_ = rest_.subspan(n);
  return taken;
}

inline bool DerReader::readAnyElement(std::uint8_t& identifier, Bytes& element, Bytes& content) {
  ElementHeader header;
  if (readElementHeader(rest_, header) != HeaderRead::kComplete) return false;
  // The whole element inside the range; readElementHeader bounds its size by 2^32 - 1.
  const auto taken = take(static_cast<std::size_t>(header.elementSize()));
  if (!taken) return false;
  identifier = header.identifier;
  element = *taken;
  content = taken->subspan(header.headerSize);
  return true;
}

inline bool DerReader::readExpectedElement(std::uint8_t identifier, Bytes& element,
                                           Bytes& content) {
  std::uint8_t actual = 0;
  return readAnyElement(actual, element, content) && actual == identifier;
}

inline std::optional<Bytes> DerReader::readElement(std::uint8_t identifier) {
  Bytes element;
  Bytes content;
  if (!readExpectedElement(identifier, element, content)) return std::nullopt;
  return element;
}

inline std::optional<Bytes> DerReader::readContent(std::uint8_t identifier) {
  Bytes element;
  Bytes content;
  if (!readExpectedElement(identifier, element, content)) return std::nullopt;
  return content;
}

inline std::optional<Element> DerReader::readElementAndContent(std::uint8_t identifier) {
  Element element;
  if (!readExpectedElement(identifier, element.whole, element.content)) return std::nullopt;
  return element;
}

inline bool DerReader::readAnyContent(std::uint8_t& identifier, Bytes& content) {
  Bytes element;
  return readAnyElement(identifier, element, content);
}

inline bool DerReader::readOptionalContent(std::uint8_t identifier, std::optional<Bytes>& content) {
  content.reset();
  if (!nextIs(identifier)) return true;
  content = readContent(identifier);
  return content.has_value();
}

inline bool DerReader::skipOptional(std::uint8_t identifier) {
  std::optional<Bytes> content;
  return readOptionalContent(identifier, content);
}

// The INTEGER rule on a content: at least one octet, in the fewest octets.
[[nodiscard]] bool isValidIntegerContent(Bytes content);

// The BIT STRING rule on a content; the bit string when it holds.
[[nodiscard]] std::optional<BitString> parseBitStringContent(Bytes content);

// The object identifier rules on a content; the arcs when they hold.
[[nodiscard]] std::optional<ObjectIdentifier> parseObjectIdentifierContent(Bytes content);

// Whether the object identifier rules hold for a content, without building its arcs.
[[nodiscard]] bool isValidObjectIdentifierContent(Bytes content);

// Whether a content that passed the object identifier rules has exactly these arcs, compared
// sub-identifier by sub-identifier without building them; superfluous 0x80 octets change no arc.
[[nodiscard]] bool hasArcs(Bytes validContent, std::span<const std::uint32_t> arcs);

}  // namespace certlist
