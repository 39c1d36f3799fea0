/*
 * Proves a log's tiles against a known root hash, working from the top of the tree down.
 * verifyEdge must pass first, because the edge tiles it leaves in edge_ are where each later
 * search upwards can end. reachHash then climbs to the nearest verified hash and fetches full
 * tiles on the way back down, storing each in held_ once it matches. verifyDataTile and
 * verifiedLevelTile both run these two steps and then read the result out of edge_ or held_.
 */
#include "transparency/tile_verification.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace certlist {

namespace {

// Used for the expected tile size and for the raw copy into a vector of Hash, so Hash has to stay
// exactly its octets, with no padding or other members.
constexpr std::size_t kHashOctets = sizeof(Hash);

constexpr std::string_view kEdgeTiles = "the right-edge tiles (";
constexpr std::string_view kEdgeMismatch = ") do not hash to the checkpoint's root hash";
constexpr std::string_view kEmptyTreeMismatch =
    "the checkpoint's root hash is not the empty tree's, for a tree of size 0";
constexpr std::string_view kNotHashOf = ": does not hash to hash ";
constexpr std::string_view kEntriesNotHashOf = ": its entries do not hash to hash ";
constexpr std::string_view kEntry = ": entry ";
constexpr std::string_view kEntryNotHashOf = " does not hash to hash ";
constexpr std::string_view kOf = " of ";
constexpr std::string_view kOctetsNotThe = " octets, not the ";
constexpr std::string_view kEntriesNotThe = " entries, not ";
constexpr std::string_view kNotInTree = ": not in the tree of ";
constexpr std::string_view kEntries = " entries";

// The number of hashes at level: the tree's nodes at height 8 * level.
std::uint64_t hashesAtLevel(std::uint64_t treeSize, unsigned level) {
  // The level test keeps the shift below 64 bits, beyond which it would be undefined.
  return level < kTileLevels ? treeSize >> (kTileHeight * level) : 0;
}

Failure notInTree(const std::string& dataTile, std::uint64_t treeSize) {
  return Failure(dataTile + std::string(kNotInTree) + std::to_string(treeSize) +
                 std::string(kEntries));
}

std::string hashCount(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " hash" : " hashes");
}

}  // namespace

TileVerifier::TileVerifier(std::uint64_t treeSize, const Hash& rootHash, LevelTileSource& source)
    : treeSize_(treeSize), rootHash_(rootHash), source_(source) {}

Result<std::vector<Hash>> TileVerifier::fetchTile(unsigned level, std::uint64_t index,
                                                  unsigned width) {
  auto octets = source_.levelTile(level, index, width);
  if (!octets.ok()) return std::move(octets.failure());
  const std::vector<std::uint8_t>& tile = octets.value();
  const std::size_t expected = std::size_t{width} * kHashOctets;
  // static-ct-api: once the full tile exists the partial one may be gone; its first hashes are
  // the partial tile's.
  const bool fullInstead = width < kFullTileWidth && tile.size() == kFullTileWidth * kHashOctets;
  if (tile.size() != expected && !fullInstead) {
    return Failure(tilePath(level, index, width) + ": " + std::to_string(tile.size()) +
                   std::string(kOctetsNotThe) + std::to_string(expected) + std::string(kOf) +
                   hashCount(width));
  }
  std::vector<Hash> hashes(width);
  // Copies only the first width hashes, which drops the surplus when a full tile came in place of
  // a partial one.
  if (width != 0) std::memcpy(hashes.data(), tile.data(), expected);
  return hashes;
}

// Relies on edge_ having passed verifyEdge, which both public callers of reachHash see to. The
// pointer leads into edge_ or held_, so it is good only until that level's tile is replaced.
const Hash* TileVerifier::verifiedHash(unsigned level, std::uint64_t position) const {
  const std::uint64_t tile = position >> kTileHeight;
  const std::size_t within = static_cast<std::size_t>(position % kFullTileWidth);
  const std::vector<Hash>& edge = edge_[level];
  if (!edge.empty() && tile == hashesAtLevel(treeSize_, level) / kFullTileWidth) {
    // Inside the partial tile a position past its width is past the tree, so the answer is null
    // and held_ is not consulted.
    return within < edge.size() ? &edge[within] : nullptr;
  }
  const HeldTile& held = held_[level];
  if (held.held && held.index == tile) return &held.hashes[within];
  return nullptr;
}

