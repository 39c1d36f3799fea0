#include "transparency/extension_proof.h"

#include <string>

#include "transparency/compact_range.h"
#include "transparency/tile_path.h"

namespace certlist {

namespace {

constexpr const char* kDoesNotExtend = "the log does not extend the saved checkpoint: ";

std::string entriesText(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

Failure doesNotExtend(const std::string& reason) {
  return Failure(kDoesNotExtend + reason);
}

}  // namespace

Check proveExtension(TileVerifier& verifier, const TreeHead& newTree, const TreeHead& saved) {
  const std::string newText = "its tree of " + entriesText(newTree.size);
  const std::string savedText = "the saved tree of " + entriesText(saved.size);
  if (newTree.size < saved.size) {
    return doesNotExtend(newText + " is smaller than " + savedText);
  }
  if (newTree.size == saved.size) {
    if (newTree.root == saved.root) return {};
    return doesNotExtend(newText + " has another root hash than the saved tree of the same size");
  }
  if (saved.size == 0) {
    if (saved.root == emptyTreeHash()) return {};
    return doesNotExtend(savedText + " has a root hash other than the empty tree's");
  }

  // The saved tree's subtree of height 8L + r lies at level L, 2^r hashes of the tile that
  // holds the saved edge there; every subtree of one level comes from that one tile.
  CompactRange recomputed;
  for (const PerfectSubtree& subtree : perfectSubtrees(0, saved.size)) {
    const unsigned level = subtree.height / kTileHeight;
    const unsigned height = subtree.height % kTileHeight;
    const std::uint64_t position = subtree.begin >> (kTileHeight * level);
    auto tile = verifier.verifiedLevelTile(level, position >> kTileHeight);
    if (!tile.ok()) {
      return doesNotExtend("the hashes of " + newText + " do not verify: " + tile.failure().text);
    }
    const std::size_t first = static_cast<std::size_t>(position % kFullTileWidth);
    const std::size_t count = std::size_t{1} << height;
    // The new tree holds the saved edge's tile at least as wide: a shorter one is no proof.
    if (count > tile.value().size() || first > tile.value().size() - count) break;
    if (!recomputed.appendSubtree(perfectSubtreeHash(tile.value().subspan(first, count)),
                                  subtree.height)) {
      break;
    }
  }
  if (recomputed.size() != saved.size || recomputed.root() != saved.root) {
    return doesNotExtend(savedText + " does not come back from the hashes of " + newText);
  }
  return {};
}

}  // namespace certlist
