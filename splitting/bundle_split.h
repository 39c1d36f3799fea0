#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "basics/bytes.h"
#include "basics/octet_source.h"
#include "basics/octet_window.h"
#include "basics/result.h"
#include "der/element_header.h"

namespace certlist {

// Where a split puts the bundle: shards in order, each begun, filled and finished in turn.
// Each append puts octets, at least one, into the shard begun last.
class ShardSink : public OctetSink {
 public:
  // Begins shard index (0, 1, 2, ...); the one before it has been finished.
  [[nodiscard]] virtual Check beginShard(std::uint64_t index) = 0;
  // Finishes the shard begun last, which holds at least one octet: certificates whole elements
  // (a rest where no certificate can begin counts as one).
  [[nodiscard]] virtual Check finishShard(std::uint64_t certificates) = 0;
};

// What a split made: the number of shards and of octets in the bundle.
struct SplitTotals {
  std::uint64_t shards = 0;
  std::uint64_t octets = 0;
  friend bool operator==(const SplitTotals&, const SplitTotals&) = default;
};

// A split's buffer must hold a whole element header.
inline constexpr std::size_t kSmallestSplitBuffer = kLargestElementHeader;

// Splits the bundle that source gives into shards for sink, cutting only where a certificate's
// outer element ends, as readCertificates reads it: a SEQUENCE (0x30) by the element rules
// (readElementHeader). The concatenated shards are the bundle, octet for octet.
//
// Certificates fill a shard in order while its size stays within shardSize (at least 1); a
// certificate larger than that has a shard of its own. Where no certificate can begin (another
// identifier, a header the element rules refuse, a header cut short by the end), everything from
// there to the end goes into one last shard that begins there, so a listing of that shard fails
// where a listing of the whole bundle would. A certificate whose content runs past the end is
// passed to the end, where its listing fails. No shard is empty; an empty bundle gives none.
//
// Reads and writes through buffer (at least kSmallestSplitBuffer octets; for speed, about a
// MiB): the memory taken does not depend on the size of the bundle or of any certificate.
// Fails with the first failure of source or sink; the shards written until then stay as they
// are.
[[nodiscard]] Result<SplitTotals> splitBundle(OctetSource& source, std::uint64_t shardSize,
                                              std::span<std::uint8_t> buffer, ShardSink& sink);

}  // namespace certlist
