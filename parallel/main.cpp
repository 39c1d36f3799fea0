// certlist-shards: certlist-parallel's helper, the one program that knows the shard folder's
// formats. certlist-parallel asks it which shards are still to be listed, GNU parallel runs it
// as the job on each machine (it runs certlist on one shard and holds the verdict), and it
// collects the verdicts into the run's one outcome.
//
//   certlist-shards to-list [--before-a-failure] [--bundle BUNDLE] DIR RESULTS
//   certlist-shards job VERSION NAME IDENTITY
//   certlist-shards collect [--call SHARD_LIST JOB_LOG]... [--machines JOB_LOG]
//                           [--job-messages FILE] DIR RESULTS
//   certlist-shards --version

#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "parallel/listing_collect.h"
#include "parallel/shard_job.h"
#include "parallel/shard_plan.h"
#include "platform/child_process.h"
#include "platform/command_line.h"
#include "platform/standard_streams.h"

#ifndef CERTLIST_VERSION
#error "CERTLIST_VERSION names the version a job must find on every machine"
#endif

namespace {

using namespace certlist;

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr std::string_view kProgram = "certlist-shards: ";
// to-list and collect speak for the runner: their failures are the runner's own.
constexpr std::string_view kRunner = "certlist-parallel: ";
constexpr std::string_view kVersion = CERTLIST_VERSION;
constexpr const char* kUsage =
    "usage: certlist-shards to-list [--before-a-failure] [--bundle BUNDLE] DIR RESULTS\n"
    "       certlist-shards job VERSION NAME IDENTITY\n"
    "       certlist-shards collect [--call SHARD_LIST JOB_LOG]... [--machines JOB_LOG]\n"
    "                               [--job-messages FILE] DIR RESULTS\n"
    "       certlist-shards --version\n";
// Set by certlist-parallel for the jobs that run on this machine only: they read the shards
// and write the verdicts in place. GNU parallel passes no environment over ssh.
constexpr const char* kLocalShards = "CERTLIST_SHARDS_FOLDER";
constexpr const char* kLocalResults = "CERTLIST_SHARDS_RESULTS";

[[noreturn]] void fail(const std::string& text, bool withUsage = false,
                       std::string_view program = kProgram) {
  writeStandardError(std::string(program) + text + "\n" + (withUsage ? kUsage : ""));
  endProcess(kExitFailed);
}

[[noreturn]] void runnerFails(const std::string& text) {
  fail(text, false, kRunner);
}

ShardPlan planOf(const std::string& folder) {
  auto plan = readShardPlan(folder);
  if (!plan.ok()) runnerFails(plan.failure().text);
  return std::move(plan.value());
}

int toList(std::span<const std::string> arguments) {
  ListingScope scope = ListingScope::kUpToTheFirstFailure;
  std::string bundle;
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
    } else {
      fail("to-list: unknown option or missing value: " + arguments[next], true);
    }
  }
  if (arguments.size() - next != 2) fail("to-list: DIR and RESULTS are needed", true);
  const ShardPlan plan = planOf(arguments[next]);
  if (!bundle.empty()) {
    if (Check same = checkBundle(plan, bundle); !same.ok()) runnerFails(same.failure().text);
  }
  auto shards = shardsToList(plan, arguments[next + 1], scope);
  if (!shards.ok()) runnerFails(shards.failure().text);
  std::string lines;
  for (const std::uint64_t index : shards.value()) {
    lines += shardName(index) + "\t" + identityText(plan.shards[index]) + "\n";
  }
  if (Check written = writeStandardOutputChecked(lines); !written.ok()) {
    runnerFails(written.failure().text);
  }
  return kExitDone;
}

int job(std::span<const std::string> arguments) {
  if (arguments.size() != 3) fail("job: VERSION, NAME and IDENTITY are needed", true);
  const std::string& name = arguments[1];
  std::string messages;
  int status = kJobOtherVersion;
  if (arguments[0] != kVersion) {
    messages = "certlist-shards: shard " + name + " on " + hostName() +
               ": certlist-shards here is version " + std::string(kVersion) + ", the run's is " +
               arguments[0] + "\n";
  } else {
    JobPlaces places{name, name + std::string(kRunFolderSuffix)};
    const char* shards = std::getenv(kLocalShards);
    const char* results = std::getenv(kLocalResults);
    if (shards != nullptr && results != nullptr) {
      places = {std::string(shards) + "/" + name, runFolderOf(results, name)};
    }
    status = runShardJob(programBesideThisOne("certlist"), places, name, arguments[2], messages);
  }
  // On standard output, which GNU parallel brings back from every machine.
  if (!messages.empty()) writeStandardOutput(messages);
  return status;
}

int collect(std::span<const std::string> arguments) {
  RunRecords records;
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
    } else {
      fail("collect: unknown option or missing value: " + arguments[next], true);
    }
  }
  if (arguments.size() - next != 2) fail("collect: DIR and RESULTS are needed", true);
  const ShardPlan plan = planOf(arguments[next]);
  records.results = arguments[next + 1];
  return collectListing(plan, records);
}

}  // namespace

int main(int argc, char** argv) {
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
    if (command == "collect") endProcess(collect(rest));
    fail("unknown command: " + command, true);
  } catch (const std::bad_alloc&) {
    fail("out of memory");
  }
}
