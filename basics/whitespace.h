#pragma once

#include <cstdint>

namespace certlist {

// White space in a text: space, tab, the line ends LF and CR, vertical tab and form feed (the C
// locale's, which PEM (RFC 7468) and a text file mistaken for DER both use).
[[nodiscard]] constexpr bool isWhitespace(std::uint8_t octet) {
  return octet == ' ' || (octet >= '\t' && octet <= '\r');
}

}  // namespace certlist
