#pragma once

#include <cstddef>
#include <cstdint>

#include "basics/bytes.h"

namespace certlist {

// Reads again, element by element, a range whose every element a DerReader has already
// accepted in this run, as the listing does with a subject name that checkName passed before
// its text is written.
//
// Why it is safe without the element rules' tests: the octets are the same as when DerReader
// read them, so each header is one identifier octet and a short-form length or 0x81 to 0x84
// followed by that many length octets, and each content lies inside the range that holds it.
// Handed any other range it would read past it, so it takes only ranges that passed those
// tests. Its reads are a DerReader's reads in the same order, and give the same views.
class AcceptedElementReader {
 public:
  explicit AcceptedElementReader(Bytes acceptedRange) : rest_(acceptedRange) {}

  bool atEnd() const { return rest_.empty(); }

  // The identifier octet and the content octets of the next element.
  [[nodiscard]] Bytes readContent(std::uint8_t& identifier) {
    constexpr std::uint8_t kLongFormFlag = 0x80;
    identifier = rest_[0];
    std::size_t length = rest_[1];
    std::size_t headerSize = 2;
    if ((length & kLongFormFlag) != 0) {
      const std::size_t lengthOctets = length & 0x7Fu;
      length = 0;
      for (std::size_t i = 0; i < lengthOctets; ++i) length = (length << 8) | rest_[2 + i];
      headerSize += lengthOctets;
    }
    return take(headerSize + length).subspan(headerSize);
  }

  // The content octets of the next element.
  [[nodiscard]] Bytes readContent() {
    std::uint8_t identifier = 0;
    return readContent(identifier);
  }

 private:
  // Takes the next n octets, which the accepted range holds. The only code that moves the
  // position.
  Bytes take(std::size_t n) {
    const Bytes taken = rest_.first(n);
    rest_ = rest_.subspan(n);
    return taken;
  }

  Bytes rest_;
};

}  // namespace certlist
