#include "basics/octet_window.h"

#include <algorithm>
#include <cstring>

namespace certlist {

namespace {

// The whole of one pass through the window; sink may be null to skip the octets.
Result<Passed> moveOctets(OctetWindow& window, std::uint64_t size, OctetSink* sink) {
  while (size > 0) {
    if (window.front().empty()) {
      if (Check filled = window.fill(1); !filled.ok()) return std::move(filled.failure());
      if (window.front().empty()) return Passed::kCutShort;
    }
    const Bytes piece = window.front().first(
        static_cast<std::size_t>(std::min<std::uint64_t>(size, window.front().size())));
    if (sink != nullptr) {
      if (Check appended = sink->append(piece); !appended.ok()) {
        return std::move(appended.failure());
      }
    }
    window.take(piece.size());
    size -= piece.size();
  }
  return Passed::kAll;
}

}  // namespace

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

Result<Passed> passOctets(OctetWindow& window, std::uint64_t size, OctetSink& sink) {
  return moveOctets(window, size, &sink);
}

Result<Passed> skipOctets(OctetWindow& window, std::uint64_t size) {
  return moveOctets(window, size, nullptr);
}

}  // namespace certlist
