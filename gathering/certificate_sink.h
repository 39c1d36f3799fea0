#pragma once

#include <cstdint>

#include "basics/bytes.h"
#include "basics/result.h"
#include "gathering/octet_window.h"

namespace certlist {

// Where gathered certificates go, one after the other, each in one or more pieces: whatever is
// appended follows what was appended before, octet for octet.
class CertificateSink {
 public:
  virtual ~CertificateSink() = default;
  [[nodiscard]] virtual Check append(Bytes octets) = 0;
};

// What passOctets found.
enum class Passed { kAll, kCutShort };

// Hands the next size octets of window to sink, in the pieces the window holds, and takes them.
// kCutShort when the stream ends first (what came before has been handed on). Fails with the
// source's or the sink's failure.
[[nodiscard]] Result<Passed> passOctets(OctetWindow& window, std::uint64_t size,
                                        CertificateSink& sink);

// Takes the next size octets of window unseen; kCutShort as passOctets.
[[nodiscard]] Result<Passed> skipOctets(OctetWindow& window, std::uint64_t size);

}  // namespace certlist
