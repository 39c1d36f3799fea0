/*
 * Builds a FileIdentity from the information Windows keeps for an open handle. A path is first
 * opened for the query and closed after it, while a handle passed in is used as it is and left
 * open.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/file_failure.h"
#include "platform/file_identity.h"
#include "platform/wide_path.h"
#include "platform/windows_error_text.h"

namespace certlist {

namespace {

// Widened before the shift, since a 32-bit value cannot be shifted by 32: high 1 and low 5 give
// 4294967301.
std::uint64_t joined(DWORD high, DWORD low) {
  return (std::uint64_t{high} << 32) | low;
}

Result<FileIdentity> identityOfHandle(HANDLE file, const std::string& name) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information)) {
    return fileFailure("stat", name.c_str(), lastWindowsErrorText());
  }
  FileIdentity identity;
  identity.size = joined(information.nFileSizeHigh, information.nFileSizeLow);
  // Hundreds of nanoseconds since 1601, as the system keeps it (in nanoseconds it would not fit
  // 64 bits); only compared, never shown as a time.
  identity.modifiedNanoseconds = static_cast<std::int64_t>(joined(
      information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime));
  identity.device = information.dwVolumeSerialNumber;
  identity.file = joined(information.nFileIndexHigh, information.nFileIndexLow);
  return identity;
}

}  // namespace

Result<FileIdentity> fileIdentity(const std::string& path) {
  // Access 0 asks for attributes only, and full sharing keeps this handle from blocking others
  // that read, write or delete the file. Backup semantics let a folder be opened too.
  HANDLE file =
      CreateFileW(widePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return fileFailure("stat", path.c_str(), lastWindowsErrorText());
  }
  // Any error text is made in this call, before CloseHandle can change the last error.
  auto identity = identityOfHandle(file, path);
  CloseHandle(file);
  return identity;
}

Result<FileIdentity> openFileIdentity(std::intptr_t handle, const std::string& name) {
  return identityOfHandle(reinterpret_cast<HANDLE>(handle), name);
}

}  // namespace certlist
