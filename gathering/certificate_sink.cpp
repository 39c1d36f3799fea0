/*
 * Moves a given count of octets from a window to a sink, or past it when they are unwanted, with
 * one loop for both. The count may exceed what the window holds. An input that ends early gives
 * kCutShort as a value; a failure means the refill or the sink failed.
 */
#include "gathering/certificate_sink.h"

#include <algorithm>

namespace certlist {

namespace {

// The whole of one pass through the window; sink may be null to skip the octets.
Result<Passed> moveOctets(OctetWindow& window, std::uint64_t size, CertificateSink* sink) {
  while (size > 0) {
    if (window.front().empty()) {
      if (Check filled = window.fill(1); !filled.ok()) return std::move(filled.failure());
      if (window.front().empty()) return Passed::kCutShort;
    }
    const Bytes piece = window.front().first(
        static_cast<std::size_t>(std::min<std::uint64_t>(size, window.front().size())));
    if (sink != nullptr) {
      if (Check appended = sink->append(piece); !appended.ok())
        return std::move(appended.failure());
    }
    // piece views the window's front, so it is handed on before being taken.
    window.take(piece.size());
    size -= piece.size();
  }
  return Passed::kAll;
}

}  // namespace

Result<Passed> passOctets(OctetWindow& window, std::uint64_t size, CertificateSink& sink) {
  return moveOctets(window, size, &sink);
}

Result<Passed> skipOctets(OctetWindow& window, std::uint64_t size) {
  return moveOctets(window, size, nullptr);
}

}  // namespace certlist
