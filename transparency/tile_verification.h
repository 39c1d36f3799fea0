#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "basics/result.h"
#include "transparency/merkle.h"
#include "transparency/tile_path.h"

namespace certlist {

// Where the verifier gets a level tile's octets: tile (level, index) of width hashes (width <
// 256 for the right-edge partial tile). The source may hand the full tile in place of a partial
// one no longer served (static-ct-api): 256 hashes then, of which the first width count. Its
// failures are passed on as they are.
class LevelTileSource {
 public:
  virtual ~LevelTileSource() = default;
  [[nodiscard]] virtual Result<std::vector<std::uint8_t>> levelTile(unsigned level,
                                                                    std::uint64_t index,
                                                                    unsigned width) = 0;
};

// Checks a log's tiles (tlog-tiles) against the root hash of a checkpoint's tree: first the
// right-edge tiles, then data tiles one by one through the full level tiles above them, each
// level tile verified against the one above it before it is trusted.
//
// It holds the right-edge tiles (at most one partial tile per level) and at most one verified
// full tile per level, so its memory is a few tiles whatever the range; a full tile is kept
// while the data tiles asked for stay under it, so a walk over a range in order fetches each
// level tile once. Failure texts name the tiles by their paths (tilePath, dataTilePath), with
// no URL before them.
class TileVerifier {
 public:
  // The source must outlive the verifier.
  TileVerifier(std::uint64_t treeSize, const Hash& rootHash, LevelTileSource& source);

  // Fetches the right-edge tiles (the partial tile of each level that has one; a level whose
  // hashes fill whole tiles adds no subtree of its own) and checks that they hash to the root:
  // each set bit of the tree size is a maximal full subtree, of 2^r hashes of the edge tile at
  // level L for bit 8L+r, folded right to left with nodeHash and compared with the root hash.
  // A tree of size 0 needs the empty tree's hash as its root, and nothing is fetched. Once it
  // has passed it passes without fetching; after a failure the next call fetches again.
  [[nodiscard]] Check verifyEdge();

  // Checks the leaf hashes of all entries of data tile index, as many as tileWidth gives it,
  // against the verified tree (verifying the edge first where that has not been done). A full
  // tile's perfect subtree hash must equal hash index%256 of level-1 tile index/256; a full
  // level tile not yet held is fetched and verified the same way against the level above, down
  // from the lowest tile already verified (an edge tile at the latest). A right-edge partial
  // data tile's hashes must equal the level-0 edge tile's. Fails when a tile does not match, is
  // of the wrong size or cannot be fetched, or when index is past the tree; a level tile that
  // failed is not held, and the tiles verified above it stay held.
  [[nodiscard]] Check verifyDataTile(std::uint64_t index, std::span<const Hash> leafHashes);

  // The hashes of level tile (level, index) of the verified tree, as many as tileWidth gives
  // it, each verified into the root: the right-edge partial tile through verifyEdge, a full
  // tile against the hash above it, down from the lowest tile already verified as
  // verifyDataTile does. The view lasts until the next call of this verifier. Fails as
  // verifyDataTile does, or with "tile/L/N: not in the tree of SIZE entries".
  [[nodiscard]] Result<std::span<const Hash>> verifiedLevelTile(unsigned level,
                                                                std::uint64_t index);

 private:
  // A verified full tile at one level, or none.
  struct HeldTile {
    bool held = false;
    std::uint64_t index = 0;
    std::vector<Hash> hashes;
  };

  // The width hashes of tile (level, index) from the source, its size checked.
  [[nodiscard]] Result<std::vector<Hash>> fetchTile(unsigned level, std::uint64_t index,
                                                    unsigned width);
  // Holds, verified, the full tiles from level up to the lowest verified tile above them whose
  // hashes cover position of level. Fails with a tile's fetch or mismatch, or with
  // "FORPATH: not in the tree of SIZE entries" when position is past the tree's hashes at level.
  [[nodiscard]] Check reachHash(unsigned level, std::uint64_t position, const std::string& forPath);
  // Hash position of level, where a verified tile holds it (an edge tile or the held one);
  // nothing otherwise.
  [[nodiscard]] const Hash* verifiedHash(unsigned level, std::uint64_t position) const;

  std::uint64_t treeSize_;
  Hash rootHash_;
  LevelTileSource& source_;
  bool edgeVerified_ = false;
  // Per level, the right-edge partial tile's hashes; empty where the level has none.
  std::array<std::vector<Hash>, kTileLevels> edge_;
  // Per level, the full tile verified last (level 0 only for verifiedLevelTile).
  std::array<HeldTile, kTileLevels> held_;
};

}  // namespace certlist
