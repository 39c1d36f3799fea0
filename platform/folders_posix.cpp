/*
 * Implements the folder operations with POSIX calls and std::filesystem, turning each system error
 * into a Failure that names the path. The functions share no state. To make a rename durable, the
 * caller follows renameEntry with syncFolder on the folder holding the new name.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "basics/path_folder.h"
#include "platform/file_failure.h"
#include "platform/folders.h"

namespace certlist {

// mkdir both tests and creates in one step, so of two processes creating the same folder only one
// gets kCreated.
Result<FolderCreation> createFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return FolderCreation::kCreated;
  if (errno == EEXIST) return FolderCreation::kExisted;
  return fileFailure("create", path.c_str(), std::strerror(errno));
}

Result<bool> folderIsEmpty(const std::string& path) {
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) return fileFailure("open", path.c_str(), std::strerror(errno));
  bool empty = true;
  int readError = 0;
  for (;;) {
    // readdir tells its end from its failure only through errno.
    errno = 0;
    const dirent* entry = ::readdir(folder);
    if (entry == nullptr) {
      // Zero at the plain end of the folder. Kept in a variable because closedir may change errno.
      readError = errno;
      break;
    }
    // The entries "." and ".." stand for the folder itself and its parent, so they don't count;
    // the first other name settles the answer.
    const std::string name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  ::closedir(folder);
  if (readError != 0) return fileFailure("read", path.c_str(), std::strerror(readError));
  return empty;
}

// Both names must lie on one file system, as rename moves no data and fails across two.
Check renameEntry(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return {};
  return Failure("rename " + from + " to " + to + ": " + std::strerror(errno));
}

Check replaceFile(const std::string& from, const std::string& to) {
  // rename(2) replaces the file at to atomically.
  return renameEntry(from, to);
}

std::string folderHolding(const std::string& path) {
  return folderOf(path, PathStyle::kPosix);
}

// unlink removes a symbolic link itself, not the file it points to.
Check removeFile(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return {};
  return fileFailure("remove", path.c_str(), std::strerror(errno));
}

Check removeFolderTree(const std::string& path) {
  std::error_code error;
  // A missing path sets no error, so it counts as success.
  std::filesystem::remove_all(path, error);
  if (!error) return {};
  return fileFailure("remove", path.c_str(), error.message());
}

// A folder can be opened only for reading, which is enough for fsync; O_DIRECTORY refuses anything
// else at path.
Check syncFolder(const std::string& path) {
  int descriptor = -1;
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return fileFailure("open", path.c_str(), std::strerror(errno));
  int status = 0;
  do {
    status = ::fsync(descriptor);
  } while (status != 0 && errno == EINTR);
  // Saved before close can change it; used only when fsync failed.
  const int syncError = errno;
  ::close(descriptor);
  if (status != 0) return fileFailure("sync", path.c_str(), std::strerror(syncError));
  return {};
}

}  // namespace certlist
