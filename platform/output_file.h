#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "basics/result.h"

namespace certlist {

// What stands where a program's output FILE goes, and so how FILE is written.
struct OutputFile {
  enum class Kind {
    kReplaced,     // nothing yet, or a regular file: written beside it, then renamed over it
    kWrittenInto,  // a device, a FIFO or anything else that is no regular file: written as it is
  };
  Kind kind = Kind::kReplaced;
  // FILE with its symbolic links followed: the file they end in, which need not exist yet.
  std::string path;
  // The permission bits of the regular file there, which its replacement keeps.
  std::optional<std::uint32_t> permissions;
};

// Looks at FILE. A symbolic link is followed, link after link (a relative target from the
// link's folder), so that its target is replaced and the link stays; a dangling link's target
// is created. On Windows a reparse point is not followed: it is replaced like a file, and a
// replaced file keeps no permissions (its ACL comes from its folder). Fails with
// "create FILE: REASON" when FILE cannot be looked at, or its links loop (on POSIX).
[[nodiscard]] Result<OutputFile> findOutputFile(const std::string& file);

// Gives the file at path the permission bits, as well as the filesystem can: one without POSIX
// modes (FAT, say) keeps its own, and so does every file on Windows.
void keepPermissions(const std::string& path, std::uint32_t permissions);

}  // namespace certlist
