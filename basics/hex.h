#pragma once

#include <string>

#include "basics/bytes.h"

namespace certlist {

// Appends each octet as two lowercase hexadecimal digits, the high four bits first.
inline void appendHex(std::string& out, Bytes octets) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (const std::uint8_t octet : octets) {
    out += kDigits[octet >> 4];
    out += kDigits[octet & 0x0F];
  }
}

}  // namespace certlist