Check TileVerifier::verifyEdge() {
  if (edgeVerified_) return {};
  if (treeSize_ == 0) {
    if (rootHash_ != emptyTreeHash()) return Failure(std::string(kEmptyTreeMismatch));
    edgeVerified_ = true;
    return {};
  }
  std::string paths;
  for (unsigned level = 0; level < kTileLevels; ++level) {
    const std::uint64_t hashes = hashesAtLevel(treeSize_, level);
    const auto width = static_cast<unsigned>(hashes % kFullTileWidth);
    // A level whose hashes fill whole tiles is covered by the levels above: with 256 leaves level
    // 0 is skipped and level 1 supplies the single hash that is the root.
    if (width == 0) continue;
    const std::uint64_t index = hashes / kFullTileWidth;
    auto tile = fetchTile(level, index, width);
    if (!tile.ok()) {
      // Clears the levels already fetched too, so that no unproven hash stays in edge_ after a
      // failure.
      for (auto& edge : edge_) edge.clear();
      return std::move(tile.failure());
    }
    edge_[level] = std::move(tile.value());
    if (!paths.empty()) paths += ", ";
    paths += tilePath(level, index, width);
  }
  // The tree's maximal full subtrees, one per set bit of its size, right (lowest) to left.
  Hash root{};
  bool first = true;
  for (unsigned level = 0; level < kTileLevels; ++level) {
    const std::span<const Hash> edge = edge_[level];
    const std::size_t width = edge.size();
    for (unsigned bit = 0; bit < kTileHeight; ++bit) {
      if ((width >> bit & 1) == 0) continue;
      // Clearing the bits up to and including this one gives the number of hashes to the left of
      // the subtree. For width 6, bit 1 starts at 4 and takes hashes 4 and 5, then bit 2 starts at
      // 0 and takes hashes 0 to 3.
      const std::size_t start = (width >> (bit + 1)) << (bit + 1);
      const Hash subtree = perfectSubtreeHash(edge.subspan(start, std::size_t{1} << bit));
      // Each new subtree lies to the left of all those folded so far, so it is the left argument;
      // swapping the two would give another root.
      root = first ? subtree : nodeHash(subtree, root);
      first = false;
    }
  }
  if (root != rootHash_) {
    for (auto& edge : edge_) edge.clear();
    return Failure(std::string(kEdgeTiles) + paths + std::string(kEdgeMismatch));
  }
  edgeVerified_ = true;
  return {};
}

Check TileVerifier::verifyDataTile(std::uint64_t index, std::span<const Hash> leafHashes) {
  const unsigned width = tileWidth(treeSize_, 0, index);
  const std::string path = dataTilePath(index, width);
  if (width == 0) return notInTree(path, treeSize_);
  // Checked before verifyEdge, so a wrong count costs no fetch. It also keeps the entry loop below
  // within leafHashes.
  if (leafHashes.size() != width) {
    return Failure(path + ": " + std::to_string(leafHashes.size()) + std::string(kEntriesNotThe) +
                   std::to_string(width));
  }
  if (auto edge = verifyEdge(); !edge.ok()) return edge;

  if (width < kFullTileWidth) {
    // This edge tile has the same index and width as the data tile, so entries compare one to one.
    const std::vector<Hash>& edgeTile = edge_[0];
    for (std::size_t entry = 0; entry < width; ++entry) {
      if (leafHashes[entry] == edgeTile[entry]) continue;
      return Failure(path + std::string(kEntry) + std::to_string(entry) +
                     std::string(kEntryNotHashOf) + std::to_string(entry) + std::string(kOf) +
                     tilePath(0, index, width));
    }
    return {};
  }

  // The data tile's hash is position index at level 1.
  if (const Check reached = reachHash(1, index, path); !reached.ok()) return reached;
  // The dereference is sound because reachHash has just succeeded for this same position.
  if (perfectSubtreeHash(leafHashes) != *verifiedHash(1, index)) {
    const std::uint64_t tileIndex = index >> kTileHeight;
    return Failure(path + std::string(kEntriesNotHashOf) + std::to_string(index % kFullTileWidth) +
                   std::string(kOf) + tilePath(1, tileIndex, tileWidth(treeSize_, 1, tileIndex)));
  }
  return {};
}

