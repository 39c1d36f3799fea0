#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/file_failure.h"
#include "platform/growing_buffer.h"
#include "platform/input_file.h"
#include "platform/wide_path.h"
#include "platform/windows_error_text.h"

namespace certlist {

namespace {

// ReadFile moves at most 4 GiB - 1 octets per call; larger files take several.
constexpr std::size_t kLargestRead = std::size_t{1} << 30;

// What tells whether a file was written: its size and its last write and change times.
struct FileState {
  LONGLONG size = 0;
  LONGLONG lastWrite = 0;
  LONGLONG change = 0;
  bool regular = false;
  friend bool operator==(const FileState&, const FileState&) = default;
};

bool fileState(HANDLE file, FileState& state) {
  FILE_STANDARD_INFO standard{};
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard) ||
      !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
    return false;
  }
  state.size = standard.EndOfFile.QuadPart;
  state.lastWrite = basic.LastWriteTime.QuadPart;
  state.change = basic.ChangeTime.QuadPart;
  state.regular = GetFileType(file) == FILE_TYPE_DISK && !standard.Directory;
  return true;
}

}  // namespace

Result<InputBytes> readWholeFile(const char* path) {
  // Backup semantics let a directory open as Windows itself does, so it fails at the read.
  // Others may go on writing the file: a change during the read is seen below and reported.
  HANDLE file = CreateFileW(widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fileFailure("open", path, lastWindowsErrorText());
  FileState before;
  const bool sized = fileState(file, before) && before.regular && before.size > 0;
  GrowingBuffer buffer(sized ? static_cast<std::size_t>(before.size) + 1
                             : GrowingBuffer::kFirstChunk);
  std::size_t total = 0;
  for (;;) {
    buffer.growIfFull();
    const auto request = static_cast<DWORD>(std::min(buffer.freeSize(), kLargestRead));
    DWORD got = 0;
    if (!ReadFile(file, buffer.freeSpace(), request, &got, nullptr)) {
      if (GetLastError() == ERROR_BROKEN_PIPE) break;  // a pipe's end of file
      Failure failure = fileFailure("read", path, lastWindowsErrorText());
      CloseHandle(file);
      return failure;
    }
    if (got == 0) break;
    buffer.commit(got);
    total += got;
  }
  // A regular file must have given exactly its size, with nothing written meanwhile: else the
  // octets need not be of any one state of it.
  FileState after;
  const bool changed = sized && (total != static_cast<std::size_t>(before.size) ||
                                 !fileState(file, after) || !(after == before));
  CloseHandle(file);
  if (changed) return fileFailure("read", path, kFileChangedWhileRead);
  return std::move(buffer).release();
}

}  // namespace certlist
