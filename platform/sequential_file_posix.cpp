#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_failure.h"
#include "platform/folders.h"
#include "platform/sequential_file.h"

namespace certlist {

namespace {

constexpr std::intptr_t kClosed = -1;

// Linux moves a little under 2 GiB per call anyway.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;

int descriptorOf(std::intptr_t handle) {
  return static_cast<int>(handle);
}

constexpr std::size_t kFilesWorthASyncfs = 16;

// fsync; false with errno set on failure.
bool syncDescriptor(int descriptor) {
  int status = 0;
  do {
    status = ::fsync(descriptor);
  } while (status != 0 && errno == EINTR);
  return status == 0;
}

}  // namespace

Result<SequentialInput> SequentialInput::open(const std::string& path) {
  int descriptor = -1;
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return fileFailure("open", path.c_str(), std::strerror(errno));
  // Only advice, for a larger read-ahead: a pipe or a device may refuse it.
  (void)::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  return SequentialInput(descriptor, true, path);
}

SequentialInput SequentialInput::standardInput(const std::string& name) {
  return SequentialInput(STDIN_FILENO, false, name);
}

SequentialInput::SequentialInput(SequentialInput&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)),
      owned_(other.owned_),
      name_(std::move(other.name_)) {}

SequentialInput::~SequentialInput() {
  if (owned_ && handle_ != kClosed) ::close(descriptorOf(handle_));
}

Result<std::size_t> SequentialInput::read(std::span<std::uint8_t> into) {
  for (;;) {
    const ssize_t got =
        ::read(descriptorOf(handle_), into.data(), std::min(into.size(), kLargestTransfer));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return fileFailure("read", name_.c_str(), std::strerror(errno));
  }
}

Result<SequentialOutput> SequentialOutput::create(const std::string& path) {
  int descriptor = -1;
  do {
    descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return fileFailure("create", path.c_str(), std::strerror(errno));
  return SequentialOutput(descriptor, true, path);
}

Result<SequentialOutput> SequentialOutput::openExisting(const std::string& path) {
  int descriptor = -1;
  // A FIFO's open waits for its reader, as a shell's redirection does.
  do {
    descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return fileFailure("open", path.c_str(), std::strerror(errno));
  return SequentialOutput(descriptor, true, path);
}

SequentialOutput SequentialOutput::standardOutput(const std::string& name) {
  return SequentialOutput(STDOUT_FILENO, false, name);
}

SequentialOutput::SequentialOutput(SequentialOutput&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)),
      owned_(other.owned_),
      path_(std::move(other.path_)) {}

SequentialOutput::~SequentialOutput() {
  if (owned_ && handle_ != kClosed) ::close(descriptorOf(handle_));
}

Check SequentialOutput::write(Bytes octets) {
  // A short write (a signal, a nearly full disk) goes on with the rest; the next call then
  // reports why it could not.
  while (!octets.empty()) {
    const ssize_t written =
        ::write(descriptorOf(handle_), octets.data(), std::min(octets.size(), kLargestTransfer));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return fileFailure("write", path_.c_str(), std::strerror(errno));
    if (written == 0) return fileFailure("write", path_.c_str(), std::strerror(ENOSPC));
    octets = octets.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

Check SequentialOutput::flushToDisk() {
  if (!syncDescriptor(descriptorOf(handle_))) {
    return fileFailure("sync", path_.c_str(), std::strerror(errno));
  }
  return syncFolder(folderHolding(path_));
}

Check SequentialOutput::flushToDisk(std::span<SequentialOutput> files) {
  // A fsync costs about one journal commit; syncfs one commit and the writing out of all the
  // filesystem's other changes too, which a few large files do not make worth it.
  if (files.size() >= kFilesWorthASyncfs) {
    int status = 0;
    do {
      status = ::syncfs(descriptorOf(files.front().handle_));
    } while (status != 0 && errno == EINTR);
    if (status == 0) return {};
  }
  for (SequentialOutput& file : files) {
    if (Check flushed = file.flushToDisk(); !flushed.ok()) return flushed;
  }
  return {};
}

Check SequentialOutput::close() {
  const int descriptor = descriptorOf(std::exchange(handle_, kClosed));
  if (!owned_) return {};
  // No retry on EINTR: Linux releases the descriptor whatever close returns.
  const int status = ::close(descriptor);
  if (status != 0 && errno != EINTR) {
    return fileFailure("close", path_.c_str(), std::strerror(errno));
  }
  return {};
}

}  // namespace certlist
