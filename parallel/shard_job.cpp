#include "parallel/shard_job.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "parallel/shard_verdict.h"
#include "platform/child_process.h"
#include "platform/file_identity.h"
#include "platform/folders.h"
#include "platform/input_file.h"
#include "platform/replacing_file.h"
#include "platform/sha256.h"
#include "platform/standard_streams.h"

namespace certlist {

namespace {

constexpr const char* kShardFile = "cert.der";
constexpr const char* kShardCutShort = "the shard here is not the one the run was given";
constexpr const char* kOtherCheckpoint = "the checkpoint here is not the one the run pinned";
constexpr const char* kGatherOutput = "gather.out";
constexpr const char* kGatherReport = "gather.err";
constexpr std::string_view kCertlistPanic = "panic: ";
constexpr std::size_t kQuotedReport = 200;
// The gatherer's message names a URL and a tile: quoted whole where it is not unreasonably long.
constexpr std::size_t kQuotedGatherMessage = 2000;
constexpr int kGatherRefused = 1;
constexpr int kGatherLogUnreachable = 3;

// The report's first line, at most limit octets of it.
std::string_view firstLine(Bytes report, std::size_t limit) {
  const std::string_view text = asText(report);
  return text.substr(0, std::min(text.find('\n'), limit));
}

// ": " and the report's first line, at most 200 octets of it; nothing for an empty report.
std::string firstLineOf(Bytes report) {
  const std::string_view text = firstLine(report, kQuotedReport);
  return text.empty() ? "" : ": " + std::string(text);
}

// What the job says of itself: "certlist-shards: shard NAME on HOST: TEXT".
int ownFailure(std::string& messages, const std::string& name, const std::string& text,
               int status) {
  messages += "certlist-shards: shard " + name + " on " + hostName() + ": " + text + "\n";
  return status;
}

// The size the identity text begins with.
std::string sizeOf(const std::string& identity) {
  return identity.substr(0, identity.find(' '));
}

// certlist's report of a listing it could not write (a full disk here), or no report at all where
// even that could not be written: no verdict on the shard, a failure of this machine's.
bool reportIsOfThisMachine(Bytes report) {
  const std::string_view text = asText(report);
  return !text.starts_with(kCertlistPanic) || text.substr(std::string_view(kCertlistPanic).size())
                                                  .starts_with(kWriteStandardOutputFailed);
}

Check writeVerdict(const std::string& runFolder, const ShardVerdict& verdict) {
  const std::string path = runFolder + "/" + kVerdictFile;
  // One rename: a verdict cut short is never read as one. Not flushed: a verdict a power loss
  // takes back, or empties, no longer reads as one, and the shard is listed again.
  return replaceWithText(path, path + kPartialSuffix, verdictText(verdict), Replacement::kAtomic);
}

// Lists the shard in places.shardFolder, its verdict tied to shard; kept, when not empty, is a
// file of the shard folder moved into the run folder before the verdict is written.
int listShard(const std::string& program, const JobPlaces& places, const std::string& name,
              const std::string& shard, std::string& messages, const std::string& kept = {}) {
  if (Check removed = removeFolderTree(places.runFolder); !removed.ok()) {
    return ownFailure(messages, name, removed.failure().text, kJobOwnFailure);
  }
  if (auto created = createFolder(places.runFolder); !created.ok()) {
    return ownFailure(messages, name, created.failure().text, kJobOwnFailure);
  }
  // certlist writes its listing into the file itself, a line a write, as it does on its own; the
  // listing is read back for its digest once certlist has ended.
  const std::string listingPath = places.runFolder + "/" + kListingFile;
  const std::string reportPath = places.runFolder + "/" + kReportFile;
  auto certlist = ChildProcess::start(program, places.shardFolder, listingPath, reportPath);
  if (!certlist.ok()) return ownFailure(messages, name, certlist.failure().text, kJobOwnFailure);
  auto ending = certlist.value().wait();
  if (!ending.ok()) return ownFailure(messages, name, ending.failure().text, kJobOwnFailure);
  const ChildEnding end = ending.value();
  if (end.signalled) {
    return ownFailure(messages, name, program + " was ended by signal " + std::to_string(end.code),
                      kJobCertlistNotListed);
  }
  auto said = readWholeFile(reportPath.c_str());
  if (!said.ok()) return ownFailure(messages, name, said.failure().text, kJobOwnFailure);
  const Bytes report = said.value().bytes();
  if (end.code != kCertlistListed && end.code != kCertlistFailed) {
    return ownFailure(
        messages, name,
        program + " ended with status " + std::to_string(end.code) + firstLineOf(report),
        kJobCertlistNotListed);
  }
  if (end.code == kCertlistFailed && reportIsOfThisMachine(report)) {
    return ownFailure(messages, name,
                      "certlist could not write its listing or report" + firstLineOf(report),
                      kJobOwnFailure);
  }
  const auto listing = heldFileAsItIs(listingPath);
  if (!listing) {
    return ownFailure(messages, name, "read " + listingPath + ": cannot be read back",
                      kJobOwnFailure);
  }
  if (!kept.empty()) {
    if (Check moved = renameEntry(places.shardFolder + "/" + kept, places.runFolder + "/" + kept);
        !moved.ok()) {
      return ownFailure(messages, name, moved.failure().text, kJobOwnFailure);
    }
  }
  const ShardVerdict verdict{end.code, shard, *listing, HeldFile{report.size(), sha256(report)}};
  if (Check written = writeVerdict(places.runFolder, verdict); !written.ok()) {
    return ownFailure(messages, name, written.failure().text, kJobOwnFailure);
  }
  return end.code == kCertlistListed ? kJobListed : kJobCertificateFailed;
}

// certlist-gather on the shard's entries, into places.shardFolder/cert.der: kJobListed when it
// gathered them, else the job's status with its line in messages.
int gatherShard(const std::string& gatherer, const JobPlaces& places, const std::string& name,
                const LogShard& shard, std::string& messages) {
  if (auto created = createFolder(places.shardFolder); !created.ok()) {
    return ownFailure(messages, name, created.failure().text, kJobOwnFailure);
  }
  const std::string reportPath = places.shardFolder + "/" + kGatherReport;
  std::vector<std::string> arguments = {"--ct-log", shard.logUrl};
  // An RFC 6962 log: its range fetched with get-entries, verified by two audit paths against
  // the pinned get-sth answer.
  if (shard.api == LogApi::kRfc6962)
    arguments.insert(arguments.end(), {"--ct-api", kRfc6962ApiName});
  arguments.insert(arguments.end(),
                   {"--ct-key", shard.key, "--entries", entryRangeText(shard.entries),
                    "--ct-checkpoint", shard.checkpoint});
  if (!shard.patience.empty()) {
    arguments.insert(arguments.end(), {"--ct-patience", shard.patience});
  }
  // Where each certificate came from, kept beside the verdict for a run's --ct-entries.
  arguments.insert(arguments.end(), {"--ct-entries", places.shardFolder + "/" + kEntriesFile, "-o",
                                     places.shardFolder + "/" + kShardFile});
  auto gather = ChildProcess::start(gatherer, ".", places.shardFolder + "/" + kGatherOutput,
                                    reportPath, arguments);
  if (!gather.ok()) return ownFailure(messages, name, gather.failure().text, kJobOwnFailure);
  auto ending = gather.value().wait();
  if (!ending.ok()) return ownFailure(messages, name, ending.failure().text, kJobOwnFailure);
  const ChildEnding end = ending.value();
  if (end.signalled) {
    return ownFailure(messages, name, gatherer + " was ended by signal " + std::to_string(end.code),
                      kJobCertlistNotListed);
  }
  if (end.code == 0) return kJobListed;
  auto said = readWholeFile(reportPath.c_str());
  if (!said.ok()) return ownFailure(messages, name, said.failure().text, kJobOwnFailure);
  // Its message as it gave it: a refusal names the tile or the entry, an unreachable log the URL
  // and what its last try got. GNU parallel tries either job again, the log perhaps back.
  if (end.code == kGatherRefused || end.code == kGatherLogUnreachable) {
    return ownFailure(messages, name,
                      std::string(firstLine(said.value().bytes(), kQuotedGatherMessage)),
                      end.code == kGatherRefused ? kJobGatherRefused : kJobLogUnreachable);
  }
  return ownFailure(messages, name,
                    gatherer + " ended with status " + std::to_string(end.code) +
                        firstLineOf(said.value().bytes()),
                    kJobCertlistNotListed);
}

}  // namespace

int runShardJob(const std::string& program, const JobPlaces& places, const std::string& name,
                const std::string& shard, std::string& messages) {
  const auto here = fileIdentity(places.shardFolder + "/" + kShardFile);
  if (!here.ok()) return ownFailure(messages, name, here.failure().text, kJobOwnFailure);
  // A copy cut short on its way here (a full disk there) is not the shard.
  if (std::to_string(here.value().size) != sizeOf(shard)) {
    return ownFailure(messages, name, kShardCutShort, kJobOwnFailure);
  }
  return listShard(program, places, name, shard, messages);
}

int runLogShardJob(const std::string& gatherer, const std::string& program, const JobPlaces& places,
                   const std::string& name, const LogShard& shard, std::string& messages) {
  // Every job verifies its entries against the one checkpoint the run pinned: a stale copy here
  // would give this machine another view of the log.
  const auto pinned = heldFileAsItIs(shard.checkpoint);
  if (!pinned) {
    return ownFailure(messages, name, "read " + shard.checkpoint + ": cannot be read",
                      kJobOwnFailure);
  }
  if (pinned->digest != shard.checkpointDigest) {
    return ownFailure(messages, name, kOtherCheckpoint, kJobOwnFailure);
  }
  // What an earlier try left.
  if (Check removed = removeFolderTree(places.shardFolder); !removed.ok()) {
    return ownFailure(messages, name, removed.failure().text, kJobOwnFailure);
  }
  int status = gatherShard(gatherer, places, name, shard, messages);
  if (status == kJobListed) {
    status =
        listShard(program, places, name, logShardIdentity(shard.entries, shard.checkpointDigest),
                  messages, kEntriesFile);
  }
  // Only the verdict stays: the certificates are fetched again where the shard is listed again.
  (void)removeFolderTree(places.shardFolder);
  return status;
}

}  // namespace certlist
