#include "splitting/bundle_split.h"

#include <algorithm>
#include <limits>

#include "basics/octet_window.h"
#include "der/der_reader.h"

namespace certlist {

namespace {

constexpr std::uint64_t kToTheEnd = std::numeric_limits<std::uint64_t>::max();

// One pass over the bundle through a window. The octets of the current shard at the front of
// the window ([0, kept_)) stay there until the window must be refilled or the shard ends, and
// are then handed to the sink in one run: a run as long as the buffer allows.
class Splitter {
 public:
  Splitter(OctetSource& source, std::uint64_t shardSize, std::span<std::uint8_t> buffer,
           ShardSink& sink)
      : window_(source, buffer), shardSize_(shardSize), sink_(sink) {}

  Result<SplitTotals> run();

 private:
  // The octets of the window not yet kept for the current shard.
  Bytes unkept() const { return window_.front().subspan(kept_); }
  // Hands the octets kept to the sink and takes them.
  [[nodiscard]] Check handOver();
  // Until at least n octets (at most the buffer's size) stand after those kept, or the bundle
  // has ended: hands over, then refills the window.
  [[nodiscard]] Check need(std::size_t n);
  // Keeps the next size octets for the current shard, or all to the end of the bundle if it
  // ends first. Most certificates stand whole in the window.
  [[nodiscard]] Check keep(std::uint64_t size) {
    if (size <= unkept().size()) {
      kept_ += static_cast<std::size_t>(size);
      return {};
    }
    return keepAcrossRefills(size);
  }
  [[nodiscard]] Check keepAcrossRefills(std::uint64_t size);
  // Ends the current shard, if there is one, at the octets kept and begins the next.
  [[nodiscard]] Check beginShard();
  // Whether an element of elementSize octets still fits into the current shard.
  bool fits(std::uint64_t elementSize) const {
    return shardOctets_ <= shardSize_ && elementSize <= shardSize_ - shardOctets_;
  }

  OctetWindow window_;
  const std::uint64_t shardSize_;
  ShardSink& sink_;
  std::size_t kept_ = 0;

  bool inShard_ = false;
  std::uint64_t shardOctets_ = 0;        // placed into the current shard, handed over or not
  std::uint64_t shardCertificates_ = 0;  // elements begun in it
  std::uint64_t shards_ = 0;
};

Check Splitter::handOver() {
  if (kept_ == 0) return {};
  const Bytes run = window_.front().first(kept_);
  window_.take(kept_);
  kept_ = 0;
  return sink_.append(run);
}

Check Splitter::need(std::size_t n) {
  if (unkept().size() >= n || window_.ended()) return {};
  if (Check handed = handOver(); !handed.ok()) return handed;
  return window_.fill(n);
}

Check Splitter::keepAcrossRefills(std::uint64_t size) {
  while (size > 0) {
    if (Check filled = need(1); !filled.ok()) return filled;
    const std::size_t there = unkept().size();
    // A terminal gives more after its end of file: the window never asks again.
    if (there == 0) return {};
    const auto kept = static_cast<std::size_t>(std::min<std::uint64_t>(size, there));
    kept_ += kept;
    if (size != kToTheEnd) size -= kept;
  }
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
  return sink_.beginShard(shards_++);
}

Result<SplitTotals> Splitter::run() {
  for (;;) {
    // Between certificates: the next header must be in the window whole, unless the bundle
    // ends first.
    if (Check filled = need(kLargestElementHeader); !filled.ok()) {
      return std::move(filled.failure());
    }
    const Bytes next = unkept();
    if (next.empty()) break;

    ElementHeader header;
    if (readElementHeader(next, header) == HeaderRead::kComplete &&
        header.identifier == identifier::kSequence) {
      // Certificate ::= SEQUENCE: the next certificate, in this shard or the next. One whose
      // content runs past the end is kept to the end, where its listing fails.
      if (!inShard_ || !fits(header.elementSize())) {
        if (Check begun = beginShard(); !begun.ok()) return std::move(begun.failure());
      }
      shardOctets_ += header.elementSize();
      ++shardCertificates_;
      if (Check kept = keep(header.elementSize()); !kept.ok()) return std::move(kept.failure());
      continue;
    }
    // No certificate begins here: the listing of the whole bundle fails here, and the listing
    // of a shard that begins here, holding the rest, fails the same way.
    if (Check begun = beginShard(); !begun.ok()) return std::move(begun.failure());
    ++shardCertificates_;
    if (Check kept = keep(kToTheEnd); !kept.ok()) return std::move(kept.failure());
    break;
  }

  if (inShard_) {
    if (Check handed = handOver(); !handed.ok()) return std::move(handed.failure());
    if (Check finished = sink_.finishShard(shardCertificates_); !finished.ok()) {
      return std::move(finished.failure());
    }
  }
  return SplitTotals{shards_, window_.offset()};
}

}  // namespace

Result<SplitTotals> splitBundle(OctetSource& source, std::uint64_t shardSize,
                                std::span<std::uint8_t> buffer, ShardSink& sink) {
  return Splitter(source, shardSize, buffer, sink).run();
}

}  // namespace certlist
