/*
 * Makes, inspects, renames and removes folders and files, reporting failures as values. The
 * functions keep no state of their own, but they rely on the thread's last-error value: a failed
 * Win32 call leaves its reason there, and it has to be read before another call replaces it.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "basics/path_folder.h"
#include "platform/file_failure.h"
#include "platform/folders.h"
#include "platform/wide_path.h"
#include "platform/windows_error_text.h"

namespace certlist {

Result<FolderCreation> createFolder(const std::string& path) {
  if (CreateDirectoryW(widePath(path).c_str(), nullptr)) return FolderCreation::kCreated;
  // A name already taken counts as success with its own value; Windows gives this error for a file
  // of that name as well.
  if (GetLastError() == ERROR_ALREADY_EXISTS) return FolderCreation::kExisted;
  return fileFailure("create", path.c_str(), lastWindowsErrorText());
}

Result<bool> folderIsEmpty(const std::string& path) {
  // A file is no folder: FindFirstFile would list it as the one entry of its own pattern.
  const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return fileFailure("open", path.c_str(), lastWindowsErrorText());
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    // No call has failed at this point, so the reason that lastWindowsErrorText reads is set by
    // hand.
    SetLastError(ERROR_DIRECTORY);
    return fileFailure("open", path.c_str(), lastWindowsErrorText());
  }
  WIN32_FIND_DATAW entry{};
  HANDLE search = FindFirstFileW(widePath(path + "\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) {
    return fileFailure("open", path.c_str(), lastWindowsErrorText());
  }
  bool empty = true;
  DWORD readError = ERROR_NO_MORE_FILES;
  for (;;) {
    // FindFirstFileW has already filled entry, so it is examined before FindNextFileW is called.
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") {
      empty = false;
      break;
    }
    if (!FindNextFileW(search, &entry)) {
      // Saved now, since FindClose below may replace the last error; ERROR_NO_MORE_FILES is the
      // normal end of a listing.
      readError = GetLastError();
      break;
    }
  }
  FindClose(search);
  if (empty && readError != ERROR_NO_MORE_FILES) {
    SetLastError(readError);
    return fileFailure("read", path.c_str(), lastWindowsErrorText());
  }
  return empty;
}

// Fails when the target exists, as MOVEFILE_REPLACE_EXISTING is not passed; replaceFile passes it.
Check renameEntry(const std::string& from, const std::string& to) {
  // Written through: the change is on the storage device when the call returns.
  if (MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
    return {};
  }
  return Failure("rename " + from + " to " + to + ": " + lastWindowsErrorText());
}

Check replaceFile(const std::string& from, const std::string& to) {
  // Write-through: the new content is on disk before the name points at it.
  if (MoveFileExW(widePath(from).c_str(), widePath(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return {};
  }
  return Failure("rename " + from + " to " + to + ": " + lastWindowsErrorText());
}

std::string folderHolding(const std::string& path) {
  return folderOf(path, PathStyle::kWindows);
}

Check removeFile(const std::string& path) {
  if (DeleteFileW(widePath(path).c_str())) return {};
  return fileFailure("remove", path.c_str(), lastWindowsErrorText());
}

Check removeFolderTree(const std::string& path) {
  std::error_code error;
  // A path that does not exist is no error to remove_all; after a failure, part of the tree may
  // already be gone.
  std::filesystem::remove_all(std::filesystem::path(widePath(path)), error);
  if (!error) return {};
  return fileFailure("remove", path.c_str(), error.message());
}

// Succeeds without doing anything; the renames above ask for write-through in their own calls.
Check syncFolder(const std::string&) {
  return {};
}

}  // namespace certlist
