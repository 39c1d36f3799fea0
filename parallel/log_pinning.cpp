#include "parallel/log_pinning.h"

#include <optional>
#include <utility>

#include "gathering/gather_output.h"
#include "platform/file_identity.h"
#include "platform/folders.h"
#include "platform/http_url.h"
#include "platform/input_file.h"
#include "platform/replacing_file.h"
#include "platform/sha256.h"
#include "transparency/api_log_reader.h"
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
// As certlist-gather says it: an RFC 6962 log is a service that answers queries.
constexpr const char* kApiNeedsUrl = ": --ct-api rfc6962 reads a log at an https:// or http:// URL";
// Where certlist-parallel holds the shards' verdicts, beside the plan.
constexpr const char* kResultsName = "results";

PinFailure usageFailure(std::string text) {
  return PinFailure{std::move(text), true};
}

PinFailure runFailure(std::string text) {
  return PinFailure{std::move(text), false};
}

// The saved checkpoint a run follows the log from, verified with the log's key.
struct Saved {
  Checkpoint checkpoint;
  Sha256Digest digest{};
};

// The log's signed tree, verified with the key, from file when given (pinned or saved before):
// a static-ct log's checkpoint, or an RFC 6962 log's get-sth answer, its octets as they were
// read. Fails with readVerifiedCheckpoint's or readVerifiedTreeHead's failure.
Result<VerifiedCheckpoint> readSignedTree(LogApi api, LogFiles& files, const LogKey& key,
                                          const std::optional<std::string>& file) {
  if (api == LogApi::kStatic) return readVerifiedCheckpoint(files, key, file);
  auto head = readVerifiedTreeHead(files, key, file);
  if (!head.ok()) return std::move(head.failure());
  return VerifiedCheckpoint{head.value().tree, std::move(head.value().answer)};
}

// The log's tree now extends the saved one, proven as certlist-gather proves it: from the level
// tiles, or by get-sth-consistency.
Check checkExtends(LogApi api, LogFiles& files, const Checkpoint& now, const Checkpoint& saved) {
  if (api == LogApi::kStatic) return checkLogExtends(files, now, saved);
  return checkTreeHeadExtends(files, now, saved);
}

// Takes the entries it is handed and keeps none.
class DiscardedEntries final : public LogEntrySink {
 public:
  Check take(const LoggedCertificate&) override { return {}; }
};

// The right edge of the log's tree as the request reads it, verified against its root: the
// tiles of the right edge (verifyLogEdge), or an RFC 6962 log's last entry with its audit path
// (readApiLogEntries), so that a signed size with nothing behind it ends the run before a shard
// is planned for it. An RFC 6962 log's empty tree has no edge to read.
Check verifyEdge(LogApi api, LogFiles& files, const Checkpoint& tree) {
  if (api == LogApi::kStatic) return verifyLogEdge(files, tree);
  if (tree.treeSize == 0) return {};
  DiscardedEntries discarded;
  const EntryRange last{tree.treeSize - 1, tree.treeSize - 1};
  return readApiLogEntries(files, tree, last, discarded, {});
}

std::string apiName(LogApi api) {
  return api == LogApi::kStatic ? kStaticApiName : kRfc6962ApiName;
}

// What messages call the log: a checkpoint's origin; an RFC 6962 tree head has none.
std::string logName(const LogListingRequest& request, const Checkpoint& tree) {
  return request.api == LogApi::kStatic ? tree.origin : printableUrl(request.logUrl);
}

// The range the request asks of a tree of treeSize entries: the entries after the saved tree,
// --entries, or the whole tree; none where it is empty and the request follows the log or saves
// the checkpoint. Fails as certlist-gather's --entries does for a range beyond the tree.
Result<std::optional<EntryRange>, PinFailure> rangeOf(const LogListingRequest& request,
                                                      std::uint64_t treeSize,
                                                      const std::optional<Saved>& saved) {
  if (saved) {
    if (saved->checkpoint.treeSize == treeSize) return std::optional<EntryRange>();
    return std::optional<EntryRange>(EntryRange{saved->checkpoint.treeSize, treeSize - 1});
  }
  if (!request.entries) {
    const std::optional<EntryRange> whole = wholeTree(treeSize);
    if (!whole && !request.saveCheckpointFile)
      return runFailure(printableUrl(request.logUrl) + kEmptyTree);
    return whole;
  }
  if (Check inTree = checkRangeInTree(*request.entries, treeSize); !inTree.ok()) {
    return usageFailure(inTree.failure().text);
  }
  return request.entries;
}

