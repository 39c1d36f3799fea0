#include "transparency/inclusion_proof.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "transparency/reference_tree.h"

namespace certlist {
namespace {

using testing::leafOf;
using testing::leavesOf;
using testing::referencePath;
using testing::referenceTreeHash;

constexpr std::uint64_t kLargestSize = 70;

std::string place(std::uint64_t index, std::uint64_t size) {
  return "leaf " + std::to_string(index) + " of " + std::to_string(size);
}

std::string rangeText(std::uint64_t begin, std::uint64_t end, std::uint64_t size) {
  std::string text = "[";
  text += std::to_string(begin);
  text += ", ";
  text += std::to_string(end);
  text += ") of ";
  text += std::to_string(size);
  return text;
}

Hash flipped(Hash hash) {
  hash[0] ^= 0x01;
  return hash;
}

// Every leaf of every tree up to 70 leaves (odd and even edges, perfect and not): the path the
// recursive definition gives proves the leaf, and proves nothing once anything is changed.
TEST(VerifyInclusion, ProvesEveryLeafByItsPathAndNothingElse) {
  for (std::uint64_t size = 1; size <= kLargestSize; ++size) {
    const Hash root = referenceTreeHash(0, size);
    for (std::uint64_t index = 0; index < size; ++index) {
      SCOPED_TRACE(place(index, size));
      const std::vector<Hash> path = referencePath(index, 0, size);
      ASSERT_TRUE(verifyInclusion(index, size, leafOf(index), path, root));
      // Another leaf, another root, another place. (Another size may give the same root: the
      // size is bound by the signed tree head, not by the path.)
      EXPECT_FALSE(verifyInclusion(index, size, leafOf(index + 1), path, root));
      EXPECT_FALSE(verifyInclusion(index, size, leafOf(index), path, flipped(root)));
      if (size > 1) {
        EXPECT_FALSE(verifyInclusion(index ^ 1, size, leafOf(index), path, root));
      }
      // Each node of the path tampered with; a node too many or too few.
      for (std::size_t at = 0; at < path.size(); ++at) {
        std::vector<Hash> tampered = path;
        tampered[at] = flipped(tampered[at]);
        EXPECT_FALSE(verifyInclusion(index, size, leafOf(index), tampered, root)) << at;
      }
      std::vector<Hash> longer = path;
      longer.push_back(leafOf(0));
      EXPECT_FALSE(verifyInclusion(index, size, leafOf(index), longer, root));
      if (!path.empty()) {
        EXPECT_FALSE(verifyInclusion(index, size, leafOf(index),
                                     std::span(path).first(path.size() - 1), root));
      }
    }
  }
}

// Places outside the tree prove nothing, whatever the path: the empty tree has no leaf.
TEST(VerifyInclusion, RefusesPlacesOutsideTheTree) {
  struct Case {
    std::uint64_t index;
    std::uint64_t size;
  };
  const std::vector<Case> cases = {{0, 0}, {1, 1}, {5, 5}, {6, 5}, {~std::uint64_t{0}, 3}};
  for (const Case& row : cases) {
    SCOPED_TRACE(place(row.index, row.size));
    const std::vector<Hash> path = referencePath(0, 0, row.size);
    EXPECT_FALSE(verifyInclusion(row.index, row.size, leafOf(row.index), path,
                                 referenceTreeHash(0, row.size)));
    EXPECT_FALSE(rangeBeforeLeaf(row.index, row.size, path).has_value());
  }
}

// The left siblings of a leaf's path are the compact range of the leaves before it.
TEST(RangeBeforeLeaf, IsTheCompactRangeOfTheLeavesBefore) {
  for (std::uint64_t size = 1; size <= kLargestSize; ++size) {
    for (std::uint64_t index = 0; index < size; ++index) {
      SCOPED_TRACE(place(index, size));
      const auto before = rangeBeforeLeaf(index, size, referencePath(index, 0, size));
      ASSERT_TRUE(before.has_value());
      EXPECT_EQ(before->size(), index);
      EXPECT_EQ(before->root(), referenceTreeHash(0, index));
      std::vector<Hash> longer = referencePath(index, 0, size);
      longer.push_back(leafOf(0));
      EXPECT_FALSE(rangeBeforeLeaf(index, size, longer).has_value());
    }
  }
}

// Every range [a, b) of every tree up to 40 leaves, ends anywhere: two paths prove it.
TEST(VerifyRange, ProvesEveryRangeByTheAuditPathsOfItsEnds) {
  for (std::uint64_t size = 1; size <= 40; ++size) {
    const Hash root = referenceTreeHash(0, size);
    for (std::uint64_t begin = 0; begin < size; ++begin) {
      for (std::uint64_t end = begin + 1; end <= size; ++end) {
        SCOPED_TRACE(rangeText(begin, end, size));
        const std::vector<Hash> leaves = leavesOf(begin, end - begin);
        const std::vector<Hash> firstPath = referencePath(begin, 0, size);
        const std::vector<Hash> lastPath = referencePath(end - 1, 0, size);
        ASSERT_TRUE(verifyRange(begin, leaves, firstPath, lastPath, size, root));
        // Each leaf of the range tampered with.
        for (std::size_t at = 0; at < leaves.size(); ++at) {
          std::vector<Hash> tampered = leaves;
          tampered[at] = flipped(tampered[at]);
          EXPECT_FALSE(verifyRange(begin, tampered, firstPath, lastPath, size, root)) << at;
        }
        // The same leaves said to stand one place later.
        if (end < size) {
          EXPECT_FALSE(verifyRange(begin + 1, leaves, referencePath(begin + 1, 0, size),
                                   referencePath(end, 0, size), size, root));
        }
      }
    }
  }
}

// The nodes each proof gives: every one a recomputed root takes is checked, the ones it does
// not take (the last path's left siblings, which the range's own leaves replace) change nothing.
TEST(VerifyRange, RefusesTamperedPathsWhereTheirNodesCount) {
  struct Case {
    const char* what;
    std::uint64_t begin;
    std::uint64_t end;
    std::uint64_t size;
    bool firstPath;  // which path is tampered with
    std::size_t node;
    bool verifies;
  };
  // [5, 11) of 13: leaf 5's path is 4 (left), 6-7, 0-3 (left), 8-12; leaf 10's is 11, 8-9 (left),
  // 12, 0-7 (left).
  const std::vector<Case> cases = {
      {"the first path's left sibling 4", 5, 11, 13, true, 0, false},
      {"the first path's left sibling 0-3", 5, 11, 13, true, 2, false},
      {"the first path's right sibling 6-7, which the range holds", 5, 11, 13, true, 1, true},
      {"the first path's right sibling 8-12, which the range and the last path cover", 5, 11, 13,
       true, 3, true},
      {"the last path's right sibling 11", 10, 11, 13, false, 0, false},
      {"the last path's right sibling 12", 5, 11, 13, false, 2, false},
      {"the last path's left sibling 8-9, which the range holds", 5, 11, 13, false, 1, true},
      {"the last path's left sibling 0-7, which the first path gives", 5, 11, 13, false, 3, true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    std::vector<Hash> firstPath = referencePath(row.begin, 0, row.size);
    std::vector<Hash> lastPath = referencePath(row.end - 1, 0, row.size);
    std::vector<Hash>& tampered = row.firstPath ? firstPath : lastPath;
    ASSERT_LT(row.node, tampered.size());
    tampered[row.node] = flipped(tampered[row.node]);
    EXPECT_EQ(verifyRange(row.begin, leavesOf(row.begin, row.end - row.begin), firstPath, lastPath,
                          row.size, referenceTreeHash(0, row.size)),
              row.verifies);
  }
}

// Ranges that cannot be proven: empty, past the tree's end, or with a path of the wrong length.
TEST(VerifyRange, RefusesRangesOutsideTheTreeAndPathsOfTheWrongLength) {
  const std::uint64_t size = 13;
  const Hash root = referenceTreeHash(0, size);
  const std::vector<Hash> firstPath = referencePath(5, 0, size);
  const std::vector<Hash> lastPath = referencePath(10, 0, size);
  std::vector<Hash> longer = lastPath;
  longer.push_back(leafOf(0));
  EXPECT_TRUE(verifyRange(5, leavesOf(5, 6), firstPath, lastPath, size, root));
  EXPECT_FALSE(verifyRange(5, {}, firstPath, lastPath, size, root));
  EXPECT_FALSE(verifyRange(5, leavesOf(5, 6), firstPath, longer, size, root));
  EXPECT_FALSE(verifyRange(5, leavesOf(5, 6), firstPath, std::span(lastPath).first(3), size, root));
  EXPECT_FALSE(verifyRange(5, leavesOf(5, 6), {}, lastPath, size, root));
  // A compact range larger than the tree, or leaves past its end.
  CompactRange past;
  for (const Hash& leaf : leavesOf(0, 14)) ASSERT_TRUE(past.appendLeaf(leaf));
  EXPECT_FALSE(verifyRange(past, leavesOf(14, 1), {}, size, root));
  EXPECT_FALSE(verifyRange(5, leavesOf(5, 9), firstPath, {}, size, root));
  // A range that ends the tree needs no last path.
  EXPECT_TRUE(verifyRange(5, leavesOf(5, 8), firstPath, {}, size, root));
  EXPECT_TRUE(verifyRange(0, leavesOf(0, 13), {}, {}, size, root));
}

}  // namespace
}  // namespace certlist
