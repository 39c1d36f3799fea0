#pragma once

#include <string>
#include <vector>

#include "parallel/shard_plan.h"

namespace certlist {

// One GNU parallel call of the run: the shards it was given (a line each, the shard's name
// first) and its --joblog.
struct EngineCall {
  std::string shardList;
  std::string jobLog;
};

// What the run left for the collect step besides the held verdicts.
struct RunRecords {
  std::string results;            // the folder of the held verdicts
  std::vector<EngineCall> calls;  // in the order they ran
  std::string machines;           // the --joblog of a command run once on every machine
  std::string jobMessages;        // what the jobs said of themselves (GNU parallel's output)
  std::string ctEntries;          // a log's --ct-entries FILE, or empty
};

// The runner's exit statuses: certlist's two, and its own failure.
inline constexpr int kRunListed = 0;
inline constexpr int kRunOwnFailure = 1;
inline constexpr int kRunCertificateFailed = 2;

// The run's outcome, as one certlist run over the whole bundle (or the log's entries) would give
// it. In shard order, every shard's verdict is checked before the first octet goes out: the
// first shard certlist failed gives the run its report, the certificate counted in the whole
// bundle, or named by its log entry (status 2); a shard without a verdict fails the run with a
// message that names it and the machine of its last try, and the job's own lines, certlist-gather's
// refusal among them (status 1). Otherwise the listings go to standard output in shard order
// (status 0), after a warning for each machine that could not be reached. A failed write of the
// listing is reported as certlist reports it ("panic: write standard output: REASON", status 2); a
// reader that has gone is not a failure. For a log, with ctEntries, the shards' entries files
// make one file for the whole listing, each line's number counted in the whole listing; it is
// made before the listing goes out and takes its name once the listing was written, the way
// certlist-gather writes its output. A shard without its entries file fails the run (status 1)
// before the listing goes out. Returns the exit status.
int collectListing(const ShardPlan& plan, const RunRecords& records);

}  // namespace certlist
