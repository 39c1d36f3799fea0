#include "transparency/tile_verification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "transparency/reference_tree.h"
#include "transparency/tile_path.h"

namespace certlist {
namespace {

using Octets = std::vector<std::uint8_t>;

// Eight octets of value, most significant first, and a tag octet for what it stands for.
std::array<std::uint8_t, 9> taggedIndex(std::uint64_t value, std::uint8_t tag) {
  std::array<std::uint8_t, 9> octets{};
  for (std::size_t at = 8; at-- > 0; value >>= 8) octets[at] = static_cast<std::uint8_t>(value);
  octets[8] = tag;
  return octets;
}

// The made-up leaf hash of entry index.
Hash leafOf(std::uint64_t index) {
  return sha256(taggedIndex(index, 0x00));
}

// A made-up level-1 hash, standing for 256 leaves that are never made.
Hash standInNode(std::uint64_t position) {
  return sha256(taggedIndex(position, 0xff));
}

using testing::referenceNode;
using testing::referenceTreeHash;

// A made-up log of size leaves, leaf i hashing to leafOf(i), and the hashes of its levels:
// hash p of level L is the reference root of hashes 256p to 256p+255 of level L-1. Where
// madeOfLeaves says no for a level-1 position, its hash is made up instead, so that a tree far
// larger than the leaves made can be checked wherever leaves are made.
class TestLog {
 public:
  TestLog(std::uint64_t size, const std::function<bool(std::uint64_t)>& madeOfLeaves)
      : size_(size) {
    levels_.emplace_back();  // level 0: leafOf, never stored
    std::vector<Hash>& first = levels_.emplace_back();
    for (std::uint64_t position = 0; position < size >> 8; ++position) {
      first.push_back(madeOfLeaves(position) ? referenceTreeHash(leaves(position, 256))
                                             : standInNode(position));
    }
    while (levels_.back().size() >= 256) {
      const std::vector<Hash>& below = levels_.back();
      std::vector<Hash> level;
      for (std::size_t at = 0; at + 256 <= below.size(); at += 256) {
        level.push_back(referenceTreeHash(std::span(below).subspan(at, 256)));
      }
      levels_.push_back(std::move(level));
    }
  }

  // How many hashes level holds: its full subtrees.
  std::uint64_t hashes(unsigned level) const {
    if (level == 0) return size_;
    return level < levels_.size() ? levels_[level].size() : 0;
  }

  Hash hashAt(unsigned level, std::uint64_t position) const {
    return level == 0 ? leafOf(position) : levels_[level][position];
  }

  // The leaf hashes of data tile index, count of them.
  static std::vector<Hash> leaves(std::uint64_t index, unsigned count) {
    std::vector<Hash> hashes;
    for (unsigned entry = 0; entry < count; ++entry) hashes.push_back(leafOf(index * 256 + entry));
    return hashes;
  }

  // The reference root of the tree of the first treeSize leaves: the recursion, taking the
  // level hashes for the aligned perfect subtrees of 256^L leaves it meets.
  Hash root(std::uint64_t treeSize) const { return rootOf(0, treeSize); }

 private:
  Hash rootOf(std::uint64_t first, std::uint64_t count) const {
    if (count == 0) return sha256(Bytes());
    for (unsigned level = static_cast<unsigned>(levels_.size()) - 1; level >= 1; --level) {
      const unsigned shift = 8 * level;
      if (count == std::uint64_t{1} << shift && first % count == 0) {
        return levels_[level][first >> shift];
      }
    }
    if (count == 1) return leafOf(first);
    std::uint64_t split = 1;
    while (split * 2 < count) split *= 2;
    return referenceNode(rootOf(first, split), rootOf(first + split, count - split));
  }

  std::uint64_t size_;
  std::vector<std::vector<Hash>> levels_;
};

// Serves a TestLog's level tiles from memory, counting each path asked for; replacements and
// failures for given paths stand in for a tampering or failing server.
class TestTileSource final : public LevelTileSource {
 public:
  explicit TestTileSource(const TestLog& log) : log_(log) {}

  Result<Octets> levelTile(unsigned level, std::uint64_t index, unsigned width) override {
    const std::string path = tilePath(level, index, width);
    fetched.push_back(path);
    ++fetches[path];
    if (const auto failure = failures.find(path); failure != failures.end()) {
      return Failure(failure->second);
    }
    if (const auto replaced = replacements.find(path); replaced != replacements.end()) {
      return replaced->second;
    }
    unsigned served = width;
    if (partialsGone && log_.hashes(level) >= (index + 1) * 256) served = 256;
    if (log_.hashes(level) < index * 256 + served) return Failure(path + ": not in the log");
    return tile(level, index, served);
  }

