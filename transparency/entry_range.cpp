/*
 * Converts the text of an --entries range to a pair of indexes and back, and holds such a pair
 * against a tree's size. Parsing knows no tree, so a parsed range still has to pass
 * checkRangeInTree.
 */
#include "transparency/entry_range.h"

#include "basics/decimal.h"

namespace certlist {

Result<EntryRange> parseEntryRange(std::string_view text) {
  EntryRange range;
  if (!takeDecimal(text, range.first) || !text.starts_with('-')) return Failure(kEntriesForm);
  text.remove_prefix(1);
  if (!takeDecimal(text, range.last) || !text.empty() || range.first > range.last) {
    return Failure(kEntriesForm);
  }
  return range;
}

std::string entryRangeText(EntryRange range) {
  return std::to_string(range.first) + "-" + std::to_string(range.last);
}

std::optional<EntryRange> wholeTree(std::uint64_t treeSize) {
  if (treeSize == 0) return std::nullopt;
  return EntryRange{0, treeSize - 1};
}

Check checkRangeInTree(EntryRange range, std::uint64_t treeSize) {
  // Testing last is enough, as parsing has refused first > last. With 5 entries, 3-4 passes and
  // 3-5 fails, naming 0-4.
  if (range.last < treeSize) return {};
  std::string text = "--entries " + entryRangeText(range) + ": the log's tree holds " +
                     std::to_string(treeSize) + (treeSize == 1 ? " entry" : " entries");
  if (treeSize > 0) text += ", 0-" + std::to_string(treeSize - 1);
  return Failure(text);
}

}  // namespace certlist
