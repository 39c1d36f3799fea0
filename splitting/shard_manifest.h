#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basics/result.h"

namespace certlist {

// The manifest's name in a shard folder; written last, so a folder without it is not whole.
inline constexpr const char* kManifestName = "shards";
// What the manifest says of standard input, which has no identity to check a later run against.
inline constexpr const char* kBundleFromStandardInput = "-";

// One shard as the split made it: its octets and the certificates it holds (a rest where no
// certificate can begin counts as one).
struct ShardEntry {
  std::uint64_t octets = 0;
  std::uint64_t certificates = 0;
  friend bool operator==(const ShardEntry&, const ShardEntry&) = default;
};

// What a finished split records in its manifest:
//   certlist shards 2
//   bundle SIZE MODIFIED DEVICE FILE     (the bundle's identity, or "-" for standard input)
//   octets TOTAL
//   count N
//   NNNNNNNNNNNN OCTETS CERTIFICATES     (one line per shard, in bundle order)
// Where each shard's certificates begin in the bundle follows from the lines before it.
struct ShardManifest {
  std::string bundle;
  std::uint64_t octets = 0;
  std::vector<ShardEntry> shards;
  friend bool operator==(const ShardManifest&, const ShardManifest&) = default;
};

// The name of shard index's folder: the index in twelve decimal digits, so that names sort in
// bundle order.
[[nodiscard]] std::string shardName(std::uint64_t index);

[[nodiscard]] std::string manifestText(const ShardManifest& manifest);

// Reads a manifest as manifestText writes it, and nothing else: every line in its place,
// numbers in plain decimal, the shards in order, their octets adding up to the total. Fails with
// a text that says what is wrong, without the file's name.
[[nodiscard]] Result<ShardManifest> parseManifest(std::string_view text);

}  // namespace certlist
