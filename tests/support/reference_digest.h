#pragma once

// Digests computed straight with a SHA-256 independent of the tool's crypto library (libcrypto on
// Linux, the system's CNG on Windows), never through the tool's own code, so that a test can check
// the tool's digest text against them.

#include <string>

#include "basics/bytes.h"

namespace certlist::testing {

// SHA-256 of the octets as 64 lowercase hexadecimal digits.
std::string referenceSha256Hex(Bytes octets);

}  // namespace certlist::testing
