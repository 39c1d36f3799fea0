#include "support/reference_digest.h"

#include <openssl/sha.h>

#include "support/der_builder.h"

namespace certlist::testing {

std::string referenceSha256Hex(Bytes octets) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(octets.data(), octets.size(), digest);
  return toHex({digest, sizeof digest});
}

}  // namespace certlist::testing