// The plan of range, which is not empty.
Result<LogPlan, PinFailure> planOf(const LogListingRequest& request, const LogKey& key,
                                   const VerifiedCheckpoint& verified, EntryRange range,
                                   const std::optional<Saved>& saved) {
  LogPlan plan{key.logId,   sha256(verified.note), verified.checkpoint.treeSize,
               range,       request.shardTiles,    request.api,
               std::nullopt};
  if (saved) plan.since = saved->digest;
  if (Check count = checkLogShardCount(plan); !count.ok()) {
    return runFailure(printableUrl(request.logUrl) + ": " + count.failure().text);
  }
  return plan;
}

Check writeOctets(const std::string& path, Bytes octets) {
  auto file = ReplacingFile::create(path, path + kPartialSuffix, Replacement::kDurable);
  if (!file.ok()) return std::move(file.failure());
  if (Check written = file.value().write(octets); !written.ok()) return written;
  return file.value().commit();
}

// Writes octets to file as certlist-gather writes its output.
Check writeWhole(const std::string& file, Bytes octets) {
  auto output = GatherOutput::open(file);
  if (!output.ok()) return std::move(output.failure());
  if (Check written = output.value().append(octets); !written.ok()) {
    output.value().discard();
    return written;
  }
  return output.value().commit();
}

Result<LogPlan, PinFailure> heldPlan(const LogKey& key, const std::string& folder,
                                     const std::string& planPath) {
  auto text = readFileText(planPath);
  if (!text.ok()) return runFailure(text.failure().text);
  auto held = parseLogPlan(text.value());
  if (!held.ok()) return runFailure(planPath + ": " + held.failure().text);
  if (held.value().logId != key.logId) return runFailure(folder + kAnotherLog);
  return held.value();
}

// The plan held in folder, taken up again for request.
Result<PinnedLog, PinFailure> resume(const LogListingRequest& request, LogFiles& files,
                                     const LogKey& key, const std::string& folder,
                                     const LogPlan& held, const std::optional<Saved>& saved) {
  const std::string pinnedPath = folder + "/" + kPinnedCheckpointName;
  auto verified = readSignedTree(request.api, files, key, pinnedPath);
  if (!verified.ok()) return runFailure(verified.failure().text);
  if (sha256(verified.value().note) != held.checkpoint) {
    return runFailure(pinnedPath + kNotPinned);
  }
  auto range = rangeOf(request, verified.value().checkpoint.treeSize, saved);
  if (!range.ok()) return std::move(range.failure());
  std::optional<LogPlan> plan;
  if (range.value()) {
    auto made = planOf(request, key, verified.value(), *range.value(), saved);
    if (!made.ok()) return std::move(made.failure());
    plan = made.value();
  }
  if (plan != held) {
    return runFailure(folder + " holds the listing of entries " + entryRangeText(held.entries) +
                      " in shards of " + std::to_string(held.shardTiles) + " tiles" +
                      (held.since ? " after a saved checkpoint" : "") +
                      ": ask for the same, or remove it");
  }
  PinnedLog pinned;
  pinned.plan = std::move(*plan);
  pinned.origin = logName(request, verified.value().checkpoint);
  pinned.resumed = true;
  if (saved) pinned.savedSize = saved->checkpoint.treeSize;
  return pinned;
}

}  // namespace

