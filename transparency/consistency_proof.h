#pragma once

#include <cstdint>
#include <span>

#include "transparency/merkle.h"

namespace certlist {

// Whether proof, a consistency proof (RFC 6962 2.1.2) from the tree of oldSize leaves to the tree
// of newSize leaves, proves that the first is a prefix of the second: both roots recomputed from
// it as RFC 9162 2.1.4.2 does and equal to oldRoot and newRoot. When oldSize is a power of two
// the old root is the proof's first node and not in it. Trees of one size need an empty proof
// and equal roots; the empty tree needs an empty proof (and is a prefix of every tree, its root
// the empty tree's). False for an old tree larger than the new one, and a proof of the wrong
// length.
[[nodiscard]] bool verifyConsistency(std::uint64_t oldSize, const Hash& oldRoot,
                                     std::uint64_t newSize, const Hash& newRoot,
                                     std::span<const Hash> proof);

}  // namespace certlist
