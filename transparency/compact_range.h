#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "transparency/merkle.h"

namespace certlist {

// A perfect subtree of an RFC 6962 Merkle tree: the 2^height leaves [begin, begin + 2^height),
// begin a multiple of 2^height.
struct PerfectSubtree {
  std::uint64_t begin = 0;
  unsigned height = 0;
  friend bool operator==(const PerfectSubtree&, const PerfectSubtree&) = default;
};

// The leaves [begin, end) as the fewest perfect subtrees that cover them, left to right: each
// as large as its start's alignment and what is left allow, so that they grow towards the
// middle and shrink after it. For [0, n) they are the subtrees of n's set bits, largest first,
// the ones whose roots RFC 6962 2.1 folds from the right into the tree's root. Empty when begin
// is not below end.
[[nodiscard]] std::vector<PerfectSubtree> perfectSubtrees(std::uint64_t begin, std::uint64_t end);

// The compact range of the leaves [0, size): the roots of the perfect subtrees that make it up
// (perfectSubtrees(0, size)), largest first. What a tree of size leaves needs to be extended
// leaf by leaf and its root known at each size: at most 64 hashes, whatever the size. The RFC
// 6962 readers build on it: a checkpoint's root from the hashes of its edge, a saved tree's root
// from the tiles of a larger tree, a consistency proof's old and new roots.
class CompactRange {
 public:
  // The range of no leaves.
  CompactRange() = default;

  // How many leaves the range covers.
  [[nodiscard]] std::uint64_t size() const { return size_; }

  // The roots of its perfect subtrees, largest (leftmost) first, one per set bit of size().
  [[nodiscard]] std::span<const Hash> subtreeRoots() const { return roots_; }

  // Adds the leaf whose leaf hash is leafHash at position size(); false, changing nothing, when
  // the range already covers 2^64 - 1 leaves.
  [[nodiscard]] bool appendLeaf(const Hash& leafHash) { return appendSubtree(leafHash, 0); }

  // Adds the perfect subtree of 2^height leaves whose root is root at position size(): it
  // must be aligned there, size() a multiple of 2^height, and stay within 2^64 leaves. Returns
  // false, changing nothing, when it is not. Subtrees of equal height join as they meet:
  // nodeHash(left, right).
  [[nodiscard]] bool appendSubtree(const Hash& root, unsigned height);

  // The RFC 6962 2.1 Merkle tree hash of the leaves [0, size()): the subtree roots folded from
  // the right with nodeHash; the empty tree's hash when size() is 0.
  [[nodiscard]] Hash root() const;

 private:
  std::uint64_t size_ = 0;
  std::vector<Hash> roots_;
};

}  // namespace certlist
