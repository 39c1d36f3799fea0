#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "basics/result.h"
#include "parallel/log_plan.h"

namespace certlist {

// 256 data tiles, 65,536 entries, to a shard: the span of one level-1 tile, so that each shard's
// Merkle proof needs a level-1 tile of its own and no other shard's; about 100 MB of
// certificates, fetched in seconds, against which a job's fixed costs (an ssh session, three
// program starts, the checkpoint's signature, the few level tiles above level 1) stay small,
// while a job tried again or a run resumed loses little and a machine holds one shard per job.
inline constexpr std::uint64_t kDefaultShardTiles = 256;

// What the user asked of a log's listing.
struct LogListingRequest {
  std::string logUrl;                 // the log's monitoring prefix, or a local mirror folder
  std::string key;                    // base64 of its SubjectPublicKeyInfo, as log lists give it
  LogApi api = LogApi::kStatic;       // RFC 6962: its get-sth answer pinned as the checkpoint
  std::optional<EntryRange> entries;  // none: every entry of the checkpoint's tree
  std::uint64_t shardTiles = kDefaultShardTiles;
  std::optional<std::string> sinceFile;           // list the entries after this saved checkpoint
  std::optional<std::string> saveCheckpointFile;  // written here at once when nothing is listed
  std::optional<std::string> entriesFile;         // written empty when nothing is listed
};

// Why a listing could not be planned; usage when the request itself is at fault (a key that is
// none, a range beyond the tree), so that the runner shows its usage.
struct PinFailure {
  std::string text;
  bool usage = false;
};

// A planned listing: its plan, the log's origin and whether an earlier run's plan was taken up.
struct PinnedLog {
  LogPlan plan;        // with empty, only its treeSize
  std::string origin;  // an RFC 6962 log's tree head has none: its URL, without a password
  bool resumed = false;
  bool replaced = false;  // an earlier run's plan, made from another saved checkpoint, replaced
  bool empty = false;     // nothing to list: no new entries, or an empty tree; no plan written
  std::optional<std::uint64_t> savedSize;  // the saved checkpoint's tree size, with sinceFile
};

// Plans the listing of request in folder, its checkpoint pinned for every job. The first time
// (folder new or empty; it is made where its parent exists), the log's current checkpoint is
// fetched and verified with the key, the tiles of its tree's right edge are verified against it
// (verifyLogEdge), then the checkpoint is written to folder/checkpoint, and the plan to
// folder/log-plan, last. A plan of more than kMostLogShards shards is refused before anything
// is fetched for its entries. Where folder holds a plan already, the same request resumes it: the
// checkpoint pinned there is verified again with the key, nothing is fetched, and the plan must
// be the one the request makes of that checkpoint (so the entries listed stay those of one
// view of the log). The URL may differ from the first run's: whatever serves the entries, they
// are verified against the pinned checkpoint.
//
// An RFC 6962 log (request.api) is planned the same way, its signed tree head in the place of a
// checkpoint: get-sth's answer, verified with the key (readVerifiedTreeHead), is what is pinned
// and saved, the extension of a saved tree head is proven by checkTreeHeadExtends
// (get-sth-consistency), and its right edge is its last entry, read with its audit path
// (readApiLogEntries). Only a URL serves one: a folder is refused as a fault of the request.
//
// With sinceFile (a checkpoint saved by an earlier run, verified again with the key), the log's
// checkpoint must first be proven to extend it (checkLogExtends), and the range is the entries
// after its tree. A plan in folder made from the same saved checkpoint is resumed; one made from
// another was an earlier run's and is replaced (its verdicts removed). With sinceFile or
// saveCheckpointFile, an empty range (no new entries, an empty tree) is no failure: nothing is
// planned, folder stays as it was, entriesFile is written empty and the checkpoint is written
// to saveCheckpointFile at once.
//
// Fails with the key's, the checkpoint's or the saved checkpoint's own failure,
// checkLogExtends's (checkTreeHeadExtends's), checkRangeInTree's for a range beyond the tree,
// "URL: no certificate" for an empty tree, "URL: " and checkLogShardCount's failure,
// verifyLogEdge's (readApiLogEntries's) for the right edge, "--ct-log URL: --ct-api rfc6962
// reads a log at an https:// or http:// URL", or a text that says why folder's plan cannot be
// taken up.
[[nodiscard]] Result<PinnedLog, PinFailure> pinLogListing(const LogListingRequest& request,
                                                          const std::string& folder);

// Writes the checkpoint pinned in folder to file, the way certlist-gather writes its output
// (beside it, flushed, renamed over it; a symbolic link followed, a device or FIFO written
// into), once the whole listing was written: the next run's --ct-since. Fails with the read's
// failure, "PATH is not the checkpoint its plan pinned: remove the folder", or the write's.
[[nodiscard]] Check savePinnedCheckpoint(const std::string& folder, const std::string& file);

}  // namespace certlist
