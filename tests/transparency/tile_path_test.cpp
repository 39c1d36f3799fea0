#include "transparency/tile_path.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace certlist {
namespace {

constexpr std::uint64_t kLargestIndex = std::numeric_limits<std::uint64_t>::max();

struct PathCase {
  unsigned level;
  std::uint64_t index;
  unsigned width;
  std::string path;
};

TEST(TilePath, WritesTheIndexInGroupsOfThreeDigits) {
  const std::vector<PathCase> cases = {
      // Full tiles: width 0 or 256.
      {0, 0, 0, "tile/0/000"},
      {0, 5, 256, "tile/0/005"},
      {2, 999, 256, "tile/2/999"},
      // The first index of two groups, and of seven.
      {1, 1000, 256, "tile/1/x001/000"},
      {1, 1234067, 256, "tile/1/x001/x234/067"},
      {7, kLargestIndex, 0, "tile/7/x018/x446/x744/x073/x709/x551/615"},
      // Partial tiles: widths 1 and 255 at the bounds.
      {1, 1234067, 17, "tile/1/x001/x234/067.p/17"},
      {0, 0, 1, "tile/0/000.p/1"},
      {3, 12, 255, "tile/3/012.p/255"},
  };
  for (const PathCase& row : cases) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(tilePath(row.level, row.index, row.width), row.path);
  }
}

TEST(TilePath, WritesDataTilePaths) {
  EXPECT_EQ(dataTilePath(5, 256), "tile/data/005");
  EXPECT_EQ(dataTilePath(1234067, 0), "tile/data/x001/x234/067");
  EXPECT_EQ(dataTilePath(1234067, 112), "tile/data/x001/x234/067.p/112");
}

struct WidthCase {
  std::uint64_t treeSize;
  unsigned level;
  std::uint64_t index;
  unsigned width;
};

TEST(TilePath, GivesEachTilesWidth) {
  const std::vector<WidthCase> cases = {
      // No tree, no tile.
      {0, 0, 0, 0},
      {0, 1, 0, 0},
      // One leaf; 255 and 256: the edge tile partial, then full with nothing after it.
      {1, 0, 0, 1},
      {255, 0, 0, 255},
      {255, 1, 0, 0},
      {256, 0, 0, 256},
      {256, 0, 1, 0},
      {256, 1, 0, 1},
      // 70,000: 273 full level-0 tiles and one of 112, one full level-1 tile and one of 17,
      // a level-2 tile of 1.
      {70000, 0, 272, 256},
      {70000, 0, 273, 112},
      {70000, 0, 274, 0},
      {70000, 1, 0, 256},
      {70000, 1, 1, 17},
      {70000, 1, 2, 0},
      {70000, 2, 0, 1},
      {70000, 3, 0, 0},
      // The largest tree: level 7 is the last, an index past the edge far out.
      {kLargestIndex, 7, 0, 255},
      {kLargestIndex, 8, 0, 0},
      {kLargestIndex, 0, kLargestIndex / 256, 255},
      {kLargestIndex, 0, kLargestIndex / 256 - 1, 256},
      {70000, 0, kLargestIndex, 0},
  };
  for (const WidthCase& row : cases) {
    SCOPED_TRACE(testing::Message()
                 << "tree " << row.treeSize << ", level " << row.level << ", tile " << row.index);
    EXPECT_EQ(tileWidth(row.treeSize, row.level, row.index), row.width);
  }
}

}  // namespace
}  // namespace certlist
