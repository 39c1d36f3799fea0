#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

#include "platform/system_trust.h"
#include "platform/wide_path.h"
#include "platform/windows_error_text.h"

namespace certlist {

namespace {

constexpr const char* kRootStore = "Root";

}  // namespace

Result<SystemTrust> systemTrust() {
  return SystemTrust{SystemTrust::Kind::kStore, kRootStore};
}

Check readSystemStore(const std::string& name, const std::function<Check(Bytes)>& visit) {
  // The current user's view holds the machine's certificates too. An existing store only, read
  // only: a mistyped name fails rather than create an empty store of that name.
  HCERTSTORE store = CertOpenStore(
      CERT_STORE_PROV_SYSTEM_W, 0, 0,
      CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_OPEN_EXISTING_FLAG | CERT_STORE_READONLY_FLAG,
      widePath(name).c_str());
  if (store == nullptr) return Failure("store " + name + ": " + lastWindowsErrorText());
  Check visited;
  for (PCCERT_CONTEXT certificate = CertEnumCertificatesInStore(store, nullptr);
       certificate != nullptr; certificate = CertEnumCertificatesInStore(store, certificate)) {
    visited = visit(Bytes(certificate->pbCertEncoded, certificate->cbCertEncoded));
    if (!visited.ok()) {
      CertFreeCertificateContext(certificate);
      break;
    }
  }
  CertCloseStore(store, 0);
  return visited;
}

}  // namespace certlist
