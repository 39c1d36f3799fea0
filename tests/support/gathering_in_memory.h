#pragma once

// Runs one input through gatherInput in memory, as certlist-gather reads a file: the input
// handed out in pieces through a window of a given size.

#include <string>
#include <vector>

#include "gathering/input_gathering.h"
#include "gathering/text_lines.h"
#include "support/der_builder.h"
#include "support/shards_in_memory.h"

namespace certlist::testing {

// Keeps what is appended.
class OctetsSink final : public CertificateSink {
 public:
  Check append(Bytes octets) override {
    octets_.insert(octets_.end(), octets.begin(), octets.end());
    return {};
  }
  const Octets& octets() const { return octets_; }

 private:
  Octets octets_;
};

// What a gather gave: the octets written, or the failure's text.
struct Gathered {
  bool ok = false;
  Octets octets;
  std::string failure;
  InputSummary summary;
};

inline Gathered gatherInMemory(Bytes input, std::size_t piece, std::size_t windowSize,
                               const std::string& name = "in") {
  PieceSource source(input, piece);
  std::vector<std::uint8_t> buffer(windowSize);
  OctetWindow window(source, buffer);
  OctetsSink sink;
  auto summary = gatherInput(window, name, sink);
  Gathered gathered;
  gathered.ok = summary.ok();
  gathered.octets = sink.octets();
  if (summary.ok()) {
    gathered.summary = summary.value();
  } else {
    gathered.failure = summary.failure().text;
  }
  return gathered;
}

// The window sizes a gather is tried with: the smallest that holds a PEM boundary line, and
// one of a MiB.
inline const std::vector<std::size_t> kWindowSizes = {kLineHead + 2, std::size_t{1} << 20};
// Pieces from one octet to whole inputs.
inline const std::vector<std::size_t> kPieceSizes = {1, 3, 64, std::size_t{1} << 20};

}  // namespace certlist::testing
