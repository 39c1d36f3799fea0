#include "splitting/bundle_split.h"

#include <algorithm>
#include <cstring>

#include "der/der_reader.h"

namespace certlist {

namespace {

// One pass over the bundle. The buffer holds, in order: octets handed to the sink, octets of
// the current shard not yet handed over ([start_, position_)), and octets not yet looked at
// ([position_, end_)). Octets are handed over in runs as long as the buffer allows, when the
// buffer is refilled and when a shard ends.
class Splitter {
 public:
  Splitter(OctetSource& source, std::uint64_t shardSize, std::span<std::uint8_t> buffer,
           ShardSink& sink)
      : source_(source), shardSize_(shardSize), buffer_(buffer), sink_(sink) {}

  Result<SplitTotals> run();

 private:
  // Hands the octets looked at and not yet handed over to the sink.
  [[nodiscard]] Check handOver();
  // Hands over, keeps the octets not yet looked at at the front of the buffer and reads more
  // after them; at the end of the bundle sets ended_.
  [[nodiscard]] Check refill();
  // Ends the current shard, if there is one, at position_ and begins the next.
  [[nodiscard]] Check beginShard();
  // Whether an element of elementSize octets still fits into the current shard.
  bool fits(std::uint64_t elementSize) const;

  OctetSource& source_;
  const std::uint64_t shardSize_;
  const std::span<std::uint8_t> buffer_;
  ShardSink& sink_;

  std::size_t start_ = 0;
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;

  bool inShard_ = false;
  std::uint64_t shardOctets_ = 0;        // octets placed into the current shard, handed over or not
  std::uint64_t shardCertificates_ = 0;  // elements begun in it
  SplitTotals totals_;
};

Check Splitter::handOver() {
  if (position_ == start_) return {};
  const Bytes run = Bytes(buffer_).subspan(start_, position_ - start_);
  start_ = position_;
  return sink_.append(run);
}

Check Splitter::refill() {
  if (Check handed = handOver(); !handed.ok()) return handed;
  const std::size_t unread = end_ - position_;
  std::memmove(buffer_.data(), buffer_.data() + position_, unread);
  start_ = position_ = 0;
  end_ = unread;
  auto got = source_.read(buffer_.subspan(end_));
  if (!got.ok()) return std::move(got.failure());
  if (got.value() == 0) ended_ = true;
  end_ += got.value();
  totals_.octets += got.value();
  return {};
}

Check Splitter::beginShard() {
  if (inShard_) {
    if (Check handed = handOver(); !handed.ok()) return handed;
    if (Check finished = sink_.finishShard(shardCertificates_); !finished.ok()) return finished;
  }
  inShard_ = true;
  shardOctets_ = 0;
  shardCertificates_ = 0;
  return sink_.beginShard(totals_.shards++);
}

bool Splitter::fits(std::uint64_t elementSize) const {
  return shardOctets_ <= shardSize_ && elementSize <= shardSize_ - shardOctets_;
}

Result<SplitTotals> Splitter::run() {
  // Octets of the current certificate not yet looked at.
  std::uint64_t elementRest = 0;
  // Whether the rest of the bundle, to its end, goes into the current shard whatever it holds.
  bool toTheEnd = false;
  for (;;) {
    if (elementRest > 0 || toTheEnd) {
      if (position_ == end_) {
        // A terminal gives more after its end of file: never ask again.
        if (ended_) break;
        if (Check filled = refill(); !filled.ok()) return std::move(filled.failure());
        if (ended_) break;
      }
      std::size_t passed = end_ - position_;
      if (!toTheEnd) {
        passed = static_cast<std::size_t>(std::min<std::uint64_t>(elementRest, passed));
        elementRest -= passed;
      }
      position_ += passed;
      continue;
    }

    // Between certificates: the next header must be in the buffer whole, unless the bundle ends
    // first.
    while (end_ - position_ < kLargestElementHeader && !ended_) {
      if (Check filled = refill(); !filled.ok()) return std::move(filled.failure());
    }
    if (position_ == end_) break;

    ElementHeader header;
    const Bytes next = Bytes(buffer_).subspan(position_, end_ - position_);
    if (readElementHeader(next, header) == HeaderRead::kComplete &&
        header.identifier == identifier::kSequence) {
      // Certificate ::= SEQUENCE: the next certificate, in this shard or the next.
      if (!inShard_ || !fits(header.elementSize())) {
        if (Check begun = beginShard(); !begun.ok()) return std::move(begun.failure());
      }
      shardOctets_ += header.elementSize();
      ++shardCertificates_;
      elementRest = header.elementSize();
      continue;
    }
    // No certificate begins here: the listing of the whole bundle fails here, and the listing
    // of a shard that begins here fails the same way.
    if (Check begun = beginShard(); !begun.ok()) return std::move(begun.failure());
    ++shardCertificates_;
    toTheEnd = true;
  }

  if (inShard_) {
    if (Check handed = handOver(); !handed.ok()) return std::move(handed.failure());
    if (Check finished = sink_.finishShard(shardCertificates_); !finished.ok()) {
      return std::move(finished.failure());
    }
  }
  return totals_;
}

}  // namespace

Result<SplitTotals> splitBundle(OctetSource& source, std::uint64_t shardSize,
                                std::span<std::uint8_t> buffer, ShardSink& sink) {
  return Splitter(source, shardSize, buffer, sink).run();
}

}  // namespace certlist
