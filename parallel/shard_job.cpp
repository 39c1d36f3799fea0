#include "parallel/shard_job.h"

#include <vector>

#include "parallel/shard_verdict.h"
#include "platform/child_process.h"
#include "platform/file_identity.h"
#include "platform/folders.h"
#include "platform/input_file.h"
#include "platform/sequential_file.h"
#include "platform/sha256.h"

namespace certlist {

namespace {

constexpr const char* kShardFile = "cert.der";
constexpr const char* kPartialSuffix = ".partial";
constexpr const char* kShardCutShort = "the shard here is not the one the run was given";
// certlist's listing passes through a buffer of this size on its way to the file.
constexpr std::size_t kCopyBuffer = std::size_t{1} << 20;

std::string bytesText(Bytes octets) {
  return {reinterpret_cast<const char*>(octets.data()), octets.size()};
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

// Copies what certlist writes into the listing file, with its size and digest.
Result<HeldFile> keepListing(ChildProcess& certlist, SequentialOutput& listing) {
  std::vector<std::uint8_t> buffer(kCopyBuffer);
  Sha256Stream digest;
  HeldFile held;
  for (;;) {
    auto got = certlist.read(buffer);
    if (!got.ok()) return std::move(got.failure());
    if (got.value() == 0) break;
    const Bytes piece = Bytes(buffer).first(got.value());
    if (Check written = listing.write(piece); !written.ok()) return std::move(written.failure());
    digest.add(piece);
    held.octets += piece.size();
  }
  if (Check closed = listing.close(); !closed.ok()) return std::move(closed.failure());
  held.digest = digest.finish();
  return held;
}

Result<HeldFile> keptReport(const std::string& path) {
  auto report = readWholeFile(path.c_str());
  if (!report.ok()) return std::move(report.failure());
  return HeldFile{report.value().bytes().size(), sha256(report.value().bytes())};
}

Check writeVerdict(const std::string& runFolder, const ShardVerdict& verdict) {
  const std::string path = runFolder + "/" + kVerdictFile;
  const std::string partial = path + kPartialSuffix;
  auto file = SequentialOutput::create(partial);
  if (!file.ok()) return std::move(file.failure());
  const std::string text = verdictText(verdict);
  const Bytes octets(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (Check written = file.value().write(octets); !written.ok()) return written;
  if (Check closed = file.value().close(); !closed.ok()) return closed;
  // One step: a verdict cut short is never read as one.
  return renameEntry(partial, path);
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
  auto listing = SequentialOutput::create(places.runFolder + "/" + kListingFile);
  if (!listing.ok()) return ownFailure(messages, name, listing.failure().text, kJobOwnFailure);
  const std::string reportPath = places.runFolder + "/" + kReportFile;
  auto certlist = ChildProcess::start(program, places.shardFolder, reportPath);
  if (!certlist.ok()) return ownFailure(messages, name, certlist.failure().text, kJobOwnFailure);

  auto held = keepListing(certlist.value(), listing.value());
  // certlist is waited for whatever became of its listing: no process is left behind.
  auto ending = certlist.value().wait();
  if (!held.ok()) return ownFailure(messages, name, held.failure().text, kJobOwnFailure);
  if (!ending.ok()) return ownFailure(messages, name, ending.failure().text, kJobOwnFailure);
  const ChildEnding end = ending.value();
  if (end.signalled) {
    return ownFailure(messages, name, program + " was ended by signal " + std::to_string(end.code),
                      kJobCertlistNotListed);
  }
  if (end.code != kCertlistListed && end.code != kCertlistFailed) {
    auto report = readWholeFile(reportPath.c_str());
    std::string said;
    if (report.ok())
      said = bytesText(
          report.value().bytes().first(std::min<std::size_t>(report.value().bytes().size(), 200)));
    while (!said.empty() && said.back() == '\n') said.pop_back();
    return ownFailure(messages, name,
                      program + " ended with status " + std::to_string(end.code) +
                          (said.empty() ? "" : ": " + said.substr(0, said.find('\n'))),
                      kJobCertlistNotListed);
  }
  auto report = keptReport(reportPath);
  if (!report.ok()) return ownFailure(messages, name, report.failure().text, kJobOwnFailure);
  const ShardVerdict verdict{end.code, shard, held.value(), report.value()};
  if (Check written = writeVerdict(places.runFolder, verdict); !written.ok()) {
    return ownFailure(messages, name, written.failure().text, kJobOwnFailure);
  }
  return end.code == kCertlistListed ? kJobListed : kJobCertificateFailed;
}

}  // namespace certlist
