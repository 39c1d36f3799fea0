#pragma once

#include <array>
#include <cstdint>

#include "basics/bytes.h"

namespace certlist {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 (FIPS 180-4) of the octets.
Sha256Digest sha256(Bytes octets);

}  // namespace certlist
