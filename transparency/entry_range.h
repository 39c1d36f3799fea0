#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "basics/result.h"

namespace certlist {

// Entry indexes FIRST to LAST, both included (RFC 6962 get-entries' start and end).
struct EntryRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  friend bool operator==(const EntryRange&, const EntryRange&) = default;
};

// "FIRST-LAST" in plain decimal, FIRST at most LAST. Fails with kEntriesForm.
[[nodiscard]] Result<EntryRange> parseEntryRange(std::string_view text);
inline constexpr const char* kEntriesForm =
    "--entries needs FIRST-LAST, two entry indexes with FIRST at most LAST";

// "FIRST-LAST", as parseEntryRange reads it.
[[nodiscard]] std::string entryRangeText(EntryRange range);

// The range of every entry of a tree, none for an empty tree.
[[nodiscard]] std::optional<EntryRange> wholeTree(std::uint64_t treeSize);

// Fails when range reaches past the tree: "--entries FIRST-LAST: the log's tree holds SIZE
// entries, 0-(SIZE-1)" (without the indexes when it holds none).
[[nodiscard]] Check checkRangeInTree(EntryRange range, std::uint64_t treeSize);

}  // namespace certlist
