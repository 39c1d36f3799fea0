#include "transparency/compact_range.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace certlist {
namespace {

constexpr std::uint64_t kLargest = ~std::uint64_t{0};

// The made-up leaf hash of leaf index.
Hash leafOf(std::uint64_t index) {
  std::array<std::uint8_t, 8> octets{};
  for (std::size_t at = 8; at-- > 0; index >>= 8) octets[at] = static_cast<std::uint8_t>(index);
  return sha256(octets);
}

Hash referenceNode(const Hash& left, const Hash& right) {
  std::array<std::uint8_t, 65> node{0x01};
  std::copy(left.begin(), left.end(), node.begin() + 1);
  std::copy(right.begin(), right.end(), node.begin() + 33);
  return sha256(node);
}

// RFC 6962 2.1 as it is written, recursing, over leaves [first, first + count).
Hash referenceTreeHash(std::uint64_t first, std::uint64_t count) {
  if (count == 0) return sha256(Bytes());
  if (count == 1) return leafOf(first);
  std::uint64_t split = 1;
  while (split * 2 < count) split *= 2;
  return referenceNode(referenceTreeHash(first, split),
                       referenceTreeHash(first + split, count - split));
}

struct SubtreesCase {
  std::uint64_t begin;
  std::uint64_t end;
  std::vector<PerfectSubtree> subtrees;
};

TEST(PerfectSubtrees, CoverARangeWithTheFewestAlignedSubtrees) {
  const std::vector<SubtreesCase> cases = {
      // Nothing: an empty range, or one whose ends are the wrong way round.
      {0, 0, {}},
      {5, 5, {}},
      {6, 5, {}},
      // [0, n): one subtree per set bit of n, largest first.
      {0, 1, {{0, 0}}},
      {0, 2, {{0, 1}}},
      {0, 7, {{0, 2}, {4, 1}, {6, 0}}},
      {0, 8, {{0, 3}}},
      {0, 70000, {{0, 16}, {65536, 12}, {69632, 8}, {69888, 6}, {69952, 5}, {69984, 4}}},
      // Inside a tree: growing from the start's alignment, shrinking to the end.
      {3, 13, {{3, 0}, {4, 2}, {8, 2}, {12, 0}}},
      {5, 6, {{5, 0}}},
      {4, 8, {{4, 2}}},
      {255, 257, {{255, 0}, {256, 0}}},
      // The largest sizes: 2^64 - 1 leaves, and the top half of them.
      {kLargest - 1, kLargest, {{kLargest - 1, 0}}},
      {std::uint64_t{1} << 63, (std::uint64_t{1} << 63) + 2, {{std::uint64_t{1} << 63, 1}}},
  };
  for (const SubtreesCase& row : cases) {
    SCOPED_TRACE(std::to_string(row.begin) + "-" + std::to_string(row.end));
    EXPECT_EQ(perfectSubtrees(row.begin, row.end), row.subtrees);
  }
  // [0, 2^64 - 1): every height from 63 down to 0.
  const auto all = perfectSubtrees(0, kLargest);
  ASSERT_EQ(all.size(), 64u);
  EXPECT_EQ(all.front(), (PerfectSubtree{0, 63}));
  EXPECT_EQ(all.back(), (PerfectSubtree{kLargest - 1, 0}));
}

// Leaf by leaf from 0 to 1,030 leaves (past the tiles' 256 and 1,024): the root at every size is
// the recursive definition's, from one subtree root per set bit of the size.
TEST(CompactRange, GivesTheReferenceRootAtEverySize) {
  CompactRange range;
  EXPECT_EQ(range.root(), sha256(Bytes()));
  for (std::uint64_t size = 1; size <= 1030; ++size) {
    ASSERT_TRUE(range.appendLeaf(leafOf(size - 1)));
    ASSERT_EQ(range.size(), size);
    ASSERT_EQ(range.subtreeRoots().size(), static_cast<std::size_t>(std::popcount(size)));
    ASSERT_EQ(range.root(), referenceTreeHash(0, size)) << size;
  }
}

// Made of the perfect subtrees of [0, n), each root the recursion's, a range has the root of n
// leaves; its subtree roots are those subtrees', largest first.
TEST(CompactRange, GivesTheReferenceRootFromPerfectSubtrees) {
  for (const std::uint64_t size : {1u, 2u, 3u, 255u, 256u, 257u, 1000u, 4097u, 70000u}) {
    SCOPED_TRACE(size);
    CompactRange range;
    std::vector<Hash> roots;
    for (const PerfectSubtree& subtree : perfectSubtrees(0, size)) {
      roots.push_back(referenceTreeHash(subtree.begin, std::uint64_t{1} << subtree.height));
      ASSERT_TRUE(range.appendSubtree(roots.back(), subtree.height));
    }
    EXPECT_EQ(range.size(), size);
    EXPECT_EQ(std::vector<Hash>(range.subtreeRoots().begin(), range.subtreeRoots().end()), roots);
    EXPECT_EQ(range.root(), referenceTreeHash(0, size));
  }
}

// A subtree that is not aligned at the range's end, or that would pass 2^64 - 1 leaves, is
// refused and changes nothing; one just inside is taken.
TEST(CompactRange, RefusesSubtreesThatDoNotAlign) {
  struct Case {
    const char* what;
    std::vector<unsigned> before;  // heights appended first
    unsigned height;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"a pair after one leaf", {0}, 1, false}, {"a leaf after one leaf", {0}, 0, true},
      {"four after two", {1}, 2, false},        {"four after four", {2}, 2, true},
      {"a height of 64", {}, 64, false},        {"2^63 after 2^63", {63}, 63, false},
      {"2^62 after 2^63", {63}, 62, true},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    CompactRange range;
    for (const unsigned height : row.before) ASSERT_TRUE(range.appendSubtree(leafOf(0), height));
    const std::uint64_t size = range.size();
    const Hash root = range.root();
    EXPECT_EQ(range.appendSubtree(leafOf(1), row.height), row.taken);
    if (!row.taken) {
      EXPECT_EQ(range.size(), size);
      EXPECT_EQ(range.root(), root);
    }
  }
}

// Two subtrees of 2^40 leaves and a leaf: the first two join, the leaf stands beside them.
TEST(CompactRange, JoinsLargeSubtrees) {
  const Hash left = leafOf(10);
  const Hash right = leafOf(11);
  const Hash last = leafOf(12);
  CompactRange range;
  ASSERT_TRUE(range.appendSubtree(left, 40));
  ASSERT_TRUE(range.appendSubtree(right, 40));
  ASSERT_TRUE(range.appendLeaf(last));
  EXPECT_EQ(range.size(), (std::uint64_t{1} << 41) + 1);
  ASSERT_EQ(range.subtreeRoots().size(), 2u);
  EXPECT_EQ(range.subtreeRoots()[0], referenceNode(left, right));
  EXPECT_EQ(range.root(), referenceNode(referenceNode(left, right), last));
}

}  // namespace
}  // namespace certlist
