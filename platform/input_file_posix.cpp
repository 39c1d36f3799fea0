#include "platform/input_file_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/bulk_memory.h"
#include "platform/file_failure.h"
#include "platform/growing_buffer.h"
#include "platform/input_file.h"

namespace certlist {

namespace {

// One read asks for at most this much; Linux moves a little under 2 GiB per call anyway.
constexpr std::size_t kLargestRead = std::size_t{1} << 30;

bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether nothing suggests that the file was written between the two looks at its status.
bool unchanged(const struct stat& before, const struct stat& after) {
  return before.st_size == after.st_size && sameTime(before.st_mtim, after.st_mtim) &&
         sameTime(before.st_ctim, after.st_ctim);
}

// Owns a block from allocateBulk until it is handed on.
class BulkBlock {
 public:
  explicit BulkBlock(std::size_t size)
      : data_(static_cast<std::uint8_t*>(allocateBulk(size))), size_(size) {}
  ~BulkBlock() {
    if (data_ != nullptr) releaseBulk(data_, size_);
  }
  BulkBlock(const BulkBlock&) = delete;
  BulkBlock& operator=(const BulkBlock&) = delete;

  std::uint8_t* data() const { return data_; }
  InputBytes release() && { return InputBytes(std::exchange(data_, nullptr), size_, size_); }

 private:
  std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace

// The file is copied into memory of its own with read(), not mapped: a mapped file that shrinks
// under the run raises SIGBUS where the lost pages are touched, while read() simply ends early,
// which is seen here and reported. Memory on 2 MiB pages keeps the first touch of the copy cheap.
Result<InputBytes> readRegularFile(int descriptor, const char* path, const struct stat& before) {
  const auto size = static_cast<std::size_t>(before.st_size);
  BulkBlock block(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(descriptor, block.data() + got, std::min(size - got, kLargestRead));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fileFailure("read", path, std::strerror(errno));
    // The end came before the size the file had when the read began: it shrank.
    if (n == 0) return fileFailure("read", path, kFileChangedWhileRead);
    got += static_cast<std::size_t>(n);
  }
  // One more read must meet the end, and the status must not have moved: else the file grew or
  // was written while it was read, and the octets need not be of any one state of it.
  std::uint8_t beyond = 0;
  ssize_t n = 0;
  do {
    n = ::read(descriptor, &beyond, 1);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return fileFailure("read", path, std::strerror(errno));
  struct stat after {};
  if (n > 0 || ::fstat(descriptor, &after) != 0 || !unchanged(before, after)) {
    return fileFailure("read", path, kFileChangedWhileRead);
  }
  return std::move(block).release();
}

Result<InputBytes> readWholeFile(const char* path) {
  int descriptor = -1;
  do {
    descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return fileFailure("open", path, std::strerror(errno));

  // A regular file's size is known: read into one block of that size.
  struct stat status {};
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    auto read = readRegularFile(descriptor, path, status);
    ::close(descriptor);
    return read;
  }

  // Anything else (a pipe, a FIFO, a device, a directory) is read until its end.
  GrowingBuffer buffer(GrowingBuffer::kFirstChunk);
  for (;;) {
    buffer.growIfFull();
    const ssize_t got = ::read(descriptor, buffer.freeSpace(), buffer.freeSize());
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(descriptor);
      return fileFailure("read", path, std::strerror(error));
    }
    if (got == 0) break;
    buffer.commit(static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  return std::move(buffer).release();
}

}  // namespace certlist
