#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "basics/bytes.h"
#include "basics/result.h"
#include "platform/bulk_memory.h"

namespace certlist {

// The whole content of a file, read once and owned here.
class InputBytes {
 public:
  InputBytes() = default;
  // Octets in a heap array.
  InputBytes(std::unique_ptr<std::uint8_t[]> data, std::size_t size)
      : data_(data.release(), Release{0}), size_(size) {}
  // Octets at the front of a block of capacity octets from allocateBulk.
  InputBytes(std::uint8_t* bulkBlock, std::size_t capacity, std::size_t size)
      : data_(bulkBlock, Release{capacity}), size_(size) {}

  Bytes bytes() const { return {data_.get(), size_}; }

 private:
  // Gives the octets back the way they were obtained.
  struct Release {
    std::size_t bulkCapacity;  // 0 for a heap array
    void operator()(std::uint8_t* data) const {
      if (bulkCapacity != 0) {
        releaseBulk(data, bulkCapacity);
      } else {
        delete[] data;
      }
    }
  };

  std::unique_ptr<std::uint8_t[], Release> data_{nullptr, Release{0}};
  std::size_t size_ = 0;
};

// Opens the file at path (relative to the working directory), reads it to its end, whatever
// kind of file it is, and closes it. Fails with "open PATH: REASON" or "read PATH: REASON",
// REASON being the platform's one-line text for the error. A regular file that changes while it
// is read (grows, shrinks or is written) fails the read with the reason
// kFileChangedWhileRead, rather than yield octets of no single state of the file.
Result<InputBytes> readWholeFile(const char* path);

inline constexpr const char* kFileChangedWhileRead = "file changed while being read";

// The whole file at path as a text, its octets as they stand: a small record such as a manifest
// or a log. Fails as readWholeFile does.
[[nodiscard]] inline Result<std::string> readFileText(const std::string& path) {
  auto read = readWholeFile(path.c_str());
  if (!read.ok()) return std::move(read.failure());
  return std::string(asText(read.value().bytes()));
}

}  // namespace certlist
