#pragma once

#include <span>

#include "platform/sha256.h"

namespace certlist {

// A node of an RFC 6962 Merkle tree: a leaf hash, an interior node's hash, or a tree's root.
using Hash = Sha256Digest;

// RFC 6962 2.1: the hash of an interior node, SHA-256(0x01 || left || right).
[[nodiscard]] Hash nodeHash(const Hash& left, const Hash& right);

// RFC 6962 2.1: the root of the tree of no leaves, SHA-256 of no octets.
[[nodiscard]] Hash emptyTreeHash();

// The root of the perfect subtree whose nodes at one height are hashes, left to right: their
// count is a power of two (a full tile's 256, or 2^r of a partial tile's hashes), and the root
// is 2^r - 1 node hashes above them. Any other count gives the RFC 6962 Merkle tree hash of the
// hashes taken as leaf hashes (the empty tree's hash for none), which is the same thing where
// the count is a power of two.
[[nodiscard]] Hash perfectSubtreeHash(std::span<const Hash> hashes);

}  // namespace certlist
