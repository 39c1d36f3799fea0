#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/output_file.h"
#include "platform/wide_path.h"

namespace certlist {

Result<OutputFile> findOutputFile(const std::string& file) {
  // Opened for its type alone; a folder too, which then fails where it is replaced.
  HANDLE handle = CreateFileW(widePath(file).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // Nothing there, or nothing that can be looked at: the companion's creation or its rename
  // tells what is wrong.
  if (handle == INVALID_HANDLE_VALUE) {
    return OutputFile{OutputFile::Kind::kReplaced, file, std::nullopt};
  }
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  // NUL and CON are character devices; a named pipe is a pipe.
  if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
    return OutputFile{OutputFile::Kind::kWrittenInto, file, std::nullopt};
  }
  return OutputFile{OutputFile::Kind::kReplaced, file, std::nullopt};
}

void keepPermissions(const std::string&, std::uint32_t) {}

}  // namespace certlist
