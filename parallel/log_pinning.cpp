#include "parallel/log_pinning.h"

#include <utility>

#include "basics/octet_window.h"
#include "gathering/gather_output.h"
#include "platform/file_identity.h"
#include "platform/folders.h"
#include "platform/input_file.h"
#include "platform/replacing_file.h"
#include "platform/sha256.h"
#include "transparency/log_files.h"
#include "transparency/log_key.h"
#include "transparency/log_reader.h"

namespace certlist {

namespace {

// As certlist-gather says of an empty tree.
constexpr const char* kEmptyTree = ": no certificate";
constexpr const char* kNotAPlanFolder =
    ": neither empty nor the plan of a log's listing: name a new or empty folder";
constexpr const char* kAnotherLog =
    " holds the listing of another log (another key): remove it, or name another folder";
constexpr const char* kNotPinned = " is not the checkpoint its plan pinned: remove the folder";

PinFailure usageFailure(std::string text) {
  return PinFailure{std::move(text), true};
}

PinFailure runFailure(std::string text) {
  return PinFailure{std::move(text), false};
}

// The range the request asks of a tree of treeSize entries. Fails as certlist-gather's
// --entries does for a range beyond the tree.
Result<EntryRange, PinFailure> rangeOf(const LogListingRequest& request, std::uint64_t treeSize) {
  if (!request.entries) {
    const std::optional<EntryRange> whole = wholeTree(treeSize);
    if (!whole) return runFailure(request.logUrl + kEmptyTree);
    return *whole;
  }
  if (Check inTree = checkRangeInTree(*request.entries, treeSize); !inTree.ok()) {
    return usageFailure(inTree.failure().text);
  }
  return *request.entries;
}

Result<LogPlan, PinFailure> planOf(const LogListingRequest& request, const LogKey& key,
                                   const VerifiedCheckpoint& verified) {
  auto range = rangeOf(request, verified.checkpoint.treeSize);
  if (!range.ok()) return std::move(range.failure());
  LogPlan plan{key.logId, sha256(verified.note), verified.checkpoint.treeSize, range.value(),
               request.shardTiles};
  if (Check count = checkLogShardCount(plan); !count.ok()) {
    return runFailure(request.logUrl + ": " + count.failure().text);
  }
  return plan;
}

// Takes the certificates it is given and keeps none.
class Unkept final : public OctetSink {
 public:
  [[nodiscard]] Check append(Bytes) override { return {}; }
};

// The tree's last entry read as a job reads its entries, verified through the level tiles into
// the checkpoint's root: a signed size with no tiles behind it ends the run here, before a shard
// is planned for it (c2sp.org/tlog-tiles: the right edge's partial tiles).
Check checkRightEdge(LogFiles& files, const VerifiedCheckpoint& verified) {
  const std::uint64_t last = verified.checkpoint.treeSize - 1;
  Unkept unkept;
  return readLogEntries(files, verified, EntryRange{last, last}, unkept, {});
}

Check writeOctets(const std::string& path, Bytes octets) {
  auto file = ReplacingFile::create(path, path + kPartialSuffix, Replacement::kDurable);
  if (!file.ok()) return std::move(file.failure());
  if (Check written = file.value().write(octets); !written.ok()) return written;
  return file.value().commit();
}

// The plan held in folder, taken up again for request.
Result<PinnedLog, PinFailure> resume(const LogListingRequest& request, const LogKey& key,
                                     const std::string& folder, const std::string& planPath) {
  auto text = readFileText(planPath);
  if (!text.ok()) return runFailure(text.failure().text);
  auto held = parseLogPlan(text.value());
  if (!held.ok()) return runFailure(planPath + ": " + held.failure().text);
  if (held.value().logId != key.logId) return runFailure(folder + kAnotherLog);
  const std::string pinnedPath = folder + "/" + kPinnedCheckpointName;
  auto verified = readVerifiedCheckpoint(request.logUrl, key, pinnedPath);
  if (!verified.ok()) return runFailure(verified.failure().text);
  if (sha256(verified.value().note) != held.value().checkpoint) {
    return runFailure(pinnedPath + kNotPinned);
  }
  auto plan = planOf(request, key, verified.value());
  if (!plan.ok()) return std::move(plan.failure());
  if (plan.value() != held.value()) {
    return runFailure(folder + " holds the listing of entries " +
                      entryRangeText(held.value().entries) + " in shards of " +
                      std::to_string(held.value().shardTiles) +
                      " tiles: ask for the same, or remove it");
  }
  return PinnedLog{std::move(plan.value()), verified.value().checkpoint.origin, true};
}

}  // namespace

Result<PinnedLog, PinFailure> pinLogListing(const LogListingRequest& request,
                                            const std::string& folder) {
  auto key = parseLogKey(request.key);
  if (!key.ok()) return usageFailure(key.failure().text);
  const std::string planPath = folder + "/" + kLogPlanName;
  if (fileIdentity(planPath).ok()) return resume(request, key.value(), folder, planPath);

  auto created = createFolder(folder);
  if (!created.ok()) return runFailure(created.failure().text);
  if (created.value() == FolderCreation::kExisted) {
    auto empty = folderIsEmpty(folder);
    if (!empty.ok()) return runFailure(empty.failure().text);
    if (!empty.value()) return runFailure(folder + kNotAPlanFolder);
  }
  auto files = LogFiles::open(request.logUrl, {});
  if (!files.ok()) return runFailure(files.failure().text);
  auto verified = readVerifiedCheckpoint(files.value(), key.value(), std::nullopt);
  if (!verified.ok()) return runFailure(verified.failure().text);
  auto plan = planOf(request, key.value(), verified.value());
  if (!plan.ok()) return std::move(plan.failure());
  if (Check edge = checkRightEdge(files.value(), verified.value()); !edge.ok()) {
    return runFailure(edge.failure().text);
  }
  // The checkpoint first, the plan last: a folder with a plan has its checkpoint.
  if (Check written = writeOctets(folder + "/" + kPinnedCheckpointName, verified.value().note);
      !written.ok()) {
    return runFailure(written.failure().text);
  }
  if (Check written = replaceWithText(planPath, planPath + kPartialSuffix,
                                      logPlanText(plan.value()), Replacement::kDurable);
      !written.ok()) {
    return runFailure(written.failure().text);
  }
  return PinnedLog{std::move(plan.value()), verified.value().checkpoint.origin, false};
}

Check savePinnedCheckpoint(const std::string& folder, const std::string& file) {
  const std::string planPath = folder + "/" + kLogPlanName;
  auto text = readFileText(planPath);
  if (!text.ok()) return std::move(text.failure());
  auto plan = parseLogPlan(text.value());
  if (!plan.ok()) return Failure(planPath + ": " + plan.failure().text);
  const std::string pinnedPath = folder + "/" + kPinnedCheckpointName;
  auto pinned = readWholeFile(pinnedPath.c_str());
  if (!pinned.ok()) return std::move(pinned.failure());
  if (sha256(pinned.value().bytes()) != plan.value().checkpoint) {
    return Failure(pinnedPath + kNotPinned);
  }
  auto output = GatherOutput::open(file);
  if (!output.ok()) return std::move(output.failure());
  if (Check written = output.value().append(pinned.value().bytes()); !written.ok()) {
    output.value().discard();
    return written;
  }
  return output.value().commit();
}

}  // namespace certlist
