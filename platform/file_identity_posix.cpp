/*
 * Builds a FileIdentity from what stat reports for a path or fstat for an open descriptor. Both go
 * through identityOf, so identities of the same unchanged file compare equal whichever way they
 * were taken.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/file_failure.h"
#include "platform/file_identity.h"

namespace certlist {

namespace {

FileIdentity identityOf(const struct stat& status) {
  FileIdentity identity;
  identity.size = static_cast<std::uint64_t>(status.st_size);
  // Widened to 64 bits before multiplying: 2 seconds and 5 nanoseconds give 2000000005.
  identity.modifiedNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                                 static_cast<std::int64_t>(status.st_mtim.tv_nsec);
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.file = static_cast<std::uint64_t>(status.st_ino);
  return identity;
}

}  // namespace

Result<FileIdentity> fileIdentity(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return fileFailure("stat", path.c_str(), std::strerror(errno));
  }
  return identityOf(status);
}

// The descriptor is only queried; it stays open and remains the caller's.
Result<FileIdentity> openFileIdentity(std::intptr_t handle, const std::string& name) {
  struct stat status {};
  if (::fstat(static_cast<int>(handle), &status) != 0) {
    return fileFailure("stat", name.c_str(), std::strerror(errno));
  }
  return identityOf(status);
}

}  // namespace certlist
