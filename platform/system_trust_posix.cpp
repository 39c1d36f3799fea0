/*
 * Finds the PEM bundle of trusted certificates on a POSIX system, preferring the environment's
 * choice to a fixed list of paths, and reports only its name without reading it.
 */
#include <sys/stat.h>

#include <array>
#include <cstdlib>

#include "platform/system_trust.h"

namespace certlist {

namespace {

// The trust bundles of the distributions, the first one found is read.
constexpr std::array<const char*, 5> kBundles = {
    "/etc/ssl/certs/ca-certificates.crt",                 // Debian, Ubuntu
    "/etc/pki/tls/certs/ca-bundle.crt",                   // Fedora, RHEL
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",  // Fedora, RHEL
    "/etc/ssl/ca-bundle.pem",                             // openSUSE
    "/etc/ssl/cert.pem",                                  // Alpine
};
constexpr const char* kCertFileVariable = "SSL_CERT_FILE";

}  // namespace

Result<SystemTrust> systemTrust() {
  const char* named = std::getenv(kCertFileVariable);
  // The named file is returned without a look at the disk; an empty value counts as unset and
  // leads on to the list.
  if (named != nullptr && *named != '\0') return SystemTrust{SystemTrust::Kind::kBundle, named};
  std::string tried;
  for (const char* bundle : kBundles) {
    struct stat status {};
    // stat follows symbolic links, so a link whose target is gone counts as absent and the search
    // goes on.
    if (::stat(bundle, &status) == 0) return SystemTrust{SystemTrust::Kind::kBundle, bundle};
    tried += (tried.empty() ? "" : ", ") + std::string(bundle);
  }
  return Failure("--system: no trust bundle here (" + tried + "); name one with " +
                 kCertFileVariable);
}

// With no store to read, visit is never called.
Check readSystemStore(const std::string& name, const std::function<Check(Bytes)>&) {
  return Failure("store " + name + kNoSystemStores);
}

}  // namespace certlist
