#pragma once

#include <cstdint>
#include <string>

#include "basics/result.h"

namespace certlist {

// What tells one file apart from another, and one state of a file from a later one: its size,
// its last modification time and where it lies (device and file number; on Windows the volume
// serial number and file index). A file written again, replaced or truncated gets another.
struct FileIdentity {
  std::uint64_t size = 0;
  std::int64_t modifiedNanoseconds = 0;  // on Windows in hundreds of nanoseconds
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// "SIZE MODIFIED DEVICE FILE", the four numbers in decimal.
[[nodiscard]] inline std::string identityText(const FileIdentity& identity) {
  return std::to_string(identity.size) + " " + std::to_string(identity.modifiedNanoseconds) + " " +
         std::to_string(identity.device) + " " + std::to_string(identity.file);
}

// The identity of the file at path, a symbolic link followed. Fails with "stat PATH: REASON".
[[nodiscard]] Result<FileIdentity> fileIdentity(const std::string& path);

// The identity of an open file: a descriptor, or a HANDLE on Windows. Fails with
// "stat NAME: REASON".
[[nodiscard]] Result<FileIdentity> openFileIdentity(std::intptr_t handle, const std::string& name);

}  // namespace certlist