Result<PinnedLog, PinFailure> pinLogListing(const LogListingRequest& request,
                                            const std::string& folder) {
  auto key = parseLogKey(request.key);
  if (!key.ok()) return usageFailure(key.failure().text);
  if (request.api == LogApi::kRfc6962 && !hasHttpScheme(request.logUrl)) {
    return usageFailure("--ct-log " + printableUrl(request.logUrl) + kApiNeedsUrl);
  }
  auto files = LogFiles::open(request.logUrl, {});
  if (!files.ok()) return runFailure(files.failure().text);
  std::optional<Saved> saved;
  if (request.sinceFile) {
    auto read = readSignedTree(request.api, files.value(), key.value(), request.sinceFile);
    if (!read.ok()) return runFailure(read.failure().text);
    saved = Saved{read.value().checkpoint, sha256(read.value().note)};
  }

  // A plan made from the same saved checkpoint is resumed; one made from another belongs to an
  // earlier run of the loop and gives way to a new plan, its verdicts removed first, so that a
  // run cut short meanwhile finds a plan of another checkpoint again.
  const std::string planPath = folder + "/" + kLogPlanName;
  bool replaces = false;
  if (fileIdentity(planPath).ok()) {
    auto held = heldPlan(key.value(), folder, planPath);
    if (!held.ok()) return std::move(held.failure());
    // Its pinned file is what its API reads, a checkpoint or a get-sth answer: neither resumed
    // nor replaced by a plan of the other.
    if (held.value().api != request.api) {
      return runFailure(folder + " holds the listing of a log read with --ct-api " +
                        apiName(held.value().api) + ": ask for the same, or remove it");
    }
    replaces = saved && held.value().since && *held.value().since != saved->digest;
    if (!replaces) return resume(request, files.value(), key.value(), folder, held.value(), saved);
  } else {
    auto created = createFolder(folder);
    if (!created.ok()) return runFailure(created.failure().text);
    if (created.value() == FolderCreation::kExisted) {
      auto empty = folderIsEmpty(folder);
      if (!empty.ok()) return runFailure(empty.failure().text);
      if (!empty.value()) return runFailure(folder + kNotAPlanFolder);
    }
  }

  auto verified = readSignedTree(request.api, files.value(), key.value(), std::nullopt);
  if (!verified.ok()) return runFailure(verified.failure().text);
  const Checkpoint& tree = verified.value().checkpoint;
  // Before anything is planned: the log now holds the saved tree as its first entries.
  if (saved) {
    if (Check extends = checkExtends(request.api, files.value(), tree, saved->checkpoint);
        !extends.ok()) {
      return runFailure(extends.failure().text);
    }
  }
  auto range = rangeOf(request, tree.treeSize, saved);
  if (!range.ok()) return std::move(range.failure());
  std::optional<LogPlan> plan;
  if (range.value()) {
    auto made = planOf(request, key.value(), verified.value(), *range.value(), saved);
    if (!made.ok()) return std::move(made.failure());
    plan = made.value();
  }
  // A signed size with nothing behind it ends the run here, before a shard is planned for it.
  if (Check edge = verifyEdge(request.api, files.value(), tree); !edge.ok()) {
    return runFailure(edge.failure().text);
  }

  PinnedLog pinned;
  pinned.origin = logName(request, tree);
  if (saved) pinned.savedSize = saved->checkpoint.treeSize;
  if (!plan) {
    // Nothing to list: the listing is whole as it is, and the checkpoint saved at once. A
    // folder's earlier plan stays, for the run that follows from its own saved checkpoint.
    pinned.empty = true;
    pinned.plan.treeSize = tree.treeSize;
    if (request.entriesFile) {
      if (Check written = writeWhole(*request.entriesFile, {}); !written.ok()) {
        return runFailure(written.failure().text);
      }
    }
    if (request.saveCheckpointFile) {
      if (Check written = writeWhole(*request.saveCheckpointFile, verified.value().note);
          !written.ok()) {
        return runFailure(written.failure().text);
      }
    }
    return pinned;
  }
  if (replaces) {
    if (Check removed = removeFolderTree(folder + "/" + kResultsName); !removed.ok()) {
      return runFailure(removed.failure().text);
    }
    pinned.replaced = true;
  }
  // The checkpoint first, the plan last: a folder with a plan has its checkpoint.
  if (Check written = writeOctets(folder + "/" + kPinnedCheckpointName, verified.value().note);
      !written.ok()) {
    return runFailure(written.failure().text);
  }
  if (Check written = replaceWithText(planPath, planPath + kPartialSuffix, logPlanText(*plan),
                                      Replacement::kDurable);
      !written.ok()) {
    return runFailure(written.failure().text);
  }
  pinned.plan = std::move(*plan);
  return pinned;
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
  return writeWhole(file, pinned.value().bytes());
}

}  // namespace certlist
