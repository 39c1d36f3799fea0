#pragma once

#include <cstdint>

#include "basics/bytes.h"
#include "der/element_header.h"

namespace certlist {

// The header of an element that may carry a BER indefinite length (X.690 8.1.3.6): a constructed
// identifier followed by the length octet 0x80, its content ended by the end-of-contents octets
// 00 00. Encoders of PKCS#7 (RFC 2315) and CMS (RFC 5652) messages write the wrappers around the
// certificates so; the certificates themselves keep the element rules.
struct BerElementHeader {
  ElementHeader header;     // for an indefinite length: headerSize 2, contentLength 0
  bool indefinite = false;  // the content runs to its end-of-contents octets
};

// Reads the header of the element at the front of octets: an indefinite length when the
// identifier is constructed (0x20 set, one identifier octet) and the length octet is 0x80;
// otherwise exactly as readElementHeader, whose results it gives. Looks at no more than
// kLargestElementHeader octets. header is set only on kComplete.
[[nodiscard]] inline HeaderRead readBerElementHeader(Bytes octets, BerElementHeader& header) {
  constexpr std::uint8_t kConstructed = 0x20;
  constexpr std::uint8_t kIndefiniteLength = 0x80;

  if (octets.size() >= 2 && octets[1] == kIndefiniteLength && (octets[0] & kConstructed) != 0 &&
      !beginsHighTagNumber(octets[0])) {
    header.header = ElementHeader{octets[0], 2, 0};
    header.indefinite = true;
    return HeaderRead::kComplete;
  }
  ElementHeader definite;
  const HeaderRead read = readElementHeader(octets, definite);
  if (read == HeaderRead::kComplete) header = BerElementHeader{definite, false};
  return read;
}

// Whether a header read by readBerElementHeader is the end-of-contents marker 00 00 (X.690
// 8.1.5) that closes an indefinite length.
inline bool isEndOfContents(const BerElementHeader& header) {
  return !header.indefinite && header.header.identifier == 0x00 && header.header.contentLength == 0;
}

}  // namespace certlist
