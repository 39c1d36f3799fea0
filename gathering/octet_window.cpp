#include "gathering/octet_window.h"

#include <algorithm>
#include <cstring>

namespace certlist {

Check OctetWindow::fill(std::size_t n) {
  n = std::min(n, buffer_.size());
  while (end_ - start_ < n && !ended_) {
    if (start_ != 0) {
      // The front, shorter than n, to the start of the buffer: each read then fills the rest.
      std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
      end_ -= start_;
      start_ = 0;
    }
    auto got = source_.read(buffer_.subspan(end_));
    if (!got.ok()) return std::move(got.failure());
    if (got.value() == 0) ended_ = true;
    end_ += got.value();
  }
  return {};
}

Result<std::size_t> MemorySource::read(std::span<std::uint8_t> into) {
  const std::size_t n = std::min(into.size(), rest_.size());
  if (n != 0) std::memcpy(into.data(), rest_.data(), n);
  rest_ = rest_.subspan(n);
  return n;
}

}  // namespace certlist
