#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace certlist {

// A view of octets that lie elsewhere (in the input bytes, as a rule). Cheap to copy.
using Bytes = std::span<const std::uint8_t>;

// A text built from octets exactly as they stand, zero octets included.
inline std::string_view asText(Bytes octets) {
  return {reinterpret_cast<const char*>(octets.data()), octets.size()};
}

}  // namespace certlist
