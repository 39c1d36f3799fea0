// certlist-shards: certlist-parallel's helper, the one program that knows the shard folder's
// formats. certlist-parallel asks it which shards are still to be listed, GNU parallel runs it
// as the job on each machine (it runs certlist on one shard and holds the verdict), and it
// collects the verdicts into the run's one outcome. For a log, it first pins the log's
// checkpoint (an RFC 6962 log's signed tree head) and cuts the entries into shards (log-plan),
// and its job gathers a shard's entries before it lists them (log-job); a log named in a log
// list is looked up there first (choose-log).
//
//   certlist-shards to-list [--before-a-failure] [--bundle BUNDLE | --log] DIR RESULTS
//   certlist-shards job VERSION NAME IDENTITY
//   certlist-shards choose-log --ct-log-list FILE --ct-log NAME
//   certlist-shards log-plan --ct-log URL [--ct-api static|rfc6962] --ct-key KEY
//                            [--entries FIRST-LAST | --ct-since FILE]
//                            [--ct-save-checkpoint FILE] [--ct-entries FILE] [--shard-tiles N]
//                            [--verbose] DIR
//   certlist-shards log-job VERSION URL KEY NAME FIRST-LAST CHECKPOINT_SHA256
//                           [--ct-patience DURATION] [--ct-api rfc6962]
//   certlist-shards collect [--call SHARD_LIST JOB_LOG]... [--machines JOB_LOG]
//                           [--job-messages FILE] [--log [--ct-entries FILE]] DIR RESULTS
//   certlist-shards save-checkpoint DIR FILE
//   certlist-shards --version

#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basics/decimal.h"
#include "gathering/log_list.h"
#include "parallel/listing_collect.h"
#include "parallel/log_choice.h"
#include "parallel/log_pinning.h"
#include "parallel/shard_job.h"
#include "parallel/shard_plan.h"
#include "platform/child_process.h"
#include "platform/command_line.h"
#include "platform/http_url.h"
#include "platform/interrupt_cleanup.h"
#include "platform/standard_streams.h"

#ifndef CERTLIST_VERSION
#error "CERTLIST_VERSION names the version a job must find on every machine"
#endif

