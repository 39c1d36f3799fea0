#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "basics/utf16.h"
#include "platform/standard_streams.h"
#include "platform/windows_error_text.h"

namespace certlist {

namespace {

// WriteFile moves at most 4 GiB - 1 octets per call.
constexpr std::size_t kLargestWrite = std::size_t{1} << 30;

// Units per WriteConsoleW call: a line of up to this many goes in one call, a longer one in
// pieces. Older consoles refuse a single write of 64 KiB or more.
constexpr std::size_t kConsolePieceUnits = 8192;

// A standard stream's handle, and whether it is an interactive console. Looked at once: a
// console query on a file or pipe handle costs a round trip to the system per call.
struct Stream {
  HANDLE handle = nullptr;
  bool console = false;
};

Stream streamOf(DWORD which) {
  Stream stream;
  stream.handle = GetStdHandle(which);
  if (stream.handle == nullptr || stream.handle == INVALID_HANDLE_VALUE) return {};
  DWORD mode = 0;
  stream.console = GetConsoleMode(stream.handle, &mode) != 0;
  return stream;
}

const Stream& standardOutput() {
  static const Stream stream = streamOf(STD_OUTPUT_HANDLE);
  return stream;
}
const Stream& standardError() {
  static const Stream stream = streamOf(STD_ERROR_HANDLE);
  return stream;
}

// A file, a pipe or NUL gets the octets unchanged. A short write goes on with the rest; an
// error ends the line. False when an error did, with the error as the thread's last error.
bool writeOctets(HANDLE handle, std::string_view octets) {
  while (!octets.empty()) {
    const auto request = static_cast<DWORD>(std::min(octets.size(), kLargestWrite));
    DWORD written = 0;
    if (!WriteFile(handle, octets.data(), request, &written, nullptr)) return false;
    if (written == 0) return true;
    octets.remove_prefix(written);
  }
  return true;
}

// A console shows text, not octets: it would read them in its own code page. It gets the
// characters as UTF-16, whatever its code page, which is left as it is. False as writeOctets.
bool writeConsole(HANDLE console, std::string_view octets) {
  std::array<char16_t, kConsolePieceUnits> units;
  while (!octets.empty()) {
    const Utf16Piece piece = utf16FromUtf8(octets, units);
    octets.remove_prefix(piece.octetsRead);
    std::span<const char16_t> rest(units.data(), piece.unitsWritten);
    while (!rest.empty()) {
      DWORD written = 0;
      // wchar_t is Windows' UTF-16 unit, of char16_t's size and representation.
      if (!WriteConsoleW(console, reinterpret_cast<const wchar_t*>(rest.data()),
                         static_cast<DWORD>(rest.size()), &written, nullptr)) {
        return false;
      }
      if (written == 0) return true;
      rest = rest.subspan(std::min<std::size_t>(written, rest.size()));
    }
  }
  return true;
}

// False as writeOctets; a stream that is not there takes nothing and fails nothing.
bool writeTo(const Stream& stream, std::string_view octets) {
  if (stream.handle == nullptr) return true;
  return stream.console ? writeConsole(stream.handle, octets) : writeOctets(stream.handle, octets);
}

}  // namespace

void writeStandardOutput(std::string_view octets) {
  (void)writeTo(standardOutput(), octets);
}

bool standardErrorIsTerminal() {
  return standardError().console;
}

void writeStandardError(std::string_view octets) {
  (void)writeTo(standardError(), octets);
}

Check writeStandardOutputChecked(std::string_view octets) {
  if (writeTo(standardOutput(), octets)) return {};
  const DWORD error = GetLastError();
  // ERROR_NO_DATA: the reader closed its end of the pipe; ERROR_BROKEN_PIPE: it has gone;
  // ERROR_INVALID_HANDLE: standard output was closed.
  if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_INVALID_HANDLE) {
    return {};
  }
  // Read before anything else can set the thread's last error.
  const std::string reason = lastWindowsErrorText();
  return Failure(kWriteStandardOutputFailed + reason);
}

void prepareStandardStreams() {
  // The octets go out through WriteFile unchanged; binary mode keeps the C runtime, should
  // anything write through it, from turning a line feed into CR LF as well.
  (void)_setmode(_fileno(stdout), _O_BINARY);
  (void)_setmode(_fileno(stderr), _O_BINARY);
}

void failWritesPastFileSizeLimit() {}

void endProcess(int status) {
  std::_Exit(status);
}

}  // namespace certlist