// In a tree of 70000 entries, with only the edge verified, position 5 of level 1 is not yet
// covered: the edge tile there is tile 1. One level up, position 0 is in the edge tile, so the
// climb stops at level 2. Level-1 tile 0 is then fetched, compared with that hash and held.
Check TileVerifier::reachHash(unsigned level, std::uint64_t position, const std::string& forPath) {
  // The node above position at a higher level L is position >> 8(L-level). A full tile's hashes
  // always have a hash above them, and the topmost level (fewer than 256 hashes) is an edge
  // tile, so a verified tile is found by level 7 at the latest for a position in the tree.
  const auto positionAt = [level, position](unsigned at) {
    return position >> (kTileHeight * (at - level));
  };
  unsigned verifiedLevel = level;
  while (verifiedHash(verifiedLevel, positionAt(verifiedLevel)) == nullptr) {
    // The limit is tested before the next lookup, which would otherwise index edge_ and held_ past
    // their end.
    if (++verifiedLevel == kTileLevels) return notInTree(forPath, treeSize_);
  }
  // Down from there, each full tile verified against the hash above it before it is held.
  for (unsigned at = verifiedLevel; at-- > level;) {
    const std::uint64_t tileIndex = positionAt(at) >> kTileHeight;
    auto tile = fetchTile(at, tileIndex, kFullTileWidth);
    if (!tile.ok()) return std::move(tile.failure());
    // Equal to tileIndex: the hash at this position one level up is the one that covers the whole
    // fetched tile. It is present, either from the climb or from the previous round.
    const std::uint64_t above = positionAt(at + 1);
    if (perfectSubtreeHash(tile.value()) != *verifiedHash(at + 1, above)) {
      const std::uint64_t aboveTile = above >> kTileHeight;
      return Failure(tilePath(at, tileIndex, kFullTileWidth) + std::string(kNotHashOf) +
                     std::to_string(above % kFullTileWidth) + std::string(kOf) +
                     tilePath(at + 1, aboveTile, tileWidth(treeSize_, at + 1, aboveTile)));
    }
    // Replaces the tile held at this level, which ends any view of it that verifiedLevelTile gave
    // out.
    held_[at] = HeldTile{true, tileIndex, std::move(tile.value())};
  }
  return {};
}

Result<std::span<const Hash>> TileVerifier::verifiedLevelTile(unsigned level, std::uint64_t index) {
  const unsigned width = level < kTileLevels ? tileWidth(treeSize_, level, index) : 0;
  if (width == 0) {
    return Failure(tilePath(level, index, kFullTileWidth) + std::string(kNotInTree) +
                   std::to_string(treeSize_) + std::string(kEntries));
  }
  if (auto edge = verifyEdge(); !edge.ok()) return std::move(edge.failure());
  if (width < kFullTileWidth) return std::span<const Hash>(edge_[level]);
  // The tile's first position stands for all of it, since reachHash fetches and holds whole tiles.
  // The shift cannot overflow because the tile is known to be in the tree.
  if (const Check reached = reachHash(level, index << kTileHeight, tilePath(level, index, width));
      !reached.ok()) {
    return std::move(reached.failure());
  }
  return std::span<const Hash>(held_[level].hashes);
}

}  // namespace certlist
