#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "basics/result.h"
#include "platform/sha256.h"

namespace certlist {

// What a job leaves for shard NAME in RESULTS/NAME.run/: certlist's listing, its report and,
// written last in one step, the verdict that ties both to the shard they came from.
inline constexpr const char* kListingFile = "out";
inline constexpr const char* kReportFile = "err";
// A log shard's: where each listed certificate came from, as certlist-gather --ct-entries writes
// it (its number in the shard's listing from 0, the entry's index, timestamp and type).
inline constexpr const char* kEntriesFile = "entries";
inline constexpr const char* kVerdictFile = "verdict";
inline constexpr std::string_view kRunFolderSuffix = ".run";

// certlist's two verdicts: every certificate listed, or the report of the first that failed.
inline constexpr int kCertlistListed = 0;
inline constexpr int kCertlistFailed = 2;

// A file as it was written: its octets and their digest.
struct HeldFile {
  std::uint64_t octets = 0;
  Sha256Digest digest{};
  friend bool operator==(const HeldFile&, const HeldFile&) = default;
};

// One shard's verdict:
//   certlist verdict 1
//   status S                           (certlist's exit status: 0 or 2)
//   shard SIZE MODIFIED DEVICE FILE    (the shard's identity where the run was started)
//   out OCTETS SHA256                  (the listing)
//   err OCTETS SHA256                  (the report)
struct ShardVerdict {
  int status = kCertlistListed;
  std::string shard;
  HeldFile listing;
  HeldFile report;
  friend bool operator==(const ShardVerdict&, const ShardVerdict&) = default;
};

[[nodiscard]] std::string verdictText(const ShardVerdict& verdict);

// Reads a verdict as verdictText writes it, and nothing else; a verdict cut short, or one whose
// status is not certlist's, is none. Fails with "not a verdict".
[[nodiscard]] Result<ShardVerdict> parseVerdict(std::string_view text);

// RESULTS/NAME.run
[[nodiscard]] std::string runFolderOf(const std::string& results, const std::string& name);

// The file at path as it reads now: its octets and their digest. Nothing where it cannot be
// read to its end.
[[nodiscard]] std::optional<HeldFile> heldFileAsItIs(const std::string& path);

}  // namespace certlist
