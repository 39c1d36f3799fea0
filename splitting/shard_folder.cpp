#include "splitting/shard_folder.h"

#include "platform/folders.h"
#include "platform/interrupt_cleanup.h"
#include "platform/replacing_file.h"

namespace certlist {

namespace {

constexpr const char* kShardFile = "cert.der";
constexpr const char* kPartialPrefix = ".";
constexpr const char* kNotEmpty = ": not empty: a split goes into a new or empty folder";

// When finished shards are flushed and renamed: the count bounds the files held open, the
// octets how much a flush waits for, while a flush costs about the same for one file as for
// hundreds.
constexpr std::size_t kUnsettledShards = 256;
constexpr std::uint64_t kUnsettledOctets = std::uint64_t{64} << 20;

std::string partialName(const std::string& name) {
  return kPartialPrefix + name + kPartialSuffix;
}

}  // namespace

Result<ShardFolder> ShardFolder::prepare(const std::string& folder) {
  auto created = createFolder(folder);
  if (!created.ok()) return std::move(created.failure());
  if (created.value() == FolderCreation::kExisted) {
    auto empty = folderIsEmpty(folder);
    if (!empty.ok()) return std::move(empty.failure());
    if (!empty.value()) return Failure(folder + kNotEmpty);
  }
  return ShardFolder(folder);
}

Check ShardFolder::beginShard(std::uint64_t index) {
  index_ = index;
  shardOctets_ = 0;
  const std::string partial = pathOf(partialName(shardName(index)));
  // The folder and its file made under one lock: an interrupt finds neither, or removes both.
  const InterruptLock lock;
  auto created = createFolder(partial);
  if (!created.ok()) return std::move(created.failure());
  if (created.value() == FolderCreation::kCreated) lock.add(partial, PartialEntry::kFolder);
  auto file = SequentialOutput::create(partial + "/" + kShardFile);
  if (!file.ok()) return std::move(file.failure());
  shard_.emplace(std::move(file.value()));
  return {};
}

Check ShardFolder::append(Bytes octets) {
  shardOctets_ += octets.size();
  return shard_->write(octets);
}

Check ShardFolder::finishShard(std::uint64_t certificates) {
  finished_.push_back(ShardEntry{shardOctets_, certificates});
  if (unsettled_.empty()) firstUnsettled_ = index_;
  unsettled_.push_back(std::move(*shard_));
  shard_.reset();
  unsettledOctets_ += shardOctets_;
  if (unsettled_.size() < kUnsettledShards && unsettledOctets_ < kUnsettledOctets) return {};
  return settleFinishedShards();
}

Check ShardFolder::settleFinishedShards() {
  // The shards are on the storage device, files and folder entries, before they take their own
  // names: after a power loss as after a killed process, a shard under its own name is whole.
  const Check flushed = SequentialOutput::flushToDisk(unsettled_);
  Check closed;
  for (SequentialOutput& file : unsettled_) {
    if (Check closing = file.close(); !closing.ok() && closed.ok()) closed = std::move(closing);
  }
  const std::uint64_t count = unsettled_.size();
  unsettled_.clear();
  unsettledOctets_ = 0;
  if (!flushed.ok()) return flushed;
  if (!closed.ok()) return closed;
  // Flushed shards all take their names before an interrupt removes what is still partial.
  const InterruptLock lock;
  for (std::uint64_t index = firstUnsettled_; index < firstUnsettled_ + count; ++index) {
    const std::string name = shardName(index);
    if (Check renamed = renameEntry(pathOf(partialName(name)), pathOf(name)); !renamed.ok()) {
      return renamed;
    }
    lock.forget(pathOf(partialName(name)));
  }
  return {};
}

Check ShardFolder::writeManifest(const SplitTotals& totals, const std::string& bundle) {
  if (Check settled = settleFinishedShards(); !settled.ok()) return settled;
  // Durable: its flush syncs the folder too, so the shards' renames reach the storage device
  // before the manifest can say they are all there, and a split that reported success survives
  // a power loss.
  return replaceWithText(pathOf(kManifestName), pathOf(partialName(kManifestName)),
                         manifestText(ShardManifest{bundle, totals.octets, finished_}),
                         Replacement::kDurable);
}

}  // namespace certlist
