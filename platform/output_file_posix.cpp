#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "basics/path_folder.h"
#include "platform/file_failure.h"
#include "platform/output_file.h"

namespace certlist {

namespace {

// As many links as Linux follows in one path before it gives ELOOP.
constexpr int kMostLinks = 40;
constexpr std::uint32_t kPermissionBits = 0777;

// The target of the symbolic link at path, as it is written; false with errno set on failure.
bool readLink(const std::string& path, std::size_t size, std::string& target) {
  for (std::vector<char> buffer(size + 1);; buffer.resize(buffer.size() * 2)) {
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    // A target as long as the buffer may have been cut short.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
  }
}

}  // namespace

Result<OutputFile> findOutputFile(const std::string& file) {
  // What the links end in, when it exists and is no regular file, is opened through them: a
  // link of /proc (/dev/stdout on a pipe) names no path that readlink could give.
  struct stat followed {};
  if (::stat(file.c_str(), &followed) == 0 && !S_ISREG(followed.st_mode)) {
    return OutputFile{OutputFile::Kind::kWrittenInto, file, std::nullopt};
  }
  std::string path = file;
  for (int links = 0;; ++links) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      // Nothing there yet: created there.
      if (errno == ENOENT) return OutputFile{OutputFile::Kind::kReplaced, path, std::nullopt};
      return fileFailure("create", file.c_str(), std::strerror(errno));
    }
    if (S_ISREG(status.st_mode)) {
      return OutputFile{OutputFile::Kind::kReplaced, path, status.st_mode & kPermissionBits};
    }
    if (!S_ISLNK(status.st_mode)) {
      return OutputFile{OutputFile::Kind::kWrittenInto, path, std::nullopt};
    }
    std::string target;
    if (links == kMostLinks) return fileFailure("create", file.c_str(), std::strerror(ELOOP));
    if (!readLink(path, static_cast<std::size_t>(status.st_size), target)) {
      return fileFailure("create", file.c_str(), std::strerror(errno));
    }
    // A relative target names a path from the folder that holds the link.
    if (target.empty() || target.front() == '/') {
      path = target;
    } else {
      path = std::string(folderPartOf(path, PathStyle::kPosix)) + target;
    }
  }
}

void keepPermissions(const std::string& path, std::uint32_t permissions) {
  (void)::chmod(path.c_str(), static_cast<mode_t>(permissions));
}

}  // namespace certlist
