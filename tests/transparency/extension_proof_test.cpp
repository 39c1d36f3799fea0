#include "transparency/extension_proof.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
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

using testing::referenceNode;
using testing::referenceTreeHash;

// A made-up log of size leaves: leaf i hashes to a tagged hash of i, but for the leaf forkedAt,
// which hashes to another (a history rewritten there). Hash p of level L >= 1 is the reference
// root of hashes 256p to 256p+255 of level L-1; where madeOfLeaves says no for a level-1
// position, its hash is made up instead, so that trees far larger than the leaves made are
// checked wherever leaves are made.
class TestLog {
 public:
  TestLog(std::uint64_t size, const std::function<bool(std::uint64_t)>& madeOfLeaves,
          std::optional<std::uint64_t> forkedAt = {})
      : forkedAt_(forkedAt) {
    levels_.emplace_back();  // level 0: leaf(), never stored
    std::vector<Hash>& first = levels_.emplace_back();
    for (std::uint64_t position = 0; position < size >> 8; ++position) {
      first.push_back(madeOfLeaves(position) ? referenceTreeHash(leaves(position * 256, 256))
                                             : sha256(taggedIndex(position, 0xff)));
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

  Hash leaf(std::uint64_t index) const {
    return sha256(taggedIndex(index, forkedAt_ == index ? 0x01 : 0x00));
  }

  std::vector<Hash> leaves(std::uint64_t first, std::uint64_t count) const {
    std::vector<Hash> hashes;
    for (std::uint64_t at = 0; at < count; ++at) hashes.push_back(leaf(first + at));
    return hashes;
  }

  Hash hashAt(unsigned level, std::uint64_t position) const {
    return level == 0 ? leaf(position) : levels_[level][position];
  }

  // The reference root of the first treeSize leaves: the recursion, taking the level hashes for
  // the aligned perfect subtrees of 256^L leaves it meets.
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
    if (count == 1) return leaf(first);
    std::uint64_t split = 1;
    while (split * 2 < count) split *= 2;
    return referenceNode(rootOf(first, split), rootOf(first + split, count - split));
  }

  std::optional<std::uint64_t> forkedAt_;
  std::vector<std::vector<Hash>> levels_;
};

// Serves the level tiles of a log's tree of treeSize leaves, noting each path; the tiles of
// another log stand in where given, and replacements for given paths.
class TestTileSource final : public LevelTileSource {
 public:
  TestTileSource(const TestLog& log, std::uint64_t treeSize) : log_(log), treeSize_(treeSize) {}

  Result<Octets> levelTile(unsigned level, std::uint64_t index, unsigned width) override {
    const std::string path = tilePath(level, index, width);
    fetched.push_back(path);
    if (const auto replaced = replacements.find(path); replaced != replacements.end()) {
      return replaced->second;
    }
    if (tileWidth(treeSize_, level, index) != width) return Failure(path + ": not in the log");
    return tile(level, index, width);
  }

  Octets tile(unsigned level, std::uint64_t index, unsigned width) const {
    Octets octets;
    for (unsigned at = 0; at < width; ++at) {
      const Hash hash = log_.hashAt(level, index * 256 + at);
      octets.insert(octets.end(), hash.begin(), hash.end());
    }
    return octets;
  }

  std::vector<std::string> fetched;
  std::map<std::string, Octets> replacements;

