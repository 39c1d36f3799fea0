/*
 * Computes SHA-256 through a platform library chosen at compile time and returns it as hexadecimal
 * text. Both branches fill a local 32-octet digest and pass it to toHex.
 */
#include "support/reference_digest.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// bcrypt.h needs the types of windows.h.
#include <bcrypt.h>

#include <stdexcept>
#else
#include <openssl/sha.h>
#endif

#include "support/der_builder.h"

namespace certlist::testing {

#ifdef _WIN32

// Windows' own CNG provider: independent of the crypto library the tool links.
std::string referenceSha256Hex(Bytes octets) {
  unsigned char digest[32];
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  // The chain stops at the first call that does not return 0, leaving later handles null for the
  // cleanup to test.
  const bool done =
      BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0 &&
      BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0 &&
      BCryptHashData(hash, const_cast<PUCHAR>(octets.data()), static_cast<ULONG>(octets.size()),
                     0) == 0 &&
      BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
  // The hash is destroyed before the provider it was created from, and both are released before a
  // failure is thrown.
  if (hash != nullptr) BCryptDestroyHash(hash);
  if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!done) throw std::runtime_error("BCrypt SHA-256 failed");
  return toHex({digest, sizeof digest});
}

#else

std::string referenceSha256Hex(Bytes octets) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(octets.data(), octets.size(), digest);
  return toHex({digest, sizeof digest});
}

#endif

}  // namespace certlist::testing
