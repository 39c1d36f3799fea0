/*
 * Writes octets to the process's standard streams, with one set of definitions for Windows and one
 * for POSIX. The public writers pass their stream to writeAll, which loops until the text is used
 * up or a write fails, and drops the rest without a report. On POSIX, ignoreBrokenPipe has to run
 * before the first write, or a pipe without a reader ends the process by SIGPIPE.
 */
#include "platform/standard_streams.h"

#include <cstdlib>

#ifdef _WIN32
#include <algorithm>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace certlist {

#ifdef _WIN32

namespace {
void writeAll(DWORD stream, std::string_view octets) {
  HANDLE handle = GetStdHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  while (!octets.empty()) {
    // WriteFile counts in a 32-bit DWORD, so a longer text goes out in requests of at most 1 GiB.
    const DWORD request = static_cast<DWORD>(std::min<std::size_t>(octets.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, octets.data(), request, &written, nullptr) || written == 0) return;
    octets.remove_prefix(written);
  }
}
}  // namespace

void writeStandardOutput(std::string_view octets) {
  writeAll(STD_OUTPUT_HANDLE, octets);
}
void writeStandardError(std::string_view octets) {
  writeAll(STD_ERROR_HANDLE, octets);
}
void ignoreBrokenPipe() {}

#else

namespace {
// A short write (a signal, a nearly full pipe) goes on with the rest; an error ends the line.
void writeAll(int descriptor, std::string_view octets) {
  while (!octets.empty()) {
    const ssize_t written = ::write(descriptor, octets.data(), octets.size());
    // The signal came before any octet was taken, so the same text is tried again.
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
void ignoreBrokenPipe() {
  std::signal(SIGPIPE, SIG_IGN);
}

#endif

void endProcess(int status) {
  std::_Exit(status);
}

}  // namespace certlist
