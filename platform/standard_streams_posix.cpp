#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/standard_streams.h"

namespace certlist {

namespace {

// Waits until a descriptor that another process left non-blocking takes octets again, as a
// blocking write would have waited.
bool awaitRoom(int descriptor) {
  pollfd watched{descriptor, POLLOUT, 0};
  while (::poll(&watched, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// A short write (a signal, a nearly full pipe) goes on with the rest, and so does a full pipe
// that does not block; an error ends the line. Returns the error, or 0 once every octet is
// written (or a write took none).
int writeAll(int descriptor, std::string_view octets) {
  while (!octets.empty()) {
    const ssize_t written = ::write(descriptor, octets.data(), octets.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && awaitRoom(descriptor)) {
      continue;
    }
    if (written < 0) return errno;
    if (written == 0) return 0;
    octets.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

void writeStandardOutput(std::string_view octets) {
  (void)writeAll(STDOUT_FILENO, octets);
}

bool standardErrorIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

void writeStandardError(std::string_view octets) {
  (void)writeAll(STDERR_FILENO, octets);
}

Check writeStandardOutputChecked(std::string_view octets) {
  const int error = writeAll(STDOUT_FILENO, octets);
  // EPIPE: the reader has gone (SIGPIPE is ignored); EBADF: descriptor 1 is not open.
  if (error == 0 || error == EPIPE || error == EBADF) return {};
  return Failure(std::string(kWriteStandardOutputFailed) + std::strerror(error));
}

void prepareStandardStreams() {
  // A write to a pipe without a reader then fails instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
}

void failWritesPastFileSizeLimit() {
  std::signal(SIGXFSZ, SIG_IGN);
}

void endProcess(int status) {
  std::_Exit(status);
}

}  // namespace certlist
