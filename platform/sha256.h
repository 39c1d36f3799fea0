#pragma once

#include <array>
#include <cstdint>

#include "basics/bytes.h"

namespace certlist {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 (FIPS 180-4) of the octets.
Sha256Digest sha256(Bytes octets);

// SHA-256 of octets that come in pieces, as a file is read or written.
class Sha256Stream {
 public:
  // Throws std::bad_alloc when the library has no room for a context.
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void add(Bytes octets);
  // The digest of everything added; nothing is added after it.
  [[nodiscard]] Sha256Digest finish();

 private:
  void* context_;
};

}  // namespace certlist
