#include "transparency/api_log_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace certlist
