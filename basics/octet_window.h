#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "basics/bytes.h"
#include "basics/failure.h"
#include "basics/octet_source.h"
#include "basics/result.h"

namespace certlist {

// The octets of a stream seen through a buffer of fixed size: the readers look at the front of
// what the source has given and not yet taken, ask for more when they need it, and take what
// they have dealt with. However long the stream, no more than the buffer is held.
class OctetWindow {
 public:
  // buffer is where the octets are held; it outlives the window.
  OctetWindow(OctetSource& source, std::span<std::uint8_t> buffer)
      : source_(source), buffer_(buffer) {}

  // Reads until at least n octets (at most the buffer's size) stand at the front, or the stream
  // has ended. Fails with the source's failure.
  [[nodiscard]] Check fill(std::size_t n);

  // The octets given and not yet taken.
  Bytes front() const { return Bytes(buffer_).subspan(start_, end_ - start_); }

  // Takes n octets of the front, n at most front().size().
  void take(std::size_t n) {
    start_ += n;
    offset_ += n;
  }

  // Whether the source has said that it has nothing more.
  bool ended() const { return ended_; }

  // Where the front begins, in octets from the start of the stream.
  std::uint64_t offset() const { return offset_; }

  std::size_t capacity() const { return buffer_.size(); }

 private:
  OctetSource& source_;
  std::span<std::uint8_t> buffer_;
  std::size_t start_ = 0;  // [start_, end_) is the front
  std::size_t end_ = 0;
  std::uint64_t offset_ = 0;
  bool ended_ = false;
};

// A source over octets held in memory, such as a decoded PEM block.
class MemorySource final : public OctetSource {
 public:
  explicit MemorySource(Bytes octets) : rest_(octets) {}
  [[nodiscard]] Result<std::size_t> read(std::span<std::uint8_t> into) override;

 private:
  Bytes rest_;
};

// Where the octets a window hands on go, one piece after the other: whatever is appended
// follows what was appended before, octet for octet.
class OctetSink {
 public:
  virtual ~OctetSink() = default;
  [[nodiscard]] virtual Check append(Bytes octets) = 0;
};

// What passOctets found.
enum class Passed { kAll, kCutShort };

// Hands the next size octets of window to sink, in the pieces the window holds, and takes them.
// kCutShort when the stream ends first (what came before has been handed on). Fails with the
// source's or the sink's failure.
[[nodiscard]] Result<Passed> passOctets(OctetWindow& window, std::uint64_t size, OctetSink& sink);

// Takes the next size octets of window unseen; kCutShort as passOctets.
[[nodiscard]] Result<Passed> skipOctets(OctetWindow& window, std::uint64_t size);

// Why the reading of a stream stopped: a fault of the input at a place in it (an octet offset,
// or a line of a text, as its format counts), or the failure of the source or of a sink, which
// has no place.
struct StreamFailure {
  Failure failure;
  std::optional<std::uint64_t> at;

  StreamFailure(Failure sourceOrSink) : failure(std::move(sourceOrSink)) {}
  StreamFailure(Failure inputFault, std::uint64_t place)
      : failure(std::move(inputFault)), at(place) {}
};

template <class T>
using StreamResult = Result<T, StreamFailure>;
using StreamCheck = Result<void, StreamFailure>;

// A step of the source or of a sink as a step of reading the stream: its failure has no place.
[[nodiscard]] inline StreamCheck streamCheck(Check step) {
  if (step.ok()) return {};
  return StreamFailure(std::move(step.failure()));
}

}  // namespace certlist
