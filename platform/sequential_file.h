#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "basics/bytes.h"
#include "basics/octet_source.h"
#include "basics/result.h"
#include "platform/file_identity.h"

namespace certlist {

// A file, or standard input, read from front to end in pieces of the caller's size, so that a
// file of any size passes through a buffer of fixed size.
class SequentialInput final : public OctetSource {
 public:
  // Opens the file at path for reading. Fails with "open PATH: REASON".
  [[nodiscard]] static Result<SequentialInput> open(const std::string& path);
  // Standard input, named name in failures; it is not closed here.
  [[nodiscard]] static SequentialInput standardInput(const std::string& name);

  SequentialInput(SequentialInput&& other) noexcept;
  SequentialInput& operator=(SequentialInput&&) = delete;
  SequentialInput(const SequentialInput&) = delete;
  ~SequentialInput() override;

  // Reads at most into.size() octets into the front of into, at least one unless the end has
  // come: 0 means the end. Fails with "read PATH: REASON".
  [[nodiscard]] Result<std::size_t> read(std::span<std::uint8_t> into) override;

  // The identity of the file being read: size, modification time, device and file number.
  // Fails with "stat PATH: REASON".
  [[nodiscard]] Result<FileIdentity> identity() const { return openFileIdentity(handle_, name_); }

 private:
  SequentialInput(std::intptr_t handle, bool owned, std::string name)
      : handle_(handle), owned_(owned), name_(std::move(name)) {}

  std::intptr_t handle_;  // a descriptor, or a HANDLE on Windows
  bool owned_;
  std::string name_;
};

// A new file written from front to end. Every write is checked, and so is the close, where a
// full disk or a failed write-back may show only then.
class SequentialOutput {
 public:
  // Creates the file at path, which must not exist yet. Fails with "create PATH: REASON". On
  // Windows the file may be deleted while it is open, as an interrupt's cleanup does.
  [[nodiscard]] static Result<SequentialOutput> create(const std::string& path);
  // Opens the file at path, which exists and is no regular file (a device, a FIFO), to write
  // into it as it is: nothing is created, truncated or replaced. Fails with "open PATH: REASON".
  [[nodiscard]] static Result<SequentialOutput> openExisting(const std::string& path);
  // Standard output, named name in failures; close leaves it open.
  [[nodiscard]] static SequentialOutput standardOutput(const std::string& name);

  SequentialOutput(SequentialOutput&& other) noexcept;
  SequentialOutput& operator=(SequentialOutput&&) = delete;
  SequentialOutput(const SequentialOutput&) = delete;
  // Closes the file if close was not called, ignoring the outcome.
  ~SequentialOutput();

  // Writes all of octets after what was written before. Fails with "write PATH: REASON".
  [[nodiscard]] Check write(Bytes octets);

  // Waits until what was written is on the storage device itself, and the file's entry in its
  // folder, so that both survive a power loss. Fails with "sync PATH: REASON" (or naming the
  // folder).
  [[nodiscard]] Check flushToDisk();

  // The same for each of files, open and in one filesystem, at less cost than one flush after
  // another: on POSIX, from 16 files on, one syncfs commits the filesystem's journal once for
  // all of them, where a fsync of each commits it once each (when the syncfs fails, each file
  // is flushed on its own, so the failure names the file). On Windows each file is flushed;
  // NTFS journals folder entries in order, and renameEntry writes its change through.
  [[nodiscard]] static Check flushToDisk(std::span<SequentialOutput> files);

  // Closes the file. Fails with "close PATH: REASON". The file is not written again.
  [[nodiscard]] Check close();

 private:
  SequentialOutput(std::intptr_t handle, bool owned, std::string path)
      : handle_(handle), owned_(owned), path_(std::move(path)) {}

  std::intptr_t handle_;  // a descriptor, or a HANDLE on Windows; kClosed once closed
  bool owned_;
  std::string path_;
};

}  // namespace certlist
