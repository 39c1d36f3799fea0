#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "basics/bytes.h"
#include "basics/result.h"
#include "platform/sha256.h"

namespace certlist {

// A Certificate Transparency log's public key (RFC 6962 2.1.4): ECDSA on NIST P-256, or RSA of
// 2048 bits or more, both with SHA-256.
struct LogKey {
  enum class Kind { kEcdsaP256, kRsa } kind = Kind::kEcdsaP256;
  std::vector<std::uint8_t> subjectPublicKeyInfo;  // DER, as given
  Sha256Digest logId{};                            // SHA-256 of it (RFC 6962 3.2)

  // Where a part of the key lies in subjectPublicKeyInfo. Kept as places, not views, so that a
  // copy of the key stands on its own octets.
  struct Part {
    std::size_t offset = 0;
    std::size_t size = 0;
  };
  Part pointAt;     // ECDSA: the point 04 || X || Y
  Part modulusAt;   // RSA: the modulus, unsigned big-endian, no leading zero octet
  Part exponentAt;  // RSA: the public exponent, likewise

  // The key's parts, views into subjectPublicKeyInfo; empty for the other kind of key.
  Bytes point() const { return part(pointAt); }
  Bytes modulus() const { return part(modulusAt); }
  Bytes exponent() const { return part(exponentAt); }

 private:
  Bytes part(Part where) const {
    return Bytes(subjectPublicKeyInfo).subspan(where.offset, where.size);
  }
};

// KEY as log lists give it: base64 (RFC 4648 4, white space skipped) of a DER
// SubjectPublicKeyInfo (RFC 5280 4.1.2.7), nothing after it: id-ecPublicKey on prime256v1
// (RFC 5480) with an uncompressed point on the curve, or rsaEncryption with NULL parameters
// (RFC 3279 2.3.1) and a modulus of 2048 to 16384 bits. Failures:
//   "--ct-key: not base64"
//   "--ct-key: not a SubjectPublicKeyInfo"
//   "--ct-key: neither an ECDSA P-256 nor an RSA key"
//   "--ct-key: the ECDSA key is not an uncompressed point"
//   "--ct-key: the ECDSA key's point is not on the P-256 curve"
//   "--ct-key: the RSA key has no NULL parameters"
//   "--ct-key: the RSA key is not an RSAPublicKey"
//   "--ct-key: the RSA modulus is not a positive odd number"
//   "--ct-key: the RSA public exponent is not an odd number above 1"
//   "--ct-key: RSA key of N bits, outside 2048 to 16384"
[[nodiscard]] Result<LogKey> parseLogKey(std::string_view base64);

// Whether signature (a TLS DigitallySigned's signature field, RFC 5246 4.7: for an ECDSA key a
// DER ECDSA-Sig-Value, RFC 3279 2.2.3, with r and s positive and at most 32 octets each, nothing
// after it; for an RSA key an RSASSA-PKCS1-v1_5 signature) verifies message under key with
// SHA-256.
[[nodiscard]] bool verifiesWith(const LogKey& key, Bytes message, Bytes signature);

}  // namespace certlist