 private:
  const TestLog& log_;
  std::uint64_t treeSize_;
};

constexpr std::uint64_t kLogSize = 70000;

const TestLog& testLog() {
  static const TestLog log(kLogSize, [](std::uint64_t) { return true; });
  return log;
}

Check prove(const TestLog& log, TestTileSource& source, std::uint64_t newSize,
            std::uint64_t savedSize, const Hash& savedRoot) {
  TileVerifier verifier(newSize, log.root(newSize), source);
  return proveExtension(verifier, {newSize, log.root(newSize)}, {savedSize, savedRoot});
}

// Every saved size from 0 to 1,030 under larger trees: itself, one more, a tile more, across
// level-1 and level-2 tile edges; the saved root is the recursive definition's.
TEST(ExtensionProof, ProvesEverySavedTreeOfALargerOne) {
  for (std::uint64_t saved = 0; saved <= 1030; ++saved) {
    std::set<std::uint64_t> sizes = {saved, saved + 1, saved + 255, saved + 256, 1031};
    if (saved % 7 == 0) sizes.insert({65535, 65536, 65537, kLogSize});
    for (const std::uint64_t newSize : sizes) {
      if (newSize < saved) continue;
      TestTileSource source(testLog(), newSize);
      const Check proved = prove(testLog(), source, newSize, saved, testLog().root(saved));
      ASSERT_TRUE(proved.ok()) << saved << " in " << newSize << ": " << proved.failure().text;
    }
  }
}

struct FetchCase {
  std::uint64_t saved;
  std::uint64_t newSize;
  std::vector<std::string> fetched;
};

// What a proof fetches: the new tree's edge, then per level the tile holding the saved edge
// and the full tiles between it and a verified one; nothing for a saved size of whole tiles
// at level 0 beyond the level above.
TEST(ExtensionProof, FetchesOnlyTheTilesAtTheSavedEdge) {
  const std::vector<FetchCase> cases = {
      {1000, 1000, {}},
      {0, 70000, {}},
      {1000, 1001, {"tile/0/003.p/233", "tile/1/000.p/3"}},
      {1000,
       70000,
       {"tile/0/273.p/112", "tile/1/001.p/17", "tile/2/000.p/1", "tile/1/000", "tile/0/003"}},
      {65536, 70000, {"tile/0/273.p/112", "tile/1/001.p/17", "tile/2/000.p/1"}},
      {69999, 70000, {"tile/0/273.p/112", "tile/1/001.p/17", "tile/2/000.p/1"}},
  };
  for (const FetchCase& row : cases) {
    SCOPED_TRACE(std::to_string(row.saved) + " in " + std::to_string(row.newSize));
    TestTileSource source(testLog(), row.newSize);
    const Check proved =
        prove(testLog(), source, row.newSize, row.saved, testLog().root(row.saved));
    ASSERT_TRUE(proved.ok()) << proved.failure().text;
    EXPECT_EQ(source.fetched, row.fetched);
  }
}

// Trees of up to 2^26 leaves and more, their level-1 hashes made up but where the saved edge
// lies: a saved size of a power of two, of one hash at level 3, and with bits at every level.
TEST(ExtensionProof, ProvesLargeTrees) {
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs = {
      {std::uint64_t{1} << 24, (std::uint64_t{3} << 24) + 70000},
      {(std::uint64_t{1} << 24) + (std::uint64_t{5} << 16) + 12345,
       (std::uint64_t{3} << 24) + 70000},
      {(std::uint64_t{2} << 24) + 1, (std::uint64_t{2} << 24) + 2},
  };
  std::set<std::uint64_t> made;
  for (const auto& [saved, newSize] : pairs) made.insert(saved >> 8);
  const TestLog log((std::uint64_t{3} << 24) + 70000,
                    [&made](std::uint64_t position) { return made.contains(position); });
  for (const auto& [saved, newSize] : pairs) {
    SCOPED_TRACE(std::to_string(saved) + " in " + std::to_string(newSize));
    TestTileSource source(log, newSize);
    const Check proved = prove(log, source, newSize, saved, log.root(saved));
    ASSERT_TRUE(proved.ok()) << proved.failure().text;
    EXPECT_LE(source.fetched.size(), 12u);
    // A saved root one bit off does not come back.
    Hash wrong = log.root(saved);
    wrong[31] ^= 0x01;
    TestTileSource again(log, newSize);
    EXPECT_FALSE(prove(log, again, newSize, saved, wrong).ok());
  }
}

struct RefusalCase {
  const char* what;
  std::uint64_t saved;
  std::uint64_t newSize;
  std::function<Hash()> savedRoot;
  std::function<void(TestTileSource&)> serve;
  std::string failure;
};

void flipOctet(TestTileSource& source, unsigned level, std::uint64_t index, unsigned width,
               std::size_t at) {
  Octets tile = source.tile(level, index, width);
  tile[at] ^= 0x01;
  source.replacements[tilePath(level, index, width)] = tile;
}

TEST(ExtensionProof, RefusesATreeThatDoesNotExtendTheSavedOne) {
  // The same log with leaf 900 rewritten: another history of the same length, changed in the
  // data tile that holds the saved edge of 1,000 entries.
  static const TestLog forked(
      kLogSize, [](std::uint64_t) { return true; }, 900);
  const auto rootOf = [](std::uint64_t size) { return [size] { return testLog().root(size); }; };
  const auto forkedRoot = [](std::uint64_t size) { return [size] { return forked.root(size); }; };
  const auto nothing = [](TestTileSource&) {};
  const std::string prefix = "the log does not extend the saved checkpoint: ";
  const std::vector<RefusalCase> cases = {
      // Rolled back: one entry short, or none at all.
      {"smaller tree", 1000, 999, rootOf(1000), nothing,
       prefix + "its tree of 999 entries is smaller than the saved tree of 1000 entries"},
      {"empty tree", 1, 0, rootOf(1), nothing,
       prefix + "its tree of 0 entries is smaller than the saved tree of 1 entry"},
      // The same size, another history.
      {"same size, other root", 1000, 1000, forkedRoot(1000), nothing,
       prefix + "its tree of 1000 entries has another root hash than the saved tree of the same "
                "size"},
      {"saved empty tree with a root", 0, 5, rootOf(1), nothing,
       prefix + "the saved tree of 0 entries has a root hash other than the empty tree's"},
      // A history rewritten before the saved size, the saved edge in a full tile or the new
      // edge's partial one.
      {"forked before the saved size", 1000, 70000, forkedRoot(1000), nothing,
       prefix + "the saved tree of 1000 entries does not come back from the hashes of its tree "
                "of 70000 entries"},
      {"forked, in the new edge tile", 1000, 1001, forkedRoot(1000), nothing,
       prefix + "the saved tree of 1000 entries does not come back from the hashes of its tree "
                "of 1001 entries"},
      // The saved tree's tiles served beside the new checkpoint, whose tree does not hold them.
      {"the old tree's tiles", 1000, 70000, forkedRoot(1000),
       [](TestTileSource& source) {
         TestTileSource old(forked, 1000);
         source.replacements["tile/0/003"] = old.tile(0, 3, 256);
       },
       prefix + "the hashes of its tree of 70000 entries do not verify: tile/0/003: does not "
                "hash to hash 3 of tile/1/000"},
      // A hash of the tile at the saved edge changed, full or the new edge's partial tile.
      {"tampered full tile", 1000, 70000, rootOf(1000),
       [](TestTileSource& source) { flipOctet(source, 0, 3, 256, 5 * 32); },
       prefix + "the hashes of its tree of 70000 entries do not verify: tile/0/003: does not "
                "hash to hash 3 of tile/1/000"},
      {"tampered edge tile", 1000, 1001, rootOf(1000),
       [](TestTileSource& source) { flipOctet(source, 0, 3, 233, 0); },
       prefix + "the hashes of its tree of 1001 entries do not verify: the right-edge tiles "
                "(tile/0/003.p/233, tile/1/000.p/3) do not hash to the checkpoint's root hash"},
      {"edge tile one hash short", 1000, 1001, rootOf(1000),
       [](TestTileSource& source) {
         source.replacements["tile/0/003.p/233"] = source.tile(0, 3, 232);
       },
       prefix + "the hashes of its tree of 1001 entries do not verify: tile/0/003.p/233: 7424 "
                "octets, not the 7456 of 233 hashes"},
  };
  for (const RefusalCase& row : cases) {
    SCOPED_TRACE(row.what);
    TestTileSource source(testLog(), row.newSize);
    row.serve(source);
    const Check proved = prove(testLog(), source, row.newSize, row.saved, row.savedRoot());
    ASSERT_FALSE(proved.ok());
    EXPECT_EQ(proved.failure().text, row.failure);
  }
}

}  // namespace
}  // namespace certlist
