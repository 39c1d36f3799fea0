/*
 * Works out which shards still need listing by holding the verdicts in a results folder against a
 * plan read from disk. readShardPlan and readLogShardPlan fill different parts of ShardPlan, and
 * whether log is set decides the branch in shardCount and shardIdentity, so heldVerdict and
 * shardsToList serve both kinds alike. A verdict counts only while its shard text equals
 * shardIdentity's. shardsToList gathers shards without one and removes their run folders, so it
 * must run before new jobs write there.
 */
#include "parallel/shard_plan.h"

#include "platform/file_identity.h"
#include "platform/folders.h"
#include "platform/input_file.h"
#include "platform/sequential_file.h"

namespace certlist {

namespace {

constexpr const char* kShardFile = "cert.der";
constexpr const char* kNoManifest = ": not a complete split (no shards manifest)";
constexpr const char* kNoLogPlan = ": no plan of a log's listing (no log-plan)";
constexpr const char* kFromStandardInput =
    " was split from standard input: its shards cannot be matched to a bundle";
constexpr const char* kAnotherBundle =
    " holds the shards of another bundle, or of this one before it changed: remove it, or name "
    "another folder to split into";

std::string shardPath(const ShardPlan& plan, std::uint64_t index) {
  return plan.folder + "/" + shardName(index) + "/" + kShardFile;
}

// Reading the file through for its digest also notices a change that keeps the length, which the
// size alone misses. A file that cannot be read counts as changed either way.
bool heldAsWritten(const std::string& path, const HeldFile& written, bool checkFiles) {
  if (checkFiles) {
    const auto now = heldFileAsItIs(path);
    return now && *now == written;
  }
  const auto identity = fileIdentity(path);
  return identity.ok() && identity.value().size == written.octets;
}

}  // namespace

Result<ShardPlan> readShardPlan(const std::string& folder) {
  const std::string manifestPath = folder + "/" + kManifestName;
  if (!fileIdentity(manifestPath).ok()) return Failure(folder + kNoManifest);
  auto text = readFileText(manifestPath);
  if (!text.ok()) return std::move(text.failure());
  auto manifest = parseManifest(text.value());
  if (!manifest.ok()) return Failure(manifestPath + ": " + manifest.failure().text);

  ShardPlan plan{folder, std::move(manifest.value()), {}, std::nullopt};
  plan.fileIdentities.reserve(plan.manifest.shards.size());
  // fileIdentities must stay in step with manifest.shards, since shardIdentity looks a split's
  // shard up by position; one missing shard therefore ends the whole read instead of leaving a
  // gap.
  for (std::uint64_t index = 0; index < plan.manifest.shards.size(); ++index) {
    auto identity = fileIdentity(shardPath(plan, index));
    if (!identity.ok()) {
      return Failure(folder + ": shard " + shardName(index) + " is missing (" +
                     identity.failure().text + ")");
    }
    const std::uint64_t stated = plan.manifest.shards[index].octets;
    if (identity.value().size != stated) {
      return Failure(folder + ": shard " + shardName(index) + " holds " +
                     std::to_string(identity.value().size) + " octets, the manifest says " +
                     std::to_string(stated));
    }
    // Verdicts are later matched against this text, so one written for a shard file whose identity
    // has since changed no longer counts.
    plan.fileIdentities.push_back(identityText(identity.value()));
  }
  return plan;
}

Result<ShardPlan> readLogShardPlan(const std::string& folder) {
  const std::string planPath = folder + "/" + kLogPlanName;
  if (!fileIdentity(planPath).ok()) return Failure(folder + kNoLogPlan);
  auto text = readFileText(planPath);
  if (!text.ok()) return std::move(text.failure());
  auto log = parseLogPlan(text.value());
  if (!log.ok()) return Failure(planPath + ": " + log.failure().text);
  ShardPlan plan;
  plan.folder = folder;
  plan.log = log.value();
  return plan;
}

std::uint64_t shardCount(const ShardPlan& plan) {
  return plan.log ? logShardCount(*plan.log) : plan.fileIdentities.size();
}

std::string shardIdentity(const ShardPlan& plan, std::uint64_t index) {
  if (plan.log) return logShardIdentity(logShardEntries(*plan.log, index), plan.log->checkpoint);
  // index must be below shardCount: nothing here checks it.
  return plan.fileIdentities[index];
}

Check checkBundle(const ShardPlan& plan, const std::string& bundle) {
  if (plan.manifest.bundle == kBundleFromStandardInput) {
    return Failure(plan.folder + kFromStandardInput);
  }
  auto identity = fileIdentity(bundle);
  if (!identity.ok()) return std::move(identity.failure());
  // Identities are compared, not contents: a bundle with the same octets but another identity text
  // is refused.
  if (identityText(identity.value()) != plan.manifest.bundle) {
    return Failure(plan.folder + kAnotherBundle);
  }
  return {};
}

std::optional<ShardVerdict> heldVerdict(const ShardPlan& plan, const std::string& results,
                                        std::uint64_t index, bool checkFiles) {
  const std::string run = runFolderOf(results, shardName(index));
  const std::string path = run + "/" + kVerdictFile;
  if (!fileIdentity(path).ok()) return std::nullopt;
  auto text = readFileText(path);
  if (!text.ok()) return std::nullopt;
  auto verdict = parseVerdict(text.value());
  // Checked before the two files, so that with checkFiles no listing is read through for a verdict
  // tied to another shard.
  if (!verdict.ok() || verdict.value().shard != shardIdentity(plan, index)) {
    return std::nullopt;
  }
  if (!heldAsWritten(run + "/" + kListingFile, verdict.value().listing, checkFiles) ||
      !heldAsWritten(run + "/" + kReportFile, verdict.value().report, checkFiles)) {
    return std::nullopt;
  }
  return std::move(verdict.value());
}

Result<std::vector<ShardRun>> shardsToList(const ShardPlan& plan, const std::string& results,
                                           ListingScope scope) {
  std::vector<ShardRun> toList;
  bool failureFound = false;
  for (std::uint64_t index = 0; index < shardCount(plan) && !failureFound; ++index) {
    const auto verdict = heldVerdict(plan, results, index, true);
    if (!verdict) {
      // A new run starts where the last one does not end right before index. With verdicts held
      // for shards 2 and 5 of 0 to 5, shards 0 and 1 grow {0, 2}; at 3, 0 + 2 is not 3, so {3, 0}
      // is added and grows to {3, 2} with shard 4.
      if (toList.empty() || toList.back().first + toList.back().count != index) {
        toList.push_back({index, 0});
      }
      ++toList.back().count;
    } else if (verdict->status == kCertlistFailed) {
      // A single run stops at the first failure: nothing after it is needed.
      failureFound = true;
    }
  }
  // Cleared before the loop below, so that with no failed shard this scope removes no run folder
  // either.
  if (scope == ListingScope::kBeforeAFailure && !failureFound) toList.clear();
  for (const ShardRun& run : toList) {
    for (std::uint64_t index = run.first; index - run.first < run.count; ++index) {
      // Only folders whose verdict did not count are reached here. A removal that fails ends the
      // call with the earlier ones already gone, and a later call finds those shards without a
      // verdict again.
      if (Check removed = removeFolderTree(runFolderOf(results, shardName(index))); !removed.ok()) {
        return std::move(removed.failure());
      }
    }
  }
  return toList;
}

}  // namespace certlist
