#include "parallel/shard_job.h"

#include <algorithm>
#include <string_view>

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
constexpr std::string_view kCertlistPanic = "panic: ";
constexpr std::size_t kQuotedReport = 200;

// ": " and the report's first line, at most 200 octets of it; nothing for an empty report.
std::string firstLineOf(Bytes report) {
  std::string_view text = asText(report);
  text = text.substr(0, std::min(text.find('\n'), kQuotedReport));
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

}  // namespace

int runShardJob(const std::string& program, const JobPlaces& places, const std::string& name,
                const std::string& shard, std::string& messages) {
  const auto here = fileIdentity(places.shardFolder + "/" + kShardFile);
  if (!here.ok()) return ownFailure(messages, name, here.failure().text, kJobOwnFailure);
  // A copy cut short on its way here (a full disk there) is not the shard.
  if (std::to_string(here.value().size) != sizeOf(shard)) {
    return ownFailure(messages, name, kShardCutShort, kJobOwnFailure);
  }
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
  const ShardVerdict verdict{end.code, shard, *listing, HeldFile{report.size(), sha256(report)}};
  if (Check written = writeVerdict(places.runFolder, verdict); !written.ok()) {
    return ownFailure(messages, name, written.failure().text, kJobOwnFailure);
  }
  return end.code == kCertlistListed ? kJobListed : kJobCertificateFailed;
}

}  // namespace certlist
