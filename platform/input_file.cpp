#include "platform/input_file.h"

#include <cstring>
#include <string>

#ifdef _WIN32
#include <algorithm>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace certlist {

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

Result<InputBytes> readWholeFile(const char* path) {
  int descriptor = -1;
  do {
    descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return fileFailure("open", path, std::strerror(errno));

  // A regular file's size is known: one allocation, one byte more to see its end at once.
  struct stat status {};
  const bool sized =
      ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
  GrowingBuffer buffer(sized ? static_cast<std::size_t>(status.st_size) + 1 : kFirstChunk);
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
