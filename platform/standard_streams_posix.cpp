#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/standard_streams.h"

namespace certlist {

namespace {
// A short write (a signal, a nearly full pipe) goes on with the rest; an error ends the line.
void writeAll(int descriptor, std::string_view octets) {
  while (!octets.empty()) {
    const ssize_t written = ::write(descriptor, octets.data(), octets.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    octets.remove_prefix(static_cast<std::size_t>(written));
  }
}
}  // namespace

void writeStandardOutput(std::string_view octets) {
  writeAll(STDOUT_FILENO, octets);
}
void writeStandardError(std::string_view octets) {
  writeAll(STDERR_FILENO, octets);
}

void prepareStandardStreams() {
  // A write to a pipe without a reader then fails instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
}

void endProcess(int status) {
  std::_Exit(status);
}

}  // namespace certlist
