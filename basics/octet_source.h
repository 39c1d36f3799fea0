#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "basics/result.h"

namespace certlist {

// Where a stream of octets comes from, front to end: a file, standard input, a block in memory.
class OctetSource {
 public:
  virtual ~OctetSource() = default;
  // Reads at most into.size() octets into the front of into, at least one unless the stream has
  // ended: 0 means the end. A failure ends the reading with it.
  [[nodiscard]] virtual Result<std::size_t> read(std::span<std::uint8_t> into) = 0;
};

}  // namespace certlist
