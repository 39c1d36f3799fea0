#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace certlist {

// A view of octets that lie elsewhere (in the input bytes, as a rule). Cheap to copy.
using Bytes = std::span<const std::uint8_t>;

// Asks the processor to start loading octets that are about to be read. Certificates lie apart
// in memory, and the first read of each would otherwise wait for main memory.
inline void prefetch(Bytes octets) {
#if defined(__GNUC__)
  constexpr std::size_t kCacheLine = 64;
  for (std::size_t at = 0; at < octets.size(); at += kCacheLine) {
    __builtin_prefetch(octets.data() + at);
  }
#else
  (void)octets;
#endif
}

// Whether two views hold the same octets, in the same number.
inline bool sameOctets(Bytes a, Bytes b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// A text built from octets exactly as they stand, zero octets included.
inline std::string_view asText(Bytes octets) {
  return {reinterpret_cast<const char*>(octets.data()), octets.size()};
}

}  // namespace certlist
