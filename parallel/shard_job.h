#pragma once

#include <string>

#include "parallel/log_plan.h"

namespace certlist {

// How a job ends, for GNU parallel: certlist's verdict held (0 or 2: a failed certificate fails
// the job, so that --halt stops the run), or a failure of the job itself, which GNU parallel
// tries again (elsewhere, where there are other machines).
inline constexpr int kJobListed = 0;
inline constexpr int kJobCertificateFailed = 2;
inline constexpr int kJobOwnFailure = 3;         // a shard missing, a write that failed here
inline constexpr int kJobOtherVersion = 4;       // certlist-shards of another version here
inline constexpr int kJobCertlistNotListed = 5;  // certlist ended without a verdict
inline constexpr int kJobGatherRefused = 6;      // certlist-gather refused the shard's entries
inline constexpr int kJobLogUnreachable = 7;     // certlist-gather could not read the log in time

// Where a job finds its shard and leaves its results: on this machine, in the run's folders
// themselves; on another, in the work folder GNU parallel moved the shard to.
struct JobPlaces {
  std::string shardFolder;  // holds cert.der
  std::string runFolder;    // NAME.run, made anew
};

// Lists the shard in places.shardFolder with certlist (program): its standard output into
// runFolder/out, its standard error into runFolder/err, then the verdict, written last in one
// step, tying both to shard (the shard's identity text as the run saw it). certlist's report of
// a write that failed (a full disk here) is this machine's failure, not a verdict. A job's own
// failure is written to messages, one line naming the shard (name) and this machine. Returns the
// job's exit status.
int runShardJob(const std::string& program, const JobPlaces& places, const std::string& name,
                const std::string& shard, std::string& messages);

// A shard of a log's entries, for its job.
struct LogShard {
  std::string logUrl;
  std::string key;
  EntryRange entries;
  std::string checkpoint;         // the pinned checkpoint's file here
  Sha256Digest checkpointDigest;  // its SHA-256, as the run's plan holds it
  std::string patience;           // certlist-gather's --ct-patience; empty for its default
  LogApi api = LogApi::kStatic;   // certlist-gather's --ct-api; the checkpoint a get-sth answer
};

// Gathers the shard's entries with certlist-gather (gatherer) into places.shardFolder/cert.der,
// verified against the pinned checkpoint, then lists them as runShardJob lists a shard, the
// verdict tied to the entries and the checkpoint (logShardIdentity); the gathered certificates
// are removed once listed. A checkpoint here other than the run's is the job's own failure;
// certlist-gather's refusal (status 1: a tile that does not verify, an answer that is not a
// log's) is kJobGatherRefused, a log it could not read within its patience (status 3) is
// kJobLogUnreachable, each with its message's first line in messages. patience, when not
// empty, is handed to certlist-gather as --ct-patience. Returns the job's exit status.
int runLogShardJob(const std::string& gatherer, const std::string& program, const JobPlaces& places,
                   const std::string& name, const LogShard& shard, std::string& messages);

}  // namespace certlist
