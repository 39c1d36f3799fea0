#include "platform/sha256.h"

#include <gcrypt.h>

#include "platform/crypto_library.h"

namespace certlist {

Sha256Digest sha256(Bytes octets) {
  initialiseCryptoLibrary();
  Sha256Digest out{};
  // The one-shot call: no context to set up or tear down per certificate.
  gcry_md_hash_buffer(GCRY_MD_SHA256, out.data(), octets.data(), octets.size());
  return out;
}

}  // namespace certlist
