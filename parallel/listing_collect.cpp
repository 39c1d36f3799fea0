/*
 * Turns the records that a run left on disk into the final listing, or into a message saying why
 * there is none. The verdicts are checked first, in shard order, and the first one that is absent
 * or tells of a failure ends the work before any listing is written. Then the entries files are
 * joined if asked for, the listings are copied to standard output, and the joined file is
 * committed last. Job logs and job messages only explain an outcome; the verdicts decide it.
 */
#include "parallel/listing_collect.h"

#include <map>
#include <optional>
#include <set>

#include "gathering/gather_output.h"
#include "parallel/job_log.h"
#include "parallel/report_position.h"
#include "parallel/shard_job.h"
#include "platform/input_file.h"
#include "platform/sequential_file.h"
#include "platform/standard_streams.h"

namespace certlist {

namespace {

constexpr const char* kProgram = "certlist-parallel: ";
constexpr const char* kThisMachine = ":";
// Must match how the jobs begin their message lines, or jobLines finds nothing to quote.
constexpr const char* kJobPrefix = "certlist-shards: shard ";
constexpr const char* kPanic = "panic: ";
constexpr std::size_t kCopyBuffer = std::size_t{1} << 20;

// A record the run left; one it did not leave reads as empty.
std::string recordText(const std::string& path) {
  auto text = readFileText(path);
  return text.ok() ? std::move(text.value()) : std::string();
}

std::string machineName(const std::string& host) {
  return host == kThisMachine ? "this machine" : host;
}

// What the job logs tell, each read once.
struct RunTries {
  std::map<std::string, JobTry> last;  // the last try of each shard, by name, over every call
  std::set<std::string> notReached;    // the machines ssh could not reach
};

// Joins each call's shard list with its job log, because the log knows a job only by its sequence
// number.
RunTries readTries(const RunRecords& records) {
  RunTries tries;
  const auto noteReach = [&tries](const JobTry& attempt) {
    // Jobs on this machine run without ssh, so a status of 255 there says nothing about reaching
    // it.
    if (attempt.exitValue == kSshFailed && attempt.host != kThisMachine) {
      tries.notReached.insert(attempt.host);
    }
  };
  for (const EngineCall& call : records.calls) {
    // The shard names by line: sequence 1 is names[0]. Every line takes a place, even an empty
    // one, to keep the numbers in step.
    std::vector<std::string> names;
    const std::string list = recordText(call.shardList);
    for (std::size_t at = 0; at < list.size();) {
      std::size_t end = list.find('\n', at);
      if (end == std::string::npos) end = list.size();
      const std::string line = list.substr(at, end - at);
      // Without a tab, find gives npos and the whole line is the name.
      names.push_back(line.substr(0, line.find('\t')));
      at = end + 1;
    }
    for (const JobTry& attempt : readJobLog(recordText(call.jobLog))) {
      // A sequence outside the list belongs to no known shard, but its try still counts for reach
      // below.
      if (attempt.sequence >= 1 && attempt.sequence <= names.size()) {
        // Later tries overwrite earlier ones, within a log and across calls, so records.calls must
        // be in the order the calls were made.
        tries.last[names[attempt.sequence - 1]] = attempt;
      }
      noteReach(attempt);
    }
  }
  // This log is read for reach alone, since its tries are not matched to shards; an empty path
  // means there is no such log.
  if (!records.machines.empty()) {
    for (const JobTry& attempt : readJobLog(recordText(records.machines))) noteReach(attempt);
  }
  return tries;
}

// Why a try left no verdict, from how it ended.
std::string tryText(const JobTry& attempt) {
  const std::string machine = machineName(attempt.host);
  // Asked before the exit value, so a try that has both is reported by its signal.
  if (attempt.signal != 0) {
    return "its job on " + machine + " was ended by signal " + std::to_string(attempt.signal);
  }
  switch (attempt.exitValue) {
    case kSshFailed:
      return machine + " could not be reached (ssh ended with status 255)";
    // The status a shell gives for a command it cannot find.
    case 127:
      return "certlist-shards was not found on " + machine + ": install certlist there";
    case kJobOtherVersion:
      return "certlist-shards on " + machine + " is of another version than this one's";
    case kJobGatherRefused:
      return "certlist-gather did not gather its entries on " + machine;
    case kJobLogUnreachable:
      return "certlist-gather could not read the log within its patience on " + machine;
    case kJobOwnFailure:
    case kJobCertlistNotListed:
      return "its job on " + machine + " failed";
    default:
      return "its job on " + machine + " ended with status " + std::to_string(attempt.exitValue);
  }
}

// What the jobs said of shard name, a line each.
std::string jobLines(const RunRecords& records, const std::string& name) {
  const std::string said = recordText(records.jobMessages);
  // The closing space keeps a name from matching a longer one that begins with it, as "1" would
  // match "10".
  const std::string prefix = kJobPrefix + name + " ";
  std::string lines;
  for (std::size_t at = 0; at < said.size();) {
    std::size_t end = said.find('\n', at);
    // A last line without a newline still counts; it is given one when quoted.
    if (end == std::string::npos) end = said.size();
    if (said.compare(at, prefix.size(), prefix) == 0) lines += said.substr(at, end - at) + "\n";
    at = end + 1;
  }
  return lines;
}

// Returns the status as well, so that a caller can report and leave in one statement.
int ownFailure(const std::string& text) {
  writeStandardError(kProgram + text + "\n");
  return kRunOwnFailure;
}

// "shard NAME", and for a log's shard the entries it holds.
std::string shardLabel(const ShardPlan& plan, std::uint64_t index) {
  std::string label = "shard " + shardName(index);
  if (plan.log) label += " (entries " + entryRangeText(logShardEntries(*plan.log, index)) + ")";
  return label;
}

// Explains a shard without a verdict by its last try, followed by the lines its jobs wrote. A
// shard with no try in the logs is reported as never started.
int noVerdict(const ShardPlan& plan, const RunRecords& records, std::uint64_t index,
              const std::map<std::string, JobTry>& tries) {
  const std::string name = shardName(index);
  const auto attempt = tries.find(name);
  std::string text = kProgram;
  text += shardLabel(plan, index) + " could not be listed: ";
  text += attempt == tries.end()
              ? "no job ran for it (the run was stopped, or GNU parallel failed to start it)"
              : tryText(attempt->second) + " and the tries allowed (--retries) ran out";
  text += '\n';
  text += jobLines(records, name);
  writeStandardError(text);
  return kRunOwnFailure;
}

// The hosts come from a set, so a machine that failed many tries is warned of once.
void warnOfMachinesNotReached(const std::set<std::string>& hosts) {
  for (const std::string& host : hosts) {
    writeStandardError(std::string(kProgram) + "warning: " + host +
                       " could not be reached (ssh ended with status 255); its shards were "
                       "listed on the other machines\n");
  }
}

// Every listing, in shard order, to standard output.
int writeListings(const ShardPlan& plan, const RunRecords& records) {
  // One buffer serves all shards, so memory use does not depend on the size of a listing.
  std::vector<std::uint8_t> buffer(kCopyBuffer);
  for (std::uint64_t index = 0; index < shardCount(plan); ++index) {
    const std::string path = runFolderOf(records.results, shardName(index)) + "/" + kListingFile;
    auto listing = SequentialInput::open(path);
    // The listings of earlier shards may already be written by now, which is why the message calls
    // the output incomplete.
    if (!listing.ok()) return ownFailure(listing.failure().text + "; the listing is incomplete");
    for (;;) {
      auto got = listing.value().read(buffer);
      if (!got.ok()) return ownFailure(got.failure().text + "; the listing is incomplete");
      // A read of no octets is the end of this shard's listing.
      if (got.value() == 0) break;
      const Check written =
          writeStandardOutputChecked({reinterpret_cast<const char*>(buffer.data()), got.value()});
      // A failed write to standard output has its own prefix and status, unlike the failed reads
      // above.
      if (!written.ok()) {
        writeStandardError(kPanic + written.failure().text + "\n");
        return kRunCertificateFailed;
      }
    }
  }
  return kRunListed;
}

// The shards' entries files, one after another, into output: each line's number (the first
// field, counted in its shard from 0) counted in the whole listing instead.
Check joinEntries(const ShardPlan& plan, const RunRecords& records, GatherOutput& output) {
  std::uint64_t number = 0;
  for (std::uint64_t index = 0; index < shardCount(plan); ++index) {
    const std::string path = runFolderOf(records.results, shardName(index)) + "/" + kEntriesFile;
    auto text = readFileText(path);
    if (!text.ok()) {
      return Failure(shardLabel(plan, index) + ": its entries file cannot be read (" +
                     text.failure().text + "): remove its verdict and run again");
    }
    std::string lines;
    const std::string& said = text.value();
    for (std::size_t at = 0; at < said.size();) {
      std::size_t end = said.find('\n', at);
      if (end == std::string::npos) end = said.size();
      const std::size_t tab = said.find('\t', at);
      // The search does not stop at the line's end, so a tab found beyond it belongs to a later
      // line and this one has none.
      if (tab == std::string::npos || tab > end) {
        return Failure(path + ": not a line of --ct-entries at octet " + std::to_string(at));
      }
      lines += std::to_string(number++);
      // Copies from the tab onwards, so only the old number is replaced; its value is not looked
      // at.
      lines.append(said, tab, end - tab);
      lines += '\n';
      at = end + 1;
    }
    // Written once per shard, so no more than one shard's entries are held in memory.
    if (Check written =
            output.append(Bytes(reinterpret_cast<const std::uint8_t*>(lines.data()), lines.size()));
        !written.ok()) {
      return written;
    }
  }
  return {};
}

}  // namespace

// Returns kRunListed only when every listing was written and the entries file, if asked for, was
// committed.
int collectListing(const ShardPlan& plan, const RunRecords& records) {
  const RunTries tries = readTries(records);
  // The certificates and octets in the shards before the current one. A report counts from its own
  // shard's start, so after shards of 100 and 50 certificates the third is placed from index 150.
  std::uint64_t firstIndex = 0;
  std::uint64_t firstOffset = 0;
  const std::uint64_t count = shardCount(plan);
  // Going in shard order makes the reported trouble the earliest in the input, whichever job ended
  // first.
  for (std::uint64_t index = 0; index < count; ++index) {
    const std::string name = shardName(index);
    const auto verdict = heldVerdict(plan, records.results, index, false);
    if (!verdict) {
      const std::string run = runFolderOf(records.results, name);
      // A verdict there that no longer stands is told apart from none at all.
      if (fileIdentity(run + "/" + kVerdictFile).ok()) {
        return ownFailure(shardLabel(plan, index) +
                          ": its listing or report is not as it was written, or the shard "
                          "changed (while the run went on)");
      }
      return noVerdict(plan, records, index, tries.last);
    }
    // This is a finding about the input, not a failure of the run, so the shard's own report is
    // passed on with its positions moved to the whole input.
    if (verdict->status == kCertlistFailed) {
      const std::string report = recordText(runFolderOf(records.results, name) + "/" + kReportFile);
      // A log shard's entries follow from the plan and the index alone, so no running sums are
      // needed.
      if (plan.log) {
        const EntryRange entries = logShardEntries(*plan.log, index);
        writeStandardError(reportInLog(report, entries.first, entries.last));
      } else {
        writeStandardError(reportInBundle(report, firstIndex, firstOffset));
      }
      return kRunCertificateFailed;
    }
    if (!plan.log) {
      firstIndex += plan.manifest.shards[index].certificates;
      firstOffset += plan.manifest.shards[index].octets;
    }
  }
  // Declared out here because the file stays open, uncommitted, until the listings have been
  // written.
  std::optional<GatherOutput> entries;
  if (plan.log && !records.ctEntries.empty()) {
    auto opened = GatherOutput::open(records.ctEntries);
    if (!opened.ok()) return ownFailure(opened.failure().text);
    entries.emplace(std::move(opened.value()));
    // Joined before the listings are written, so that an unreadable entries file ends the run
    // while standard output is still empty.
    if (Check joined = joinEntries(plan, records, *entries); !joined.ok()) {
      entries->discard();
      return ownFailure(joined.failure().text);
    }
  }
  // Every shard has a usable verdict by now, so a machine that was not reached deserves a warning
  // but does not change the status.
  warnOfMachinesNotReached(tries.notReached);
  const int status = writeListings(plan, records);
  if (entries) {
    // The entries file is kept only beside a complete listing; a failed copy discards it.
    if (status != kRunListed) {
      entries->discard();
    } else if (Check committed = entries->commit(); !committed.ok()) {
      // The listing is already out at this point, so only the message and the status tell that the
      // entries file was not committed.
      return ownFailure(committed.failure().text);
    }
  }
  return status;
}

}  // namespace certlist
