#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/input_file.h"

namespace certlist {

// Room for a file's octets, filled by reads of the caller's size and grown geometrically when a
// file holds more than was known in advance (a pipe, a FIFO, a file growing while read).
class GrowingBuffer {
 public:
  static constexpr std::size_t kFirstChunk = 64 * 1024;

  explicit GrowingBuffer(std::size_t capacity) { reserve(capacity); }

  std::uint8_t* freeSpace() { return data_.get() + size_; }
  std::size_t freeSize() const { return capacity_ - size_; }
  void commit(std::size_t n) { size_ += n; }
  void growIfFull() {
    if (size_ == capacity_) reserve(capacity_ < kFirstChunk ? kFirstChunk : 2 * capacity_);
  }
  InputBytes release() && { return InputBytes(std::move(data_), size_); }

 private:
  void reserve(std::size_t capacity) {
    auto larger = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    if (size_ != 0) std::memcpy(larger.get(), data_.get(), size_);
    data_ = std::move(larger);
    capacity_ = capacity;
  }

  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace certlist
