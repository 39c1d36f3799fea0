#include "transparency/inclusion_proof.h"

#include <vector>

namespace certlist {

namespace {

// The walk of RFC 9162 2.1.3.2 up an audit path of the leaf at index in a tree of size leaves:
// each node of the path is a left sibling (one per set bit of index, smallest first) or a right
// one. Hands each left sibling to onLeft, which returns the hash to take for it (the path's own,
// or one the caller knows), and returns the recomputed root; nothing when index is not below
// size, the path is longer or shorter than the leaf's, or onLeft gives nothing.
template <class OnLeft>
std::optional<Hash> walkAuditPath(std::uint64_t index, std::uint64_t size, const Hash& leafHash,
                                  std::span<const Hash> path, OnLeft onLeft) {
  if (index >= size) return std::nullopt;
  std::uint64_t fn = index;
  std::uint64_t sn = size - 1;
  Hash root = leafHash;
  for (const Hash& sibling : path) {
    if (sn == 0) return std::nullopt;
    if ((fn & 1) != 0 || fn == sn) {
      const std::optional<Hash> left = onLeft(sibling);
      if (!left) return std::nullopt;
      root = nodeHash(*left, root);
      // The last node of its level has no sibling there: up to where it is a right child.
      while ((fn & 1) == 0 && fn != 0) {
        fn >>= 1;
        sn >>= 1;
      }
    } else {
      root = nodeHash(root, sibling);
    }
    fn >>= 1;
    sn >>= 1;
  }
  if (sn != 0) return std::nullopt;
  return root;
}

}  // namespace

bool verifyInclusion(std::uint64_t index, std::uint64_t size, const Hash& leafHash,
                     std::span<const Hash> path, const Hash& root) {
  const auto recomputed = walkAuditPath(index, size, leafHash, path,
                                        [](const Hash& sibling) { return std::optional(sibling); });
  return recomputed && *recomputed == root;
}

std::optional<CompactRange> rangeBeforeLeaf(std::uint64_t index, std::uint64_t size,
                                            std::span<const Hash> path) {
  std::vector<Hash> leftSiblings;
  const auto recomputed = walkAuditPath(index, size, Hash{}, path, [&](const Hash& sibling) {
    leftSiblings.push_back(sibling);
    return std::optional(sibling);
  });
  if (!recomputed) return std::nullopt;
  // Smallest first along the path; the range takes them largest first, each as high as its bit.
  const std::vector<PerfectSubtree> subtrees = perfectSubtrees(0, index);
  if (subtrees.size() != leftSiblings.size()) return std::nullopt;
  CompactRange range;
  for (std::size_t at = 0; at < subtrees.size(); ++at) {
    if (!range.appendSubtree(leftSiblings[leftSiblings.size() - 1 - at], subtrees[at].height)) {
      return std::nullopt;
    }
  }
  return range;
}

bool verifyRange(const CompactRange& before, std::span<const Hash> leafHashes,
                 std::span<const Hash> lastPath, std::uint64_t size, const Hash& root) {
  if (leafHashes.empty() || before.size() > size || leafHashes.size() > size - before.size()) {
    return false;
  }
  // The leaves before the last one, so that the range's roots are the last leaf's left siblings.
  CompactRange range = before;
  for (const Hash& leaf : leafHashes.first(leafHashes.size() - 1)) {
    if (!range.appendLeaf(leaf)) return false;
  }
  if (range.size() + 1 == size) {
    if (!range.appendLeaf(leafHashes.back())) return false;
    return range.root() == root;
  }
  const std::span<const Hash> leftSiblings = range.subtreeRoots();
  std::size_t taken = 0;
  const auto recomputed = walkAuditPath(range.size(), size, leafHashes.back(), lastPath,
                                        [&](const Hash&) -> std::optional<Hash> {
                                          if (taken == leftSiblings.size()) return std::nullopt;
                                          ++taken;
                                          return leftSiblings[leftSiblings.size() - taken];
                                        });
  return recomputed && taken == leftSiblings.size() && *recomputed == root;
}

bool verifyRange(std::uint64_t begin, std::span<const Hash> leafHashes,
                 std::span<const Hash> firstPath, std::span<const Hash> lastPath,
                 std::uint64_t size, const Hash& root) {
  std::optional<CompactRange> before =
      begin == 0 ? std::optional(CompactRange()) : rangeBeforeLeaf(begin, size, firstPath);
  return before && verifyRange(*before, leafHashes, lastPath, size, root);
}

}  // namespace certlist
