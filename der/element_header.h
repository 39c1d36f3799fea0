#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "basics/bytes.h"

namespace certlist {

// The identifier and length octets of one element, as the element rules read them.
struct ElementHeader {
  std::uint8_t identifier = 0;
  std::size_t headerSize = 0;       // identifier and length octets: 2 to 6
  std::uint64_t contentLength = 0;  // headerSize + contentLength <= 4,294,967,295

  std::uint64_t elementSize() const { return headerSize + contentLength; }
};

// What readElementHeader made of the octets it was given.
enum class HeaderRead {
  kComplete,  // the header holds; header tells its size and the content length
  kNeedMore,  // the octets end inside the header: more octets may still complete it
  kRefused,   // the element rules refuse the header, whatever octets follow
};

// The most octets an element header can take: the identifier, 0x84 and four length octets.
inline constexpr std::size_t kLargestElementHeader = 6;

// Whether an identifier octet begins the high-tag-number form (X.690 8.1.2.4: tag number bits
// all one, the number in the octets after it), which the element rules refuse: they take one
// identifier octet, tag numbers 0 to 30.
[[nodiscard]] constexpr bool beginsHighTagNumber(std::uint8_t identifier) {
  constexpr std::uint8_t kHighTagNumberForm = 0x1F;
  return (identifier & kHighTagNumberForm) == kHighTagNumberForm;
}

// Reads the header of the element that begins at the front of octets, by the element rules
// (X.690 8.1.2, 8.1.3 and 10.1): one identifier octet (tag numbers 0 to 30; the high-tag-number
// form is refused), a definite length in the short form or in the long form with one to four
// octets and in the fewest octets, and a whole element of at most 4,294,967,295 octets. Looks at
// no more than the first kLargestElementHeader octets and nothing beyond them: whether the
// content is there is the caller's to check. header is set only on kComplete.
//
// The certificate walk reads every element through it, and the splitter finds where one
// certificate ends with it, so the two cut a bundle at the same places.
[[nodiscard]] inline HeaderRead readElementHeader(Bytes octets, ElementHeader& header) {
  constexpr std::uint8_t kLongFormFlag = 0x80;
  constexpr std::size_t kMostLengthOctets = 4;
  constexpr std::uint64_t kLargestElement = 0xFFFFFFFF;

  // The identifier octet and the first length octet.
  if (octets.size() < 2) return HeaderRead::kNeedMore;
  const std::uint8_t identifier = octets[0];
  const std::uint8_t firstLength = octets[1];

  // One identifier octet only.
  if (beginsHighTagNumber(identifier)) return HeaderRead::kRefused;

  // The short form, as most elements of a certificate stand: 2 + 127 octets at most, so far
  // below the largest element that the size test below has nothing to refuse.
  if ((firstLength & kLongFormFlag) == 0) {
    header.identifier = identifier;
    header.headerSize = 2;
    header.contentLength = firstLength;
    return HeaderRead::kComplete;
  }

  std::uint64_t length = firstLength;
  std::size_t headerSize = 2;
  if ((firstLength & kLongFormFlag) != 0) {
    // 0x80 is the indefinite form; more than four length octets are refused.
    const std::size_t lengthOctets = firstLength & 0x7Fu;
    if (lengthOctets == 0 || lengthOctets > kMostLengthOctets) return HeaderRead::kRefused;
    if (lengthOctets > octets.size() - 2) return HeaderRead::kNeedMore;
    const Bytes lengthValue = octets.subspan(2, lengthOctets);
    // The fewest octets, and the short form below 128.
    if (lengthValue[0] == 0) return HeaderRead::kRefused;
    length = 0;
    for (const std::uint8_t octet : lengthValue) length = (length << 8) | octet;
    if (length < 0x80) return HeaderRead::kRefused;
    headerSize += lengthOctets;
  }

  if (length > kLargestElement - headerSize) return HeaderRead::kRefused;
  header.identifier = identifier;
  header.headerSize = headerSize;
  header.contentLength = length;
  return HeaderRead::kComplete;
}

// The length octets of a content of that many octets as the element rules write them (X.690
// 8.1.3 and 10.1): the short form below 128, else 0x80 plus the count of the fewest octets that
// hold the length, then those octets, the most significant first. readElementHeader reads them
// back, and nothing else.
struct LengthOctets {
  std::array<std::uint8_t, kLargestElementHeader - 1> octets{};
  std::size_t size = 0;

  Bytes view() const { return Bytes(octets.data(), size); }
};

[[nodiscard]] inline LengthOctets derLengthOctets(std::uint32_t contentLength) {
  LengthOctets length;
  if (contentLength < 0x80) {
    length.octets[0] = static_cast<std::uint8_t>(contentLength);
    length.size = 1;
    return length;
  }
  std::size_t valueOctets = 0;
  for (std::uint32_t rest = contentLength; rest > 0; rest >>= 8) ++valueOctets;
  length.octets[0] = static_cast<std::uint8_t>(0x80 | valueOctets);
  for (std::size_t index = 0; index < valueOctets; ++index) {
    length.octets[1 + index] =
        static_cast<std::uint8_t>(contentLength >> (8 * (valueOctets - 1 - index)));
  }
  length.size = 1 + valueOctets;
  return length;
}

}  // namespace certlist
