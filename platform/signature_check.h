#pragma once

#include "basics/bytes.h"

namespace certlist {

// Signature checks over SHA-256 of a message, as Certificate Transparency logs sign tree heads
// (RFC 6962 2.1.4). Each answers only whether the signature verifies: any octets that are not a
// well-formed key or signature of the kind named yield false.

// ECDSA over NIST P-256 with SHA-256 (FIPS 186-4 6.4) of message. point is the public key in
// the uncompressed form 04 || X || Y (SEC 1 2.3.3), which the caller has found on the curve;
// r and s are unsigned big-endian integers, leading zero octets allowed.
[[nodiscard]] bool verifyEcdsaP256Sha256(Bytes point, Bytes message, Bytes r, Bytes s);

// RSASSA-PKCS1-v1_5 with SHA-256 (RFC 8017 8.2.2) of message. modulus and exponent are unsigned
// big-endian integers, leading zero octets allowed; signature must be exactly as long as the
// modulus without them (RFC 8017 8.2.2 step 1) and below it.
[[nodiscard]] bool verifyRsaPkcs1Sha256(Bytes modulus, Bytes exponent, Bytes message,
                                        Bytes signature);

}  // namespace certlist
