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
  // An existing store only, read only: a mistyped name fails rather than create an empty store
  // of that name. The current user's view holds the machine's certificates too; a user who has
  // never had the store of their own (as in a fresh Wine prefix) sees the machine's.
  const std::wstring wideName = widePath(name);
  HCERTSTORE store = nullptr;
  for (const DWORD location : {static_cast<DWORD>(CERT_SYSTEM_STORE_CURRENT_USER),
                               static_cast<DWORD>(CERT_SYSTEM_STORE_LOCAL_MACHINE)}) {
    store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                          location | CERT_STORE_OPEN_EXISTING_FLAG | CERT_STORE_READONLY_FLAG,
                          wideName.c_str());
    if (store != nullptr || GetLastError() != ERROR_FILE_NOT_FOUND) break;
  }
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
