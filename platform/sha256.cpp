#include "platform/sha256.h"

#include <openssl/evp.h>

#include <cstdlib>

namespace certlist {

namespace {

// Fetching the algorithm is costly in OpenSSL 3; do it once and reuse one context, since the
// digest runs once per certificate on one thread.
struct DigestContext {
  EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~DigestContext() {
    EVP_MD_CTX_free(context);
    EVP_MD_free(md);
  }
};

}  // namespace

Sha256Digest sha256(Bytes octets) {
  static DigestContext digest;
  Sha256Digest out{};
  unsigned int length = 0;
  // A failure here means libcrypto itself is broken (no SHA-256 provider, no memory).
  if (digest.md == nullptr || digest.context == nullptr ||
      EVP_DigestInit_ex2(digest.context, digest.md, nullptr) != 1 ||
      EVP_DigestUpdate(digest.context, octets.data(), octets.size()) != 1 ||
      EVP_DigestFinal_ex(digest.context, out.data(), &length) != 1 || length != out.size()) {
    std::abort();
  }
  return out;
}

}  // namespace certlist
