#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "basics/bytes.h"

namespace certlist {

// Reads the TLS presentation language's wire form (RFC 8446 3, as RFC 6962 uses it) from the
// front of an octet range it does not own: integers big-endian, fixed-size opaque fields, and
// variable-size opaque fields behind a length prefix of 1, 2 or 3 octets.
//
// The reader holds the octets of its range not yet read. Each read either succeeds, hands out
// its result and moves past what it consumed, or fails and moves nothing; a structure's content
// is read through a new TlsReader over it, so nested reads never overrun what holds them.
class TlsReader {
 public:
  explicit TlsReader(Bytes range) : rest_(range) {}

  // Whether every octet of the range has been read.
  bool atEnd() const { return rest_.empty(); }

  // The octets not yet read.
  Bytes rest() const { return rest_; }

  // An unsigned integer of size octets (1 to 8), most significant first. Fails when fewer
  // octets remain.
  [[nodiscard]] std::optional<std::uint64_t> readUint(std::size_t size);

  // The next size octets: opaque x[size]. Fails when fewer remain.
  [[nodiscard]] std::optional<Bytes> readFixed(std::size_t size);

  // opaque x<0..2^(8*prefixSize)-1>: a length of prefixSize octets (1 to 3), then that many
  // octets, which it returns. Fails when the length or its octets run past the range.
  [[nodiscard]] std::optional<Bytes> readOpaque(std::size_t prefixSize);

 private:
  // Takes the next n octets; the only read that moves the front.
  [[nodiscard]] std::optional<Bytes> take(std::size_t n);

  Bytes rest_;
};

}  // namespace certlist
