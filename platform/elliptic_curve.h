#pragma once

#include "basics/bytes.h"

namespace certlist {

// The NIST prime curves of FIPS 186-4 whose public keys are tested (RFC 5480 names them).
enum class NamedCurve { kP224, kP256, kP384, kP521 };

// Whether point is an uncompressed point 0x04 || X || Y of the curve (SEC 1 2.3.4): X and Y each
// of the curve's field size and below its prime, satisfying the curve equation. Callers check
// length, form and coordinate ranges themselves first, to name the failure; any other octets
// yield false.
[[nodiscard]] bool isPointOnNamedCurve(NamedCurve curve, Bytes point);

}  // namespace certlist
