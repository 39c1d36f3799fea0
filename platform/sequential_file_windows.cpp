/*
 * Reads and writes files front to back through Win32 handles, which the classes hold as plain
 * integers. open and create own what they open, while the standard streams are borrowed and left
 * open. A move or a close puts kClosed in the handle's place, so that the destructor does not
 * close it a second time. Failed Win32 calls become failures with the path and the system's error
 * text, except a broken pipe on reading, which counts as the end.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>

#include "platform/file_failure.h"
#include "platform/sequential_file.h"
#include "platform/wide_path.h"
#include "platform/windows_error_text.h"

namespace certlist {

namespace {

// Nothing open: INVALID_HANDLE_VALUE as a number.
constexpr std::intptr_t kClosed = -1;

// ReadFile and WriteFile move at most 4 GiB - 1 octets per call.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;

HANDLE handleOf(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// A failed CreateFileW's INVALID_HANDLE_VALUE would become kClosed here, so callers test the
// handle before converting it.
std::intptr_t numberOf(HANDLE handle) {
  return reinterpret_cast<std::intptr_t>(handle);
}

}  // namespace

Result<SequentialInput> SequentialInput::open(const std::string& path) {
  // Others may go on reading and writing the file: a bundle is read as it comes.
  HANDLE file =
      CreateFileW(widePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return fileFailure("open", path.c_str(), lastWindowsErrorText());
  }
  return SequentialInput(numberOf(file), true, path);
}

// GetStdHandle may give null or INVALID_HANDLE_VALUE; neither fails here, and read treats both as
// an empty input.
SequentialInput SequentialInput::standardInput(const std::string& name) {
  return SequentialInput(numberOf(GetStdHandle(STD_INPUT_HANDLE)), false, name);
}

SequentialInput::SequentialInput(SequentialInput&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)),
      owned_(other.owned_),
      name_(std::move(other.name_)) {}

SequentialInput::~SequentialInput() {
  if (owned_ && handle_ != kClosed) CloseHandle(handleOf(handle_));
}

Result<std::size_t> SequentialInput::read(std::span<std::uint8_t> into) {
  const HANDLE input = handleOf(handle_);
  // No standard input at all reads as an empty one.
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return std::size_t{0};
  DWORD got = 0;
  // Capped before the cast: a span of exactly 4 GiB would otherwise become a DWORD of 0, and the
  // read would look like the end of the file.
  const auto request = static_cast<DWORD>(std::min(into.size(), kLargestTransfer));
  if (!ReadFile(input, into.data(), request, &got, nullptr)) {
    // A pipe's end of file.
    if (GetLastError() == ERROR_BROKEN_PIPE) return std::size_t{0};
    return fileFailure("read", name_.c_str(), lastWindowsErrorText());
  }
  // At the end of a file ReadFile succeeds with got at 0, which is the caller's sign to stop. An
  // empty span gives 0 as well.
  return static_cast<std::size_t>(got);
}

// CREATE_NEW fails when the path exists, so an existing file is never overwritten. Reading and
// writing are not shared: others cannot open the file for either until it is closed.
Result<SequentialOutput> SequentialOutput::create(const std::string& path) {
  // Deletion shared: an interrupt's cleanup removes the file while it is open.
  HANDLE file = CreateFileW(widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return fileFailure("create", path.c_str(), lastWindowsErrorText());
  }
  return SequentialOutput(numberOf(file), true, path);
}

// OPEN_EXISTING neither creates nor truncates. Reading and writing are shared, since others may
// hold the device or pipe open.
Result<SequentialOutput> SequentialOutput::openExisting(const std::string& path) {
  HANDLE file =
      CreateFileW(widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return fileFailure("open", path.c_str(), lastWindowsErrorText());
  }
  return SequentialOutput(numberOf(file), true, path);
}

SequentialOutput SequentialOutput::standardOutput(const std::string& name) {
  return SequentialOutput(numberOf(GetStdHandle(STD_OUTPUT_HANDLE)), false, name);
}

SequentialOutput::SequentialOutput(SequentialOutput&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)),
      owned_(other.owned_),
      path_(std::move(other.path_)) {}

SequentialOutput::~SequentialOutput() {
  if (owned_ && handle_ != kClosed) CloseHandle(handleOf(handle_));
}

Check SequentialOutput::write(Bytes octets) {
  // Each round drops what was written and goes on with the rest: 3 GiB takes at least three rounds
  // of 1 GiB. Empty octets succeed without a call.
  while (!octets.empty()) {
    const auto request = static_cast<DWORD>(std::min(octets.size(), kLargestTransfer));
    DWORD written = 0;
    if (!WriteFile(handleOf(handle_), octets.data(), request, &written, nullptr)) {
      return fileFailure("write", path_.c_str(), lastWindowsErrorText());
    }
    // A success that wrote nothing would repeat this loop forever. It sets no error of its own, so
    // one is set for the failure text to name.
    if (written == 0) {
      SetLastError(ERROR_DISK_FULL);
      return fileFailure("write", path_.c_str(), lastWindowsErrorText());
    }
    octets = octets.subspan(written);
  }
  return {};
}

// FlushFileBuffers needs a handle with write access, which create and openExisting ask for.
Check SequentialOutput::flushToDisk() {
  if (!FlushFileBuffers(handleOf(handle_))) {
    return fileFailure("sync", path_.c_str(), lastWindowsErrorText());
  }
  return {};
}

// Stops at the first failure, leaving the later files unflushed; an empty span succeeds.
Check SequentialOutput::flushToDisk(std::span<SequentialOutput> files) {
  for (SequentialOutput& file : files) {
    if (Check flushed = file.flushToDisk(); !flushed.ok()) return flushed;
  }
  return {};
}

Check SequentialOutput::close() {
  // Marked closed before the outcome is known, so that the destructor does not try again after a
  // failed close. A borrowed handle is only forgotten.
  const HANDLE file = handleOf(std::exchange(handle_, kClosed));
  if (!owned_) return {};
  if (!CloseHandle(file)) {
    return fileFailure("close", path_.c_str(), lastWindowsErrorText());
  }
  return {};
}

}  // namespace certlist
