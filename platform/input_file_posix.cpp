/*
 * Reads the whole of path into memory: it opens the file, makes a buffer from its status and reads
 * until read returns 0. A failed open or read comes back as a fileFailure with the system's text.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_failure.h"
#include "platform/growing_buffer.h"
#include "platform/input_file.h"

namespace certlist {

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
  // For a file of 100 octets the buffer starts at 101: once 100 are in, the next read still has
  // room and can return 0 without the buffer growing.
  GrowingBuffer buffer(sized ? static_cast<std::size_t>(status.st_size) + 1
                             : GrowingBuffer::kFirstChunk);
  for (;;) {
    // A read into no free space would return 0 and pass for the end of the file.
    buffer.growIfFull();
    const ssize_t got = ::read(descriptor, buffer.freeSpace(), buffer.freeSize());
    if (got < 0) {
      if (errno == EINTR) continue;
      // Kept before close, which may set errno itself.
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
