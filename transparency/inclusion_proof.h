#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "transparency/compact_range.h"
#include "transparency/merkle.h"

namespace certlist {

// An audit path (RFC 6962 2.1.1) of the leaf at index in a tree of size leaves lists, from the
// leaf up, the sibling of each node on the way to the root. The siblings on its left are the
// roots of the perfect subtrees that make up [0, index), smallest first; those on its right
// cover (index, size).

// Whether path proves that leafHash is the leaf at index of the tree of size leaves whose root
// is root: the root recomputed from them as RFC 9162 2.1.3.2 does. False for an index not below
// size, and for a path longer or shorter than that leaf's.
[[nodiscard]] bool verifyInclusion(std::uint64_t index, std::uint64_t size, const Hash& leafHash,
                                   std::span<const Hash> path, const Hash& root);

// The compact range of the leaves [0, index) that path, an audit path of the leaf at index in a
// tree of size leaves, gives: its left siblings, taken largest first. Nothing when index is not
// below size or the path's length is not that leaf's. Unverified: it holds what the path says,
// and is proven only when a root recomputed from it matches.
[[nodiscard]] std::optional<CompactRange> rangeBeforeLeaf(std::uint64_t index, std::uint64_t size,
                                                          std::span<const Hash> path);

// The range check: whether the leaves [before.size(), before.size() + leafHashes.size()) of the
// tree of size leaves whose root is root are leafHashes, given the compact range of the leaves
// before them (before) and the audit path of their last leaf (lastPath). The root is recomputed
// from before, the range's own leaf hashes and the right siblings of lastPath, and compared: the
// path's left siblings are not taken, so that every leaf of the range counts. A range that ends
// the tree needs no path (lastPath is then not looked at). False for an empty range, a range
// past size, and a path of the wrong length.
[[nodiscard]] bool verifyRange(const CompactRange& before, std::span<const Hash> leafHashes,
                               std::span<const Hash> lastPath, std::uint64_t size,
                               const Hash& root);

// The range check from the audit paths of a range's first and last leaves: the compact range of
// [0, begin) from firstPath (rangeBeforeLeaf; none needed at 0), then verifyRange. Two proofs
// check a range of any length.
[[nodiscard]] bool verifyRange(std::uint64_t begin, std::span<const Hash> leafHashes,
                               std::span<const Hash> firstPath, std::span<const Hash> lastPath,
                               std::uint64_t size, const Hash& root);

}  // namespace certlist
