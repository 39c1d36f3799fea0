#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/standard_streams.h"

namespace certlist {

namespace {

// WriteFile moves at most 4 GiB - 1 octets per call.
constexpr std::size_t kLargestWrite = std::size_t{1} << 30;

// A short write goes on with the rest; an error (a closed handle, a pipe without a reader)
// ends the line.
void writeAll(DWORD stream, std::string_view octets) {
  HANDLE handle = GetStdHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  while (!octets.empty()) {
    const auto request = static_cast<DWORD>(std::min(octets.size(), kLargestWrite));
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

void prepareStandardStreams() {
  // The octets go out through WriteFile unchanged; binary mode keeps the C runtime, should
  // anything write through it, from turning a line feed into CR LF as well.
  (void)_setmode(_fileno(stdout), _O_BINARY);
  (void)_setmode(_fileno(stderr), _O_BINARY);
}

void endProcess(int status) {
  std::_Exit(status);
}

}  // namespace certlist
