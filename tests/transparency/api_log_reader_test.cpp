#include "transparency/api_log_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_directory.h"
#include "transparency/reference_tree.h"

namespace certlist {
namespace {

using testing::referenceTreeHash;

Checkpoint treeHead(std::uint64_t size, std::uint64_t timestamp, const Hash& root) {
  Checkpoint tree;
  tree.treeSize = size;
  tree.timestamp = timestamp;
  tree.rootHash = root;
  return tree;
}

// What is told without a consistency proof: the times, the sizes, the roots of one size, the
// empty tree. The log is a folder that holds nothing: none of these asks it for anything.
TEST(CheckTreeHeadExtends, RefusesWhatNeedsNoProof) {
  struct Case {
    const char* what;
    Checkpoint now;
    Checkpoint saved;
    std::string failure;  // after "LOG: the log does not extend the saved checkpoint: "
  };
  const Hash root7 = referenceTreeHash(0, 7);
  const Hash root9 = referenceTreeHash(0, 9);
  const Hash empty = referenceTreeHash(0, 0);
  const std::vector<Case> cases = {
      {"the same tree head", treeHead(7, 100, root7), treeHead(7, 100, root7), ""},
      {"the same tree, signed later", treeHead(7, 200, root7), treeHead(7, 100, root7), ""},
      {"a tree head signed earlier", treeHead(9, 99, root9), treeHead(7, 100, root7),
       "its tree head of 99 is older than the saved one of 100"},
      {"a smaller tree", treeHead(7, 100, root7), treeHead(9, 100, root9),
       "its tree of 7 entries is smaller than the saved tree of 9 entries"},
      {"one size, another root", treeHead(7, 100, root9), treeHead(7, 100, root7),
       "its tree of 7 entries has another root hash than the saved tree of the same size"},
      {"the empty tree saved", treeHead(7, 100, root7), treeHead(0, 100, empty), ""},
      {"an empty tree of another root", treeHead(7, 100, root7), treeHead(0, 100, root7),
       "the saved tree of 0 entries does not come back from the consistency proof of its tree "
       "of 7 entries"},
  };
  auto files = LogFiles::open("no-such-folder", {});
  ASSERT_TRUE(files.ok());
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    const Check extends = checkTreeHeadExtends(files.value(), row.now, row.saved);
    if (row.failure.empty()) {
      EXPECT_TRUE(extends.ok()) << extends.failure().text;
    } else {
      ASSERT_FALSE(extends.ok());
      EXPECT_EQ(extends.failure().text,
                "no-such-folder: the log does not extend the saved checkpoint: " + row.failure);
    }
  }
}

// Which way a log's entries are read: the data tile that holds the range's first entry, partial
// where the tree ends inside it, served or not (a mirror folder stands in for the log: a file
// it does not hold is a 404). Nothing is read of the tile here.
TEST(FetchFirstDataTile, AsksForTheTileOfTheRangesFirstEntry) {
  struct Case {
    const char* what;
    std::uint64_t treeSize;
    EntryRange range;
    const char* held;  // the one data tile the folder holds, or nullptr
    bool served;
  };
  const std::vector<Case> cases = {
      {"a full tile, held", 600, {10, 20}, "tile/data/000", true},
      {"a full tile, not held", 600, {10, 20}, nullptr, false},
      {"the range's first tile, not its last", 600, {255, 520}, "tile/data/000", true},
      {"the next tile is not the first's", 600, {256, 520}, "tile/data/000", false},
      {"the partial tile where the tree ends", 300, {256, 299}, "tile/data/001.p/44", true},
      {"a full one in its place is not asked for", 300, {256, 299}, "tile/data/001", false},
      {"one entry in the partial tile", 257, {256, 256}, "tile/data/001.p/1", true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    const testing::ScratchDirectory folder;
    const testing::Octets tile = {0x00, 0x01, 0x02};
    if (row.held) {
      std::filesystem::create_directories((folder.path() / row.held).parent_path());
      folder.write(row.held, tile);
    }
    auto files = LogFiles::open(folder.path().string(), {});
    ASSERT_TRUE(files.ok());
    Checkpoint tree;
    tree.treeSize = row.treeSize;
    const auto first = fetchFirstDataTile(files.value(), tree, row.range);
    ASSERT_TRUE(first.ok()) << first.failure().text;
    ASSERT_EQ(first.value().has_value(), row.served);
    if (row.served) {
      EXPECT_EQ(first.value()->octets, tile);
    }
  }
}

}  // namespace
}  // namespace certlist
