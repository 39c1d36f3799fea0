#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "basics/result.h"
#include "parallel/log_plan.h"
#include "parallel/shard_verdict.h"
#include "splitting/shard_manifest.h"

namespace certlist {

// What a run lists, shard by shard: a whole split as it lies now (its manifest, and each shard
// file's identity), or a log's entries cut into ranges (its plan).
struct ShardPlan {
  std::string folder;
  ShardManifest manifest;                   // a split's; empty for a log
  std::vector<std::string> fileIdentities;  // a split's shards' identityText; empty for a log
  std::optional<LogPlan> log;               // a log's; none for a split
};

// How many shards the plan has.
[[nodiscard]] std::uint64_t shardCount(const ShardPlan& plan);

// What ties a verdict to shard index as the plan has it: a split shard's file identity, or a
// log shard's entries and checkpoint (logShardIdentity).
[[nodiscard]] std::string shardIdentity(const ShardPlan& plan, std::uint64_t index);

// Reads FOLDER/shards and finds every shard it lists, FOLDER/NNNNNNNNNNNN/cert.der, of the
// octets it states. Fails with "FOLDER: not a complete split (no shards manifest)", the
// manifest's own failure, or "FOLDER: shard NNNNNNNNNNNN is missing" / "... holds N octets, the
// manifest says M".
[[nodiscard]] Result<ShardPlan> readShardPlan(const std::string& folder);

// Reads FOLDER/log-plan and cuts its range into shards. Fails with "FOLDER: no plan of a log's
// listing (no log-plan)" or "FOLDER/log-plan: not a plan of a log's listing".
[[nodiscard]] Result<ShardPlan> readLogShardPlan(const std::string& folder);

// Whether bundle is the file the plan's shards were cut from, as it was then. Fails with a text
// that says why the shards cannot be taken for it.
[[nodiscard]] Check checkBundle(const ShardPlan& plan, const std::string& bundle);

// The verdict held in results for shard index, where it stands: whole, tied to the shard as it is
// now, and its listing and report as they were written (with checkFiles, their digests are
// computed again; without, their sizes are compared). Nothing where any of that fails.
[[nodiscard]] std::optional<ShardVerdict> heldVerdict(const ShardPlan& plan,
                                                      const std::string& results,
                                                      std::uint64_t index, bool checkFiles);

// Which shards a run is to list.
enum class ListingScope {
  kUpToTheFirstFailure,  // every shard without a verdict before the first that certlist failed
  kBeforeAFailure,       // the same, but only where certlist failed a shard; none otherwise
};

// Shards next to each other: first to first + count - 1.
struct ShardRun {
  std::uint64_t first = 0;
  std::uint64_t count = 0;
  friend bool operator==(const ShardRun&, const ShardRun&) = default;
};

// The shards to list, in order, each with no verdict held, as runs of neighbours: a first run
// is one run however many shards it lists, so what is held grows with the verdicts found, never
// with the shard count. What an earlier try left of the shards to list is removed. Fails with
// "remove PATH: REASON".
[[nodiscard]] Result<std::vector<ShardRun>> shardsToList(const ShardPlan& plan,
                                                         const std::string& results,
                                                         ListingScope scope);

}  // namespace certlist
