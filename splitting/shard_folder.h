#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "basics/result.h"
#include "platform/sequential_file.h"
#include "splitting/bundle_split.h"
#include "splitting/shard_manifest.h"

namespace certlist {

// A folder of shards as a split writes it. Shard k is FOLDER/NNNNNNNNNNNN/cert.der; it is
// written as FOLDER/.NNNNNNNNNNNN.partial/cert.der and the folder renamed only once the file is
// written, on the storage device and closed, so a shard folder under its own name is always
// whole, after a power loss too. Finished shards are flushed together, a few hundred small ones
// or some tens of MiB at a time, and then renamed: one flush each would make a split into small
// shards many times slower. The manifest FOLDER/shards, written last the same way once every
// shard's rename is on the device, tells that the split is complete and durable.
class ShardFolder final : public ShardSink {
 public:
  // Creates the folder, or takes it when it exists and is empty: two splits never mix. Its
  // parent must exist. Fails with "create FOLDER: REASON", "open FOLDER: REASON" (a file of
  // that name, say) or "FOLDER: not empty: ...".
  [[nodiscard]] static Result<ShardFolder> prepare(const std::string& folder);

  [[nodiscard]] Check beginShard(std::uint64_t index) override;
  [[nodiscard]] Check append(Bytes octets) override;
  [[nodiscard]] Check finishShard(std::uint64_t certificates) override;

  // Flushes the finished shards that still have their hidden names and renames them; after a
  // failed split too, so that the shards finished before it stay under their own names.
  [[nodiscard]] Check settleFinishedShards();

  // Writes the manifest, after the last shard was finished: the shards as they were finished,
  // totals' octets, and bundle, the identity of the bundle they came from (identityText, or
  // kBundleFromStandardInput). When it returns, the shards and the manifest are on the storage
  // device.
  [[nodiscard]] Check writeManifest(const SplitTotals& totals, const std::string& bundle);

 private:
  explicit ShardFolder(std::string folder) : folder_(std::move(folder)) {}

  std::string pathOf(const std::string& name) const { return folder_ + "/" + name; }

  std::string folder_;
  std::uint64_t index_ = 0;                // the shard begun last
  std::optional<SequentialOutput> shard_;  // its cert.der while it is written
  std::uint64_t shardOctets_ = 0;          // written to it so far
  std::vector<ShardEntry> finished_;       // every shard finished, in order
  // Finished shards not yet flushed, still open for the flush, from index firstUnsettled_ on.
  std::vector<SequentialOutput> unsettled_;
  std::uint64_t firstUnsettled_ = 0;
  std::uint64_t unsettledOctets_ = 0;
};

}  // namespace certlist
