#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "basics/bytes.h"
#include "basics/result.h"

namespace certlist {

// Where this system keeps the certificates it trusts.
struct SystemTrust {
  enum class Kind {
    kBundle,  // a PEM file, at name
    kStore,   // a system certificate store (Windows), called name
  };
  Kind kind = Kind::kBundle;
  std::string name;
};

// Linux and other POSIX systems: the file $SSL_CERT_FILE names when it is set and not empty,
// else the first of the distributions' bundles that exists (Debian and Ubuntu, Fedora and RHEL,
// openSUSE, Alpine); fails with a text that names them all when none does. Windows: the store
// "Root".
[[nodiscard]] Result<SystemTrust> systemTrust();

// Hands the encoded octets of each certificate of the existing system store name, as the
// current user sees it, to visit, in the store's order. The store is opened read only and never
// created. Fails with "store NAME: REASON", or with visit's first failure. On systems without
// such stores it fails with kNoSystemStores.
[[nodiscard]] Check readSystemStore(const std::string& name,
                                    const std::function<Check(Bytes encoded)>& visit);

inline constexpr const char* kNoSystemStores =
    ": system certificate stores are Windows' own; here --system reads the system's PEM bundle";

}  // namespace certlist