namespace {

using namespace certlist;

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
// log-plan: the request is at fault; the runner shows its usage after the message.
constexpr int kExitUsage = 2;
// log-plan: the range is empty, the listing whole as it is (and the checkpoint saved).
constexpr int kExitNothingToList = 3;
constexpr std::string_view kProgram = "certlist-shards: ";
// to-list and collect speak for the runner: their failures are the runner's own.
constexpr std::string_view kRunner = "certlist-parallel: ";
constexpr std::string_view kVersion = CERTLIST_VERSION;
constexpr const char* kUsage =
    "usage: certlist-shards to-list [--before-a-failure] [--bundle BUNDLE | --log] DIR RESULTS\n"
    "       certlist-shards job VERSION NAME IDENTITY\n"
    "       certlist-shards choose-log --ct-log-list FILE --ct-log NAME\n"
    "       certlist-shards log-plan --ct-log URL [--ct-api static|rfc6962] --ct-key KEY\n"
    "                                [--entries FIRST-LAST | --ct-since FILE]\n"
    "                                [--ct-save-checkpoint FILE] [--ct-entries FILE]\n"
    "                                [--shard-tiles N] [--verbose] DIR\n"
    "       certlist-shards log-job VERSION URL KEY NAME FIRST-LAST CHECKPOINT_SHA256\n"
    "                               [--ct-patience DURATION] [--ct-api rfc6962]\n"
    "       certlist-shards collect [--call SHARD_LIST JOB_LOG]... [--machines JOB_LOG]\n"
    "                               [--job-messages FILE] [--log [--ct-entries FILE]] DIR RESULTS\n"
    "       certlist-shards save-checkpoint DIR FILE\n"
    "       certlist-shards --version\n";
// Set by certlist-parallel for the jobs that run on this machine only: they read the shards
// and write the verdicts in place. GNU parallel passes no environment over ssh.
constexpr const char* kLocalShards = "CERTLIST_SHARDS_FOLDER";
constexpr const char* kLocalResults = "CERTLIST_SHARDS_RESULTS";
constexpr std::size_t kListBatch = std::size_t{1} << 16;

[[noreturn]] void fail(const std::string& text, bool withUsage = false,
                       std::string_view program = kProgram) {
  writeStandardError(std::string(program) + text + "\n" + (withUsage ? kUsage : ""));
  endProcess(kExitFailed);
}

[[noreturn]] void runnerFails(const std::string& text) {
  fail(text, false, kRunner);
}

// A split's shards, or with log a log's plan.
ShardPlan planOf(const std::string& folder, bool log) {
  auto plan = log ? readLogShardPlan(folder) : readShardPlan(folder);
  if (!plan.ok()) runnerFails(plan.failure().text);
  return std::move(plan.value());
}

int toList(std::span<const std::string> arguments) {
  ListingScope scope = ListingScope::kUpToTheFirstFailure;
  std::string bundle;
  bool log = false;
  std::size_t next = 0;
  for (; next < arguments.size() && arguments[next].starts_with("--"); ++next) {
    if (arguments[next] == "--") {
      ++next;
      break;
    }
    if (arguments[next] == "--before-a-failure") {
      scope = ListingScope::kBeforeAFailure;
    } else if (arguments[next] == "--bundle" && next + 1 < arguments.size()) {
      bundle = arguments[++next];
    } else if (arguments[next] == "--log") {
      log = true;
    } else {
      fail("to-list: unknown option or missing value: " + arguments[next], true);
    }
  }
  if (arguments.size() - next != 2) fail("to-list: DIR and RESULTS are needed", true);
  if (log && !bundle.empty()) fail("to-list: --bundle and --log together", true);
  const ShardPlan plan = planOf(arguments[next], log);
  if (!bundle.empty()) {
    if (Check same = checkBundle(plan, bundle); !same.ok()) runnerFails(same.failure().text);
  }
  auto shards = shardsToList(plan, arguments[next + 1], scope);
  if (!shards.ok()) runnerFails(shards.failure().text);
  // A line a job: the shard's name and what its job is given, tab-separated; written a batch at
  // a time, so that a long list is never held whole.
  std::string lines;
  const auto flush = [&lines] {
    if (Check written = writeStandardOutputChecked(lines); !written.ok()) {
      runnerFails(written.failure().text);
    }
    lines.clear();
  };
  for (const ShardRun& run : shards.value()) {
    for (std::uint64_t index = run.first; index - run.first < run.count; ++index) {
      lines += shardName(index) + "\t";
      if (plan.log) {
        lines += entryRangeText(logShardEntries(*plan.log, index)) + "\t" +
                 digestText(plan.log->checkpoint);
      } else {
        lines += shardIdentity(plan, index);
      }
      lines += "\n";
      if (lines.size() >= kListBatch) flush();
    }
  }
  flush();
  return kExitDone;
}

// The message of a job run by another version of certlist-shards than the run's, or none.
std::optional<std::string> otherVersionMessage(const std::string& runVersion,
                                               const std::string& name) {
  if (runVersion == kVersion) return std::nullopt;
  return "certlist-shards: shard " + name + " on " + hostName() +
         ": certlist-shards here is version " + std::string(kVersion) + ", the run's is " +
         runVersion + "\n";
}

// Where a job's shard and its run folder lie: beside it, or under the folders that a run on this
// machine names (then shardsFolder gets the folder of the shards).
JobPlaces jobPlacesOf(const std::string& name, std::string* shardsFolder = nullptr) {
  const char* shards = std::getenv(kLocalShards);
  const char* results = std::getenv(kLocalResults);
  if (shards == nullptr || results == nullptr) {
    return {name, name + std::string(kRunFolderSuffix)};
  }
  if (shardsFolder != nullptr) *shardsFolder = shards;
  return {std::string(shards) + "/" + name, runFolderOf(results, name)};
}

int job(std::span<const std::string> arguments) {
  if (arguments.size() != 3) fail("job: VERSION, NAME and IDENTITY are needed", true);
  const std::string& name = arguments[1];
  std::string messages;
  int status = kJobOtherVersion;
  if (auto other = otherVersionMessage(arguments[0], name)) {
    messages = std::move(*other);
  } else {
    status = runShardJob(programBesideThisOne("certlist"), jobPlacesOf(name), name, arguments[2],
                         messages);
  }
  // On standard output, which GNU parallel brings back from every machine.
  if (!messages.empty()) writeStandardOutput(messages);
  return status;
}

// Takes the option's value, or fails with the usage.
std::string valueOf(std::span<const std::string> arguments, std::size_t& next,
                    const char* command) {
  if (next + 1 >= arguments.size()) {
    fail(std::string(command) + ": " + arguments[next] + " needs a value", true);
  }
  return arguments[++next];
}

std::string entriesText(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

[[noreturn]] void usageFails(const std::string& text) {
  writeStandardError(std::string(kRunner) + text + "\n");
  endProcess(kExitUsage);
}

// --ct-api's value, or nothing.
std::optional<LogApi> apiNamed(std::string_view name) {
  if (name == kStaticApiName) return LogApi::kStatic;
  if (name == kRfc6962ApiName) return LogApi::kRfc6962;
  return std::nullopt;
}

// The log a log list names: its API, key and URL on one line, for the runner.
int chooseListedLog(std::span<const std::string> arguments) {
  std::string list;
  std::string name;
  std::size_t next = 0;
  for (; next < arguments.size() && arguments[next].starts_with("--"); ++next) {
    if (arguments[next] == "--ct-log-list") {
      list = valueOf(arguments, next, "choose-log");
    } else if (arguments[next] == "--ct-log") {
      name = valueOf(arguments, next, "choose-log");
    } else {
      fail("choose-log: unknown option: " + arguments[next], true);
    }
  }
  if (next != arguments.size() || list.empty() || name.empty()) {
    fail("choose-log: --ct-log-list and --ct-log are needed", true);
  }
  auto logs = readLogList(list);
  if (!logs.ok()) runnerFails(logs.failure().text);
  auto line = chosenLogLine(logs.value(), name, list);
  if (!line.ok()) runnerFails(line.failure().text);
  if (Check written = writeStandardOutputChecked(line.value()); !written.ok()) {
    runnerFails(written.failure().text);
  }
  return kExitDone;
}

int logPlan(std::span<const std::string> arguments) {
  LogListingRequest request;
  bool verbose = false;
  std::size_t next = 0;
  for (; next < arguments.size() && arguments[next].starts_with("--"); ++next) {
    const std::string& option = arguments[next];
    if (option == "--") {
      ++next;
      break;
    }
    if (option == "--ct-log") {
      request.logUrl = valueOf(arguments, next, "log-plan");
    } else if (option == "--ct-key") {
      request.key = valueOf(arguments, next, "log-plan");
    } else if (option == "--ct-api") {
      const auto api = apiNamed(valueOf(arguments, next, "log-plan"));
      if (!api) usageFails("--ct-api: '" + arguments[next] + "' is neither static nor rfc6962");
      request.api = *api;
    } else if (option == "--entries") {
      auto entries = parseEntryRange(valueOf(arguments, next, "log-plan"));
      if (!entries.ok()) usageFails(entries.failure().text);
      request.entries = entries.value();
    } else if (option == "--shard-tiles") {
      const std::string value = valueOf(arguments, next, "log-plan");
      std::string_view text = value;
      std::uint64_t tiles = 0;
      if (!takeDecimal(text, tiles) || !text.empty() || tiles == 0 || tiles > kMostShardTiles) {
        usageFails("--shard-tiles: not a number of tiles from 1 to " +
                   std::to_string(kMostShardTiles) + ": " + arguments[next]);
      }
      request.shardTiles = tiles;
    } else if (option == "--ct-since") {
      request.sinceFile = valueOf(arguments, next, "log-plan");
    } else if (option == "--ct-save-checkpoint") {
      request.saveCheckpointFile = valueOf(arguments, next, "log-plan");
    } else if (option == "--ct-entries") {
      request.entriesFile = valueOf(arguments, next, "log-plan");
    } else if (option == "--verbose") {
      verbose = true;
    } else {
      fail("log-plan: unknown option: " + option, true);
    }
  }
  if (arguments.size() - next != 1) fail("log-plan: DIR is needed", true);
  if (request.logUrl.empty() || request.key.empty()) {
    fail("log-plan: --ct-log and --ct-key are needed", true);
  }
  if (request.sinceFile && request.entries) {
    usageFails("--ct-since and --entries both given for --ct-log " + printableUrl(request.logUrl));
  }
  const std::string& folder = arguments[next];
  auto pinned = pinLogListing(request, folder);
  if (!pinned.ok()) {
    if (pinned.failure().usage) usageFails(pinned.failure().text);
    runnerFails(pinned.failure().text);
  }
  const PinnedLog& log = pinned.value();
  const LogPlan& plan = log.plan;
  // As certlist-gather names what it verifies against.
  const std::string signedTree = request.api == LogApi::kStatic ? "checkpoint" : "signed tree head";
  if (log.empty) {
    // As certlist-gather says it.
    if (verbose) {
      writeStandardError(std::string(kRunner) + printableUrl(request.logUrl) +
                         ": no new entries, a tree of " + entriesText(plan.treeSize) +
                         (log.savedSize ? " as the saved " + signedTree + "'s" : "") + "\n");
    }
    return kExitNothingToList;
  }
  if (verbose && log.replaced) {
    writeStandardError(std::string(kRunner) + folder +
                       ": its plan was made from another saved checkpoint, by an earlier run: "
                       "replaced by a new plan\n");
  }
  if (verbose && log.savedSize) {
    writeStandardError(std::string(kRunner) + log.origin + ": its tree of " +
                       entriesText(plan.treeSize) + " extends the saved " + signedTree + "'s of " +
                       entriesText(*log.savedSize) + "\n");
  }
  if (verbose) {
    writeStandardError(
        std::string(kRunner) + log.origin + ": " + signedTree + " of tree size " +
        std::to_string(plan.treeSize) + (log.resumed ? " pinned in " : " fetched and pinned in ") +
        folder + "/" + kPinnedCheckpointName + (log.resumed ? " by an earlier run" : "") +
        "; entries " + entryRangeText(plan.entries) + " in " + std::to_string(logShardCount(plan)) +
        " shards of up to " + std::to_string(plan.shardTiles) + " data tiles\n");
  }
  return kExitDone;
}

int logJob(std::span<const std::string> arguments) {
  // The options last, so that VERSION stays first for a job of any version to read.
  if (arguments.size() < 6) {
    fail("log-job: VERSION, URL, KEY, NAME, FIRST-LAST and CHECKPOINT_SHA256 are needed", true);
  }
  const std::string& name = arguments[3];
  std::string messages;
  int status = kJobOtherVersion;
  if (auto other = otherVersionMessage(arguments[0], name)) {
    messages = std::move(*other);
  } else {
    const auto entries = parseEntryRange(arguments[4]);
    const auto digest = parseDigestText(arguments[5]);
    if (!entries.ok() || !digest) {
      fail("log-job: not a shard: " + arguments[4] + " " + arguments[5]);
    }
    LogShard shard{arguments[1], arguments[2],  entries.value(), kPinnedCheckpointName,
                   *digest,      std::string(), LogApi::kStatic};
    for (std::size_t next = 6; next < arguments.size(); ++next) {
      if (arguments[next] == "--ct-patience") {
        shard.patience = valueOf(arguments, next, "log-job");
      } else if (arguments[next] == "--ct-api") {
        const auto api = apiNamed(valueOf(arguments, next, "log-job"));
        if (!api)
          fail("log-job: --ct-api: '" + arguments[next] + "' is neither static nor rfc6962");
        shard.api = *api;
      } else {
        fail("log-job: unknown option: " + arguments[next], true);
      }
    }
    std::string shardsFolder;
    const JobPlaces places = jobPlacesOf(name, &shardsFolder);
    if (!shardsFolder.empty()) shard.checkpoint = shardsFolder + "/" + kPinnedCheckpointName;
    status = runLogShardJob(programBesideThisOne("certlist-gather"),
                            programBesideThisOne("certlist"), places, name, shard, messages);
  }
  if (!messages.empty()) writeStandardOutput(messages);
  return status;
}

int collect(std::span<const std::string> arguments) {
  RunRecords records;
  bool log = false;
  std::size_t next = 0;
  for (; next < arguments.size() && arguments[next].starts_with("--"); ++next) {
    if (arguments[next] == "--") {
      ++next;
      break;
    }
    if (arguments[next] == "--call" && next + 2 < arguments.size()) {
      records.calls.push_back({arguments[next + 1], arguments[next + 2]});
      next += 2;
    } else if (arguments[next] == "--machines" && next + 1 < arguments.size()) {
      records.machines = arguments[++next];
    } else if (arguments[next] == "--job-messages" && next + 1 < arguments.size()) {
      records.jobMessages = arguments[++next];
    } else if (arguments[next] == "--log") {
      log = true;
    } else if (arguments[next] == "--ct-entries" && next + 1 < arguments.size()) {
      records.ctEntries = arguments[++next];
    } else {
      fail("collect: unknown option or missing value: " + arguments[next], true);
    }
  }
  if (arguments.size() - next != 2) fail("collect: DIR and RESULTS are needed", true);
  const ShardPlan plan = planOf(arguments[next], log);
  records.results = arguments[next + 1];
  return collectListing(plan, records);
}

// After the whole listing was written: the pinned checkpoint becomes the next run's --ct-since.
int saveCheckpoint(std::span<const std::string> arguments) {
  std::size_t next = 0;
  if (next < arguments.size() && arguments[next] == "--") ++next;
  if (arguments.size() - next != 2) fail("save-checkpoint: DIR and FILE are needed", true);
  if (Check saved = savePinnedCheckpoint(arguments[next], arguments[next + 1]); !saved.ok()) {
    runnerFails(saved.failure().text);
  }
  return kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  // First, while the process has no other thread: an interrupt while the plan is written
  // removes its companion files, so the folder does not read as a stranger's.
  if (argc > 1 && std::string_view(argv[1]) == "log-plan") watchInterrupts();
  prepareStandardStreams();
  failWritesPastFileSizeLimit();
  try {
    const std::vector<std::string> arguments = commandLineArguments(argc, argv);
    if (arguments.empty()) fail("a command is needed", true);
    const std::string& command = arguments[0];
    const std::span<const std::string> rest = std::span(arguments).subspan(1);
    if (command == "--version") {
      writeStandardOutput("certlist-shards " + std::string(kVersion) + "\n");
      endProcess(kExitDone);
    }
    if (command == "--help") {
      writeStandardOutput(kUsage);
      endProcess(kExitDone);
    }
    if (command == "to-list") endProcess(toList(rest));
    if (command == "job") endProcess(job(rest));
    if (command == "choose-log") endProcess(chooseListedLog(rest));
    if (command == "log-plan") endProcess(logPlan(rest));
    if (command == "log-job") endProcess(logJob(rest));
    if (command == "collect") endProcess(collect(rest));
    if (command == "save-checkpoint") endProcess(saveCheckpoint(rest));
    fail("unknown command: " + command, true);
  } catch (const std::bad_alloc&) {
    fail("out of memory");
  }
}