  // The first count hashes of tile (level, index) as the log serves them, count up to 256 and
  // one more (the start of the next tile).
  Octets tile(unsigned level, std::uint64_t index, unsigned count) const {
    Octets octets;
    for (unsigned at = 0; at < count; ++at) {
      const Hash hash = log_.hashAt(level, index * 256 + at);
      octets.insert(octets.end(), hash.begin(), hash.end());
    }
    return octets;
  }

  std::vector<std::string> fetched;
  std::map<std::string, unsigned> fetches;
  std::map<std::string, Octets> replacements;
  std::map<std::string, std::string> failures;
  // Full tiles served where they exist in place of partial ones, as a log may once it has
  // grown past them.
  bool partialsGone = false;

 private:
  const TestLog& log_;
};

// One made-up log for the trees up to 131,584 leaves (514 full data tiles): its full subtrees
// are the same whatever the size of the tree that holds them.
constexpr std::uint64_t kLogSize = 514 * 256;

const TestLog& testLog() {
  static const TestLog log(kLogSize, [](std::uint64_t) { return true; });
  return log;
}

unsigned widthOf(std::uint64_t treeSize, std::uint64_t index) {
  return tileWidth(treeSize, 0, index);
}

struct EdgeCase {
  std::uint64_t treeSize;
  std::vector<std::string> fetched;
};

// The edge tiles are the partial tiles of the levels that have one, fetched from level 0 up;
// nothing above them.
TEST(TileVerifier, FetchesTheRightEdgeTilesAndHashesThemToTheRoot) {
  const std::vector<EdgeCase> cases = {
      {0, {}},
      {1, {"tile/0/000.p/1"}},
      {255, {"tile/0/000.p/255"}},
      {256, {"tile/1/000.p/1"}},
      {257, {"tile/0/001.p/1", "tile/1/000.p/1"}},
      {65535, {"tile/0/255.p/255", "tile/1/000.p/255"}},
      {65536, {"tile/2/000.p/1"}},
      {65537, {"tile/0/256.p/1", "tile/2/000.p/1"}},
      {70000, {"tile/0/273.p/112", "tile/1/001.p/17", "tile/2/000.p/1"}},
      {131329, {"tile/0/513.p/1", "tile/1/002.p/1", "tile/2/000.p/2"}},
  };
  for (const EdgeCase& row : cases) {
    SCOPED_TRACE(row.treeSize);
    TestTileSource source(testLog());
    TileVerifier verifier(row.treeSize, testLog().root(row.treeSize), source);
    const Check edge = verifier.verifyEdge();
    ASSERT_TRUE(edge.ok()) << edge.failure().text;
    EXPECT_EQ(source.fetched, row.fetched);
    // Verified once: nothing fetched again.
    ASSERT_TRUE(verifier.verifyEdge().ok());
    EXPECT_EQ(source.fetched, row.fetched);
  }
}

struct DataCase {
  std::uint64_t treeSize;
  std::vector<std::uint64_t> tiles;  // the data tiles checked, or none for every one
};

// Every data tile of some trees, in order; the first, a middle, the last full and the partial
// tile of others. The verifier is asked for the edge by the first data tile.
TEST(TileVerifier, AcceptsEveryDataTileOfTheTree) {
  const std::vector<DataCase> cases = {
      {1, {}},
      {255, {}},
      {256, {}},
      {257, {}},
      {65535, {0, 100, 254, 255}},
      {65536, {0, 128, 255}},
      {65537, {}},
      {70000, {0, 255, 256, 272, 273}},
      {131329, {}},
  };
  for (const DataCase& row : cases) {
    SCOPED_TRACE(row.treeSize);
    TestTileSource source(testLog());
    TileVerifier verifier(row.treeSize, testLog().root(row.treeSize), source);
    std::vector<std::uint64_t> tiles = row.tiles;
    if (tiles.empty()) {
      for (std::uint64_t index = 0; index * 256 < row.treeSize; ++index) tiles.push_back(index);
    }
    for (const std::uint64_t index : tiles) {
      SCOPED_TRACE(dataTilePath(index, widthOf(row.treeSize, index)));
      const Check check =
          verifier.verifyDataTile(index, TestLog::leaves(index, widthOf(row.treeSize, index)));
      ASSERT_TRUE(check.ok()) << check.failure().text;
    }
  }
}

// A walk over the whole log fetches each level tile once: the edge tiles, and the two full
// level-1 tiles, each held while the data tiles under it are checked.
TEST(TileVerifier, FetchesEachLevelTileOnceForAWholeLog) {
  constexpr std::uint64_t kTreeSize = 131329;
  TestTileSource source(testLog());
  TileVerifier verifier(kTreeSize, testLog().root(kTreeSize), source);
  for (std::uint64_t index = 0; index * 256 < kTreeSize; ++index) {
    ASSERT_TRUE(
        verifier.verifyDataTile(index, TestLog::leaves(index, widthOf(kTreeSize, index))).ok());
  }
  const std::map<std::string, unsigned> once = {
      {"tile/0/513.p/1", 1}, {"tile/1/000", 1},     {"tile/1/001", 1},
      {"tile/1/002.p/1", 1}, {"tile/2/000.p/2", 1},
  };
  EXPECT_EQ(source.fetches, once);
}

// A log that no longer serves its partial tiles gives the full ones, of which the verifier
// takes the first hashes (static-ct-api).
TEST(TileVerifier, AcceptsFullTilesInPlaceOfPartialOnes) {
  constexpr std::uint64_t kTreeSize = 70000;
  TestTileSource source(testLog());
  source.partialsGone = true;
  TileVerifier verifier(kTreeSize, testLog().root(kTreeSize), source);
  for (const std::uint64_t index : std::vector<std::uint64_t>{0, 256, 272, 273}) {
    const Check check =
        verifier.verifyDataTile(index, TestLog::leaves(index, widthOf(kTreeSize, index)));
    ASSERT_TRUE(check.ok()) << check.failure().text;
  }
  // The level-0 and level-1 tiles were served full; the level-2 one has no full tile yet.
  const std::vector<std::string> fetched = {"tile/0/273.p/112", "tile/1/001.p/17", "tile/2/000.p/1",
                                            "tile/1/000"};
  EXPECT_EQ(source.fetched, fetched);
}

// Each row: a tree of the made-up log, what its source does wrong, the data tile checked
// after the edge (with what is wrong with its entries) or the edge alone, and the failure.
struct RefusalCase {
  const char* what;
  std::uint64_t treeSize;
  std::function<void(TestTileSource&)> serve;
  std::optional<std::uint64_t> dataTile;
  std::function<void(std::vector<Hash>&)> entries;
  bool wrongRoot;
  std::string failure;
};

void flipOctet(TestTileSource& source, unsigned level, std::uint64_t index, unsigned width,
               std::size_t at) {
  Octets tile = source.tile(level, index, width);
  tile[at] ^= 0x01;
  source.replacements[tilePath(level, index, width)] = tile;
}

void serveHashes(TestTileSource& source, unsigned level, std::uint64_t index, unsigned width,
                 unsigned count) {
  source.replacements[tilePath(level, index, width)] = source.tile(level, index, count);
}

TEST(TileVerifier, RefusesTilesThatDoNotHashToTheRoot) {
  const std::string edge70000 =
      "the right-edge tiles (tile/0/273.p/112, tile/1/001.p/17, tile/2/000.p/1) do not hash to "
      "the checkpoint's root hash";
  const auto nothing = [](TestTileSource&) {};
  const auto unchanged = [](std::vector<Hash>&) {};
  const std::vector<RefusalCase> cases = {
      // The checkpoint's root, or an edge tile, wrong.
      {"wrong root", 70000, nothing, std::nullopt, unchanged, true, edge70000},
      {"wrong root of one leaf", 1, nothing, std::nullopt, unchanged, true,
       "the right-edge tiles (tile/0/000.p/1) do not hash to the checkpoint's root hash"},
      {"wrong root of no leaf", 0, nothing, std::nullopt, unchanged, true,
       "the checkpoint's root hash is not the empty tree's, for a tree of size 0"},
      {"tampered edge tile", 70000,
       [](TestTileSource& source) { flipOctet(source, 1, 1, 17, 16 * 32 + 31); }, std::nullopt,
       unchanged, false, edge70000},
      {"tampered edge tile, checked for a data tile", 70000,
       [](TestTileSource& source) { flipOctet(source, 0, 273, 112, 0); }, 5, unchanged, false,
       edge70000},
      // A full level tile that does not hash to its parent, the last octet or the first.
      {"tampered level tile", 70000,
       [](TestTileSource& source) { flipOctet(source, 1, 0, 256, 255 * 32 + 31); }, 5, unchanged,
       false, "tile/1/000: does not hash to hash 0 of tile/2/000.p/1"},
      {"tampered level tile under a full one", 131329,
       [](TestTileSource& source) { flipOctet(source, 1, 1, 256, 0); }, 300, unchanged, false,
       "tile/1/001: does not hash to hash 1 of tile/2/000.p/2"},
      // Level tiles of the wrong size: a hash short and a hash long, an octet short, and a
      // partial tile longer than itself but shorter than the full one.
      {"level tile a hash short", 70000,
       [](TestTileSource& source) { serveHashes(source, 1, 0, 256, 255); }, 5, unchanged, false,
       "tile/1/000: 8160 octets, not the 8192 of 256 hashes"},
      {"level tile a hash long", 70000,
       [](TestTileSource& source) {
         Octets tile = source.tile(1, 0, 256);
         tile.resize(tile.size() + 32);
         source.replacements["tile/1/000"] = tile;
       },
       5, unchanged, false, "tile/1/000: 8224 octets, not the 8192 of 256 hashes"},
      {"edge tile a hash short", 70000,
       [](TestTileSource& source) { serveHashes(source, 1, 1, 17, 16); }, std::nullopt, unchanged,
       false, "tile/1/001.p/17: 512 octets, not the 544 of 17 hashes"},
      {"edge tile a hash long", 70000,
       [](TestTileSource& source) { serveHashes(source, 1, 1, 17, 18); }, std::nullopt, unchanged,
       false, "tile/1/001.p/17: 576 octets, not the 544 of 17 hashes"},
      {"edge tile of one hash, empty", 70000,
       [](TestTileSource& source) { serveHashes(source, 2, 0, 1, 0); }, std::nullopt, unchanged,
       false, "tile/2/000.p/1: 0 octets, not the 32 of 1 hash"},
      {"edge tile an octet short", 70000,
       [](TestTileSource& source) {
         Octets tile = source.tile(0, 273, 112);
         tile.pop_back();
         source.replacements["tile/0/273.p/112"] = tile;
       },
       std::nullopt, unchanged, false, "tile/0/273.p/112: 3583 octets, not the 3584 of 112 hashes"},
      // The source's own failures, as they are.
      {"edge tile not served", 70000,
       [](TestTileSource& source) { source.failures["tile/2/000.p/1"] = "HTTP 404 for it"; },
       std::nullopt, unchanged, false, "HTTP 404 for it"},
      {"level tile not served", 70000,
       [](TestTileSource& source) { source.failures["tile/1/000"] = "HTTP 404 for it"; }, 5,
       unchanged, false, "HTTP 404 for it"},
      // Data tiles whose entries do not match: under a full level-1 tile, under the level-1 edge
      // tile, and the partial data tile against the level-0 edge tile.
      {"tampered data tile", 70000, nothing, 5,
       [](std::vector<Hash>& leaves) { leaves[7][0] ^= 1; }, false,
       "tile/data/005: its entries do not hash to hash 5 of tile/1/000"},
      {"entries in another order", 70000, nothing, 5,
       [](std::vector<Hash>& leaves) { std::swap(leaves[0], leaves[255]); }, false,
       "tile/data/005: its entries do not hash to hash 5 of tile/1/000"},
      {"tampered data tile under the edge", 70000, nothing, 260,
       [](std::vector<Hash>& leaves) { leaves[255][31] ^= 1; }, false,
       "tile/data/260: its entries do not hash to hash 4 of tile/1/001.p/17"},
      {"tampered partial data tile", 70000, nothing, 273,
       [](std::vector<Hash>& leaves) { leaves[3][0] ^= 1; }, false,
       "tile/data/273.p/112: entry 3 does not hash to hash 3 of tile/0/273.p/112"},
      // Data tiles of the wrong count, or not in the tree at all.
      {"data tile an entry short", 70000, nothing, 5,
       [](std::vector<Hash>& leaves) { leaves.pop_back(); }, false,
       "tile/data/005: 255 entries, not 256"},
      {"partial data tile an entry long", 70000, nothing, 273,
       [](std::vector<Hash>& leaves) { leaves.push_back(leafOf(70000)); }, false,
       "tile/data/273.p/112: 113 entries, not 112"},
      {"data tile past the edge", 70000, nothing, 274, unchanged, false,
       "tile/data/274: not in the tree of 70000 entries"},
      {"data tile of an empty tree", 0, nothing, 0, unchanged, false,
       "tile/data/000: not in the tree of 0 entries"},
  };
  for (const RefusalCase& row : cases) {
    SCOPED_TRACE(row.what);
    TestTileSource source(testLog());
    row.serve(source);
    Hash root = testLog().root(row.treeSize);
    if (row.wrongRoot) root[31] ^= 0x80;
    TileVerifier verifier(row.treeSize, root, source);
    Check check;
    if (row.dataTile) {
      std::vector<Hash> leaves =
          TestLog::leaves(*row.dataTile, widthOf(row.treeSize, *row.dataTile));
      row.entries(leaves);
      check = verifier.verifyDataTile(*row.dataTile, leaves);
    } else {
      check = verifier.verifyEdge();
    }
    ASSERT_FALSE(check.ok());
    EXPECT_EQ(check.failure().text, row.failure);
  }
}

// A tile that failed is not trusted afterwards: served right the next time, it is fetched
// again and verified, and the data tile under it passes.
TEST(TileVerifier, HoldsNoTileThatFailed) {
  constexpr std::uint64_t kTreeSize = 70000;
  TestTileSource source(testLog());
  flipOctet(source, 1, 0, 256, 100);
  flipOctet(source, 1, 1, 17, 100);
  TileVerifier verifier(kTreeSize, testLog().root(kTreeSize), source);
  EXPECT_FALSE(verifier.verifyDataTile(5, TestLog::leaves(5, 256)).ok());
  source.replacements.erase("tile/1/001.p/17");
  EXPECT_FALSE(verifier.verifyDataTile(5, TestLog::leaves(5, 256)).ok());
  source.replacements.clear();
  const Check check = verifier.verifyDataTile(5, TestLog::leaves(5, 256));
  ASSERT_TRUE(check.ok()) << check.failure().text;
  EXPECT_EQ(source.fetches["tile/1/001.p/17"], 2u);
  EXPECT_EQ(source.fetches["tile/1/000"], 2u);
}

// A tree of 33,752,327 leaves (2^25 + 3 * 2^16 + 5 * 2^8 + 7), four levels of tiles, with its
// leaves made only under the data tiles checked: a data tile is verified through full level-1
// and level-2 tiles up to the level-3 edge tile, and each full tile is fetched once while the
// data tiles stay under it.
TEST(TileVerifier, VerifiesThroughEveryLevelOfALargeTree) {
  constexpr std::uint64_t kTreeSize = (std::uint64_t{1} << 25) + 3 * 65536 + 5 * 256 + 7;
  const auto checked = [](std::uint64_t position) {
    return position < 260 || position == 65536 || position == 131072 || position >= 131840;
  };
  const TestLog log(kTreeSize, checked);
  TestTileSource source(log);
  TileVerifier verifier(kTreeSize, log.root(kTreeSize), source);
  const Check edge = verifier.verifyEdge();
  ASSERT_TRUE(edge.ok()) << edge.failure().text;
  const std::vector<std::string> edgeTiles = {"tile/0/x131/845.p/7", "tile/1/515.p/5",
                                              "tile/2/002.p/3", "tile/3/000.p/2"};
  EXPECT_EQ(source.fetched, edgeTiles);

  std::vector<std::uint64_t> tiles;
  for (std::uint64_t index = 0; index < 260; ++index) tiles.push_back(index);
  tiles.insert(tiles.end(), {65536, 131072, 131840, 131844, 131845});
  for (const std::uint64_t index : tiles) {
    SCOPED_TRACE(index);
    const Check check =
        verifier.verifyDataTile(index, TestLog::leaves(index, widthOf(kTreeSize, index)));
    ASSERT_TRUE(check.ok()) << check.failure().text;
  }
  const std::map<std::string, unsigned> once = {
      {"tile/0/x131/845.p/7", 1}, {"tile/1/000", 1},     {"tile/1/001", 1}, {"tile/1/256", 1},
      {"tile/1/512", 1},          {"tile/1/515.p/5", 1}, {"tile/2/000", 1}, {"tile/2/001", 1},
      {"tile/2/002.p/3", 1},      {"tile/3/000.p/2", 1},
  };
  EXPECT_EQ(source.fetches, once);

  // A level-2 tile that does not hash to the level-3 edge tile.
  TestTileSource tampered(log);
  flipOctet(tampered, 2, 1, 256, 5);
  TileVerifier refusing(kTreeSize, log.root(kTreeSize), tampered);
  const Check check = refusing.verifyDataTile(65536, TestLog::leaves(65536, 256));
  ASSERT_FALSE(check.ok());
  EXPECT_EQ(check.failure().text, "tile/2/001: does not hash to hash 1 of tile/3/000.p/2");
}

}  // namespace
}  // namespace certlist
