#include "platform/crypto_library.h"

#include <gcrypt.h>

#include <cstdlib>

namespace certlist {

namespace {

// The oldest libgcrypt whose EC context and point API this code uses.
constexpr const char* kMinimumVersion = "1.8.0";

bool initialise() {
  // A library older than the headers would misread the calls; nothing sensible can follow.
  if (gcry_check_version(kMinimumVersion) == nullptr) std::abort();
  gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  return true;
}

}  // namespace

void initialiseCryptoLibrary() {
  static const bool initialised = initialise();
  (void)initialised;
}

}  // namespace certlist
