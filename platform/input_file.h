#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "certificates/bytes.h"
#include "certificates/result.h"

namespace certlist {

// The whole content of a file, read once and owned here.
class InputBytes {
 public:
  InputBytes() = default;
  InputBytes(std::unique_ptr<std::uint8_t[]> data, std::size_t size)
      : data_(std::move(data)), size_(size) {}

  Bytes bytes() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
};

// Opens the file at path (relative to the working directory), reads it to its end, whatever
// kind of file it is, and closes it. Fails with "open PATH: REASON" or "read PATH: REASON",
// REASON being the platform's one-line text for the error.
Result<InputBytes> readWholeFile(const char* path);

}  // namespace certlist
