#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "basics/result.h"
#include "platform/sequential_file.h"
#include "splitting/bundle_split.h"

namespace certlist {

// The name of shard index's folder: the index in twelve decimal digits, so that names sort in
// bundle order.
[[nodiscard]] std::string shardName(std::uint64_t index);

// The manifest of a finished split: "certlist shards\ncount N\noctets T\n".
[[nodiscard]] std::string manifestText(const SplitTotals& totals);

// A folder of shards as a split writes it. Shard k is FOLDER/NNNNNNNNNNNN/cert.der; it is
// written as FOLDER/.NNNNNNNNNNNN.partial/cert.der and the folder renamed only once the file is
// written and closed, so a shard folder under its own name is always whole. The manifest
// FOLDER/shards, written last the same way, tells that the split is complete.
class ShardFolder final : public ShardSink {
 public:
  // Creates the folder, or takes it when it exists and is empty: two splits never mix. Its
  // parent must exist. Fails with "create FOLDER: REASON", "open FOLDER: REASON" (a file of
  // that name, say) or "FOLDER: not empty: ...".
  [[nodiscard]] static Result<ShardFolder> prepare(const std::string& folder);

  [[nodiscard]] Check beginShard(std::uint64_t index) override;
  [[nodiscard]] Check append(Bytes octets) override;
  [[nodiscard]] Check finishShard() override;

  // Writes the manifest for totals, after the last shard was finished.
  [[nodiscard]] Check writeManifest(const SplitTotals& totals);

 private:
  explicit ShardFolder(std::string folder) : folder_(std::move(folder)) {}

  std::string pathOf(const std::string& name) const { return folder_ + "/" + name; }

  std::string folder_;
  std::uint64_t index_ = 0;                // the shard begun last
  std::optional<SequentialOutput> shard_;  // its cert.der while it is written
};

}  // namespace certlist
