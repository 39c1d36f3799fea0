#include "platform/input_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/bulk_memory.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/input_file_posix.h"
#endif

namespace certlist {

void InputBytes::Release::operator()(std::uint8_t* data) const {
  if (bulkCapacity != 0) {
    releaseBulk(data, bulkCapacity);
  } else {
    delete[] data;
  }
}

namespace {

// Room for a file whose size is not known in advance (a pipe, a FIFO), grown geometrically.
constexpr std::size_t kFirstChunk = 64 * 1024;

class GrowingBuffer {
 public:
  explicit GrowingBuffer(std::size_t capacity) { reserve(capacity); }

  std::uint8_t* freeSpace() { return data_.get() + size_; }
  std::size_t freeSize() const { return capacity_ - size_; }
  void commit(std::size_t n) { size_ += n; }
  void growIfFull() {
    if (size_ == capacity_) reserve(capacity_ < kFirstChunk ? kFirstChunk : 2 * capacity_);
  }
  InputBytes release() && { return InputBytes(std::move(data_), size_); }

 private:
  void reserve(std::size_t capacity) {
    auto larger = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    if (size_ != 0) std::memcpy(larger.get(), data_.get(), size_);
    data_ = std::move(larger);
    capacity_ = capacity;
  }

  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Raised at the caller's place, so the trace shows which step failed.
Failure fileFailure(const char* operation, const char* path, const std::string& reason,
                    const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                    const char* function = __builtin_FUNCTION()) {
  return Failure(std::string(operation) + " " + path + ": " + reason,
                 SourcePlace{file, line, function});
}

}  // namespace

#ifdef _WIN32

namespace {

std::string lastErrorText() {
  const DWORD code = GetLastError();
  char* message = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPSTR>(&message), 0, nullptr);
  std::string text = length != 0 ? std::string(message, length) : "error " + std::to_string(code);
  LocalFree(message);
  // The reason is one line: drop the trailing line end and full stop Windows adds.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

Result<InputBytes> readWholeFile(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fileFailure("open", path, lastErrorText());
  LARGE_INTEGER size{};
  const bool sized = GetFileSizeEx(file, &size) && size.QuadPart > 0;
  GrowingBuffer buffer(sized ? static_cast<std::size_t>(size.QuadPart) + 1 : kFirstChunk);
  for (;;) {
    buffer.growIfFull();
    const DWORD request = static_cast<DWORD>(std::min<std::size_t>(buffer.freeSize(), 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file, buffer.freeSpace(), request, &got, nullptr)) {
      if (GetLastError() == ERROR_BROKEN_PIPE) break;  // a pipe's end of file
      Failure failure = fileFailure("read", path, lastErrorText());
      CloseHandle(file);
      return failure;
    }
    if (got == 0) break;
    buffer.commit(got);
  }
  CloseHandle(file);
  return std::move(buffer).release();
}

#else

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
  GrowingBuffer buffer(kFirstChunk);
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

#endif

}  // namespace certlist
