#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "basics/result.h"
#include "platform/sha256.h"
#include "transparency/entry_range.h"

namespace certlist {

// A log's listing is planned in a folder of its own: the checkpoint every job verifies its
// entries against, pinned once for the whole run, and the plan, written last.
inline constexpr const char* kLogPlanName = "log-plan";
inline constexpr const char* kPinnedCheckpointName = "checkpoint";

// How a log is read: its tiles and checkpoint (c2sp.org/static-ct-api), or RFC 6962's HTTP API,
// whose signed tree head (a get-sth answer) is pinned in the place of a checkpoint.
enum class LogApi { kStatic, kRfc6962 };

// As --ct-api names them.
inline constexpr const char* kStaticApiName = "static";
inline constexpr const char* kRfc6962ApiName = "rfc6962";

// At most 2^24 tiles (2^32 entries) to a shard, far beyond any use: a shard's span stays far
// below 2^64.
inline constexpr std::uint64_t kMostShardTiles = std::uint64_t{1} << 24;

// At most 2^24 shards to a run: the largest tree a checkpoint may claim (2^40 entries, what
// static-ct's 40-bit leaf_index addresses) in the default shards of 256 data tiles. Each shard
// is a line of the run's shard list and job log and a job, so a plan of more would have the
// run do work in proportion to a size the log claims rather than to what a run can list.
inline constexpr std::uint64_t kMostLogShards = std::uint64_t{1} << 24;

// What the folder's plan holds:
//   certlist log plan 1
//   key SHA256              (the log's ID: SHA-256 of the key's SubjectPublicKeyInfo)
//   checkpoint SHA256       (SHA-256 of the pinned checkpoint's octets)
//   tree SIZE               (the pinned checkpoint's tree size)
//   entries FIRST LAST      (the range listed)
//   shard-tiles N           (data tiles to a shard)
//   api rfc6962             (an RFC 6962 log, its pinned checkpoint a get-sth answer; only then)
//   since SHA256            (SHA-256 of the saved checkpoint the range follows; only then)
struct LogPlan {
  Sha256Digest logId{};
  Sha256Digest checkpoint{};
  std::uint64_t treeSize = 0;
  EntryRange entries;
  std::uint64_t shardTiles = 1;
  LogApi api = LogApi::kStatic;
  std::optional<Sha256Digest> since;
  friend bool operator==(const LogPlan&, const LogPlan&) = default;
};

[[nodiscard]] std::string logPlanText(const LogPlan& plan);

// Reads a plan as logPlanText writes it, and nothing else: every line in its place, the range
// inside the tree, 1 to kMostShardTiles tiles to a shard, at most kMostLogShards shards. Fails
// with "not a plan of a log's listing".
[[nodiscard]] Result<LogPlan> parseLogPlan(std::string_view text);

// The plan's shards: shard k holds the entries of data tiles k0 + k to k0 + k + N - 1's span
// (N = shardTiles, k0 the first tile group the range reaches), cut to the range, so that every
// shard but the first and last fetches N whole data tiles and no tile is fetched by two shards.
[[nodiscard]] std::uint64_t logShardCount(const LogPlan& plan);
[[nodiscard]] EntryRange logShardEntries(const LogPlan& plan, std::uint64_t index);

// The plan's shard count against kMostLogShards, computed without a shard made. Fails with
// "entries FIRST-LAST make N shards of up to T data tiles, more than a run lists (16777216):
// ask for fewer entries (--entries) or more data tiles to a shard (--shard-tiles)".
[[nodiscard]] Check checkLogShardCount(const LogPlan& plan);

// What a log shard's verdict names: "entries FIRST-LAST of checkpoint SHA256", tying it to the
// entries and the checkpoint they were verified against.
[[nodiscard]] std::string logShardIdentity(const EntryRange& entries,
                                           const Sha256Digest& checkpoint);

// A SHA-256 digest in lowercase hexadecimal, as the plan writes it; nothing for any other text.
[[nodiscard]] std::optional<Sha256Digest> parseDigestText(std::string_view text);
[[nodiscard]] std::string digestText(const Sha256Digest& digest);

}  // namespace certlist
