#include "splitting/shard_folder.h"

#include "platform/folders.h"

namespace certlist {

namespace {

constexpr int kShardNameDigits = 12;
constexpr const char* kShardFile = "cert.der";
constexpr const char* kManifest = "shards";
constexpr const char* kPartialPrefix = ".";
constexpr const char* kPartialSuffix = ".partial";
constexpr const char* kNotEmpty = ": not empty: a split goes into a new or empty folder";

std::string partialName(const std::string& name) {
  return kPartialPrefix + name + kPartialSuffix;
}

}  // namespace

std::string shardName(std::uint64_t index) {
  std::string digits = std::to_string(index);
  if (digits.size() < kShardNameDigits) {
    digits.insert(0, kShardNameDigits - digits.size(), '0');
  }
  return digits;
}

std::string manifestText(const SplitTotals& totals) {
  return "certlist shards\ncount " + std::to_string(totals.shards) + "\noctets " +
         std::to_string(totals.octets) + "\n";
}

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
  const std::string partial = pathOf(partialName(shardName(index)));
  auto created = createFolder(partial);
  if (!created.ok()) return std::move(created.failure());
  auto file = SequentialOutput::create(partial + "/" + kShardFile);
  if (!file.ok()) return std::move(file.failure());
  shard_.emplace(std::move(file.value()));
  return {};
}

Check ShardFolder::append(Bytes octets) {
  return shard_->write(octets);
}

Check ShardFolder::finishShard() {
  const Check closed = shard_->close();
  shard_.reset();
  if (!closed.ok()) return closed;
  const std::string name = shardName(index_);
  return renameEntry(pathOf(partialName(name)), pathOf(name));
}

Check ShardFolder::writeManifest(const SplitTotals& totals) {
  const std::string partial = pathOf(partialName(kManifest));
  auto file = SequentialOutput::create(partial);
  if (!file.ok()) return std::move(file.failure());
  const std::string text = manifestText(totals);
  const Bytes octets(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (Check written = file.value().write(octets); !written.ok()) return written;
  if (Check closed = file.value().close(); !closed.ok()) return closed;
  return renameEntry(partial, pathOf(kManifest));
}

}  // namespace certlist
