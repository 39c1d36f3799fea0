/*
 * Turns a plan of a log's listing into text and back, and cuts the planned entries into shards by
 * arithmetic alone, so no list of shards is kept. The writer and the parser share the key
 * constants and one fixed line order, so a change to either must be matched in the other. Every
 * shard calculation rests on one span, the entries in a full shard, and divides by it. A plan must
 * therefore have a nonzero shardTiles before its shards are counted or cut, which the parser
 * checks for the text it reads.
 */
#include "parallel/log_plan.h"

#include <optional>

#include "basics/decimal.h"
#include "basics/hex.h"
#include "transparency/tile_path.h"

namespace certlist {

namespace {

constexpr std::string_view kHeading = "certlist log plan 1\n";
constexpr std::string_view kKeyKey = "key ";
constexpr std::string_view kCheckpointKey = "checkpoint ";
constexpr std::string_view kTreeKey = "tree ";
constexpr std::string_view kEntriesKey = "entries ";
constexpr std::string_view kShardTilesKey = "shard-tiles ";
constexpr std::string_view kApiKey = "api ";
constexpr std::string_view kSinceKey = "since ";
constexpr const char* kNotAPlan = "not a plan of a log's listing";

// Cuts one line off the front of rest, leaving its value without key and line end. A last line
// lacking its '\n' is refused, and on failure rest and value stay as they were.
bool takeLine(std::string_view& rest, std::string_view key, std::string_view& value) {
  const std::size_t end = rest.find('\n');
  if (end == std::string_view::npos || !rest.starts_with(key)) return false;
  value = rest.substr(key.size(), end - key.size());
  rest.remove_prefix(end + 1);
  return true;
}

// The whole of text is one plain decimal number.
bool wholeDecimal(std::string_view text, std::uint64_t& value) {
  return takeDecimal(text, value) && text.empty();
}

std::uint64_t shardSpan(const LogPlan& plan) {
  // A full data tile holds kFullTileWidth entries.
  return plan.shardTiles * kFullTileWidth;
}

}  // namespace

std::string digestText(const Sha256Digest& digest) {
  std::string text;
  appendHex(text, digest);
  return text;
}

std::optional<Sha256Digest> parseDigestText(std::string_view text) {
  Sha256Digest digest{};
  // Checked first, as the loop reads up to text[2 * at + 1]. The digits "af" give 10 << 4 | 15 =
  // 175.
  if (text.size() != 2 * digest.size()) return std::nullopt;
  for (std::size_t at = 0; at < digest.size(); ++at) {
    const std::optional<std::uint8_t> high = lowercaseHexDigitValue(text[2 * at]);
    const std::optional<std::uint8_t> low = lowercaseHexDigitValue(text[2 * at + 1]);
    if (!high || !low) return std::nullopt;
    digest[at] = static_cast<std::uint8_t>(*high << 4 | *low);
  }
  return digest;
}

std::string logPlanText(const LogPlan& plan) {
  std::string text(kHeading);
  text += kKeyKey;
  text += digestText(plan.logId);
  text += '\n';
  text += kCheckpointKey;
  text += digestText(plan.checkpoint);
  text += '\n';
  text += kTreeKey;
  text += std::to_string(plan.treeSize);
  text += '\n';
  text += kEntriesKey;
  text += std::to_string(plan.entries.first) + " " + std::to_string(plan.entries.last);
  text += '\n';
  text += kShardTilesKey;
  text += std::to_string(plan.shardTiles);
  text += '\n';
  // kStatic is written as no line at all; the parser then keeps LogPlan's default.
  if (plan.api == LogApi::kRfc6962) {
    text += kApiKey;
    text += kRfc6962ApiName;
    text += '\n';
  }
  if (plan.since) {
    text += kSinceKey;
    text += digestText(*plan.since);
    text += '\n';
  }
  return text;
}

Result<LogPlan> parseLogPlan(std::string_view text) {
  if (!text.starts_with(kHeading)) return Failure(kNotAPlan);
  std::string_view rest = text.substr(kHeading.size());
  std::string_view key;
  std::string_view checkpoint;
  std::string_view tree;
  std::string_view entries;
  std::string_view shardTiles;
  if (!takeLine(rest, kKeyKey, key) || !takeLine(rest, kCheckpointKey, checkpoint) ||
      !takeLine(rest, kTreeKey, tree) || !takeLine(rest, kEntriesKey, entries) ||
      !takeLine(rest, kShardTilesKey, shardTiles)) {
    return Failure(kNotAPlan);
  }
  // The API line only for an RFC 6962 log: a plan of a tiled log reads as it always has.
  LogPlan plan;
  std::string_view api;
  if (rest.starts_with(kApiKey)) {
    if (!takeLine(rest, kApiKey, api) || api != kRfc6962ApiName) return Failure(kNotAPlan);
    plan.api = LogApi::kRfc6962;
  }
  std::string_view since;
  // Remembered here because takeLine empties rest, and the since value is decoded only further
  // down.
  const bool follows = !rest.empty();
  if (follows && (!takeLine(rest, kSinceKey, since) || !rest.empty())) return Failure(kNotAPlan);
  const auto logId = parseDigestText(key);
  const auto pinned = parseDigestText(checkpoint);
  // takeDecimal moves entries past the first number: "5 9" leaves " 9", whose single space is
  // checked and dropped before the rest must be one whole number.
  if (!logId || !pinned || !wholeDecimal(tree, plan.treeSize) ||
      !takeDecimal(entries, plan.entries.first) || !entries.starts_with(' ') ||
      !wholeDecimal(entries.substr(1), plan.entries.last) ||
      !wholeDecimal(shardTiles, plan.shardTiles)) {
    return Failure(kNotAPlan);
  }
  // The order matters: shardTiles is known to be nonzero before logShardCount divides by the span.
  if (plan.entries.first > plan.entries.last || plan.entries.last >= plan.treeSize ||
      plan.shardTiles == 0 || plan.shardTiles > kMostShardTiles ||
      logShardCount(plan) > kMostLogShards) {
    return Failure(kNotAPlan);
  }
  if (follows) {
    plan.since = parseDigestText(since);
    if (!plan.since) return Failure(kNotAPlan);
  }
  plan.logId = *logId;
  plan.checkpoint = *pinned;
  return plan;
}

// Shards are aligned to multiples of the span from entry 0, not to the range's first entry. With 2
// tiles of 256 entries the span is 512, and entries 1000 to 2000 touch groups 1 to 3: 3 shards.
std::uint64_t logShardCount(const LogPlan& plan) {
  const std::uint64_t span = shardSpan(plan);
  return plan.entries.last / span - plan.entries.first / span + 1;
}

// index must be below logShardCount, or start passes last and the subtraction below wraps. For
// entries 1000 to 2000 and a span of 512, the shards are 1000-1023, 1024-1535 and 1536-2000.
EntryRange logShardEntries(const LogPlan& plan, std::uint64_t index) {
  const std::uint64_t span = shardSpan(plan);
  const std::uint64_t start = (plan.entries.first / span + index) * span;
  EntryRange shard{start, plan.entries.last};
  if (shard.first < plan.entries.first) shard.first = plan.entries.first;
  // start + span - 1 may lie past 2^64 - 1 where last is near it: compared as a distance.
  if (plan.entries.last - start >= span) shard.last = start + (span - 1);
  return shard;
}

// Needs a nonzero shardTiles and an ordered range, like the count itself. Exactly kMostLogShards
// shards still pass, as in parseLogPlan.
Check checkLogShardCount(const LogPlan& plan) {
  const std::uint64_t count = logShardCount(plan);
  if (count <= kMostLogShards) return {};
  return Failure("entries " + entryRangeText(plan.entries) + " make " + std::to_string(count) +
                 " shards of up to " + std::to_string(plan.shardTiles) +
                 " data tiles, more than a run lists (" + std::to_string(kMostLogShards) +
                 "): ask for fewer entries (--entries) or more data tiles to a shard "
                 "(--shard-tiles)");
}

std::string logShardIdentity(const EntryRange& entries, const Sha256Digest& checkpoint) {
  return "entries " + entryRangeText(entries) + " of checkpoint " + digestText(checkpoint);
}

}  // namespace certlist
