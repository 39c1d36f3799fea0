/*
 * Computes SHA-256 through libgcrypt, either in one call or through a context that the constructor
 * opens, add feeds, finish reads and the destructor closes. Both ways ready the library before
 * they use it.
 */
#include "platform/sha256.h"

#include <gcrypt.h>

#include <algorithm>
#include <new>

#include "platform/crypto_library.h"

namespace certlist {

Sha256Digest sha256(Bytes octets) {
  initialiseCryptoLibrary();
  Sha256Digest out{};
  // The one-shot call: no context to set up or tear down per certificate.
  gcry_md_hash_buffer(GCRY_MD_SHA256, out.data(), octets.data(), octets.size());
  return out;
}

Sha256Stream::Sha256Stream() : context_(nullptr) {
  initialiseCryptoLibrary();
  gcry_md_hd_t context = nullptr;
  if (gcry_md_open(&context, GCRY_MD_SHA256, 0) != 0) throw std::bad_alloc();
  context_ = context;
}

Sha256Stream::~Sha256Stream() {
  gcry_md_close(static_cast<gcry_md_hd_t>(context_));
}

void Sha256Stream::add(Bytes octets) {
  gcry_md_write(static_cast<gcry_md_hd_t>(context_), octets.data(), octets.size());
}

Sha256Digest Sha256Stream::finish() {
  Sha256Digest out{};
  // The returned pointer leads into the context's own memory, so the digest is copied out before
  // the destructor frees it.
  const unsigned char* digest = gcry_md_read(static_cast<gcry_md_hd_t>(context_), GCRY_MD_SHA256);
  std::copy_n(digest, out.size(), out.begin());
  return out;
}

}  // namespace certlist
