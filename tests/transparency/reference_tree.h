#pragma once

// The Merkle tree of RFC 6962 2.1 as it is written, recursing, over made-up leaves: the tree
// hash, the audit path (2.1.1) and the consistency proof (2.1.2), for the proof checks to be
// held against a definition other than their own.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/sha256.h"
#include "transparency/merkle.h"

namespace certlist::testing {

// The made-up leaf hash of leaf index.
inline Hash leafOf(std::uint64_t index) {
  std::array<std::uint8_t, 8> octets{};
  for (std::size_t at = 8; at-- > 0; index >>= 8) octets[at] = static_cast<std::uint8_t>(index);
  return sha256(octets);
}

inline std::vector<Hash> leavesOf(std::uint64_t first, std::uint64_t count) {
  std::vector<Hash> leaves;
  for (std::uint64_t index = first; index < first + count; ++index) leaves.push_back(leafOf(index));
  return leaves;
}

inline Hash referenceNode(const Hash& left, const Hash& right) {
  std::array<std::uint8_t, 65> node{0x01};
  std::copy(left.begin(), left.end(), node.begin() + 1);
  std::copy(right.begin(), right.end(), node.begin() + 33);
  return sha256(node);
}

// MTH over the given leaf (or subtree) hashes, as RFC 6962 2.1 writes it.
inline Hash referenceTreeHash(std::span<const Hash> hashes) {
  if (hashes.empty()) return sha256(Bytes());
  if (hashes.size() == 1) return hashes[0];
  std::size_t split = 1;
  while (split * 2 < hashes.size()) split *= 2;
  return referenceNode(referenceTreeHash(hashes.first(split)),
                       referenceTreeHash(hashes.subspan(split)));
}

// The largest power of two smaller than count (count > 1).
inline std::uint64_t referenceSplit(std::uint64_t count) {
  std::uint64_t split = 1;
  while (split * 2 < count) split *= 2;
  return split;
}

// MTH(D[first:first + count]).
inline Hash referenceTreeHash(std::uint64_t first, std::uint64_t count) {
  if (count == 0) return sha256(Bytes());
  if (count == 1) return leafOf(first);
  const std::uint64_t split = referenceSplit(count);
  return referenceNode(referenceTreeHash(first, split),
                       referenceTreeHash(first + split, count - split));
}

// PATH(m, D[first:first + count]).
inline std::vector<Hash> referencePath(std::uint64_t m, std::uint64_t first, std::uint64_t count) {
  if (count <= 1) return {};
  const std::uint64_t split = referenceSplit(count);
  std::vector<Hash> path;
  if (m < split) {
    path = referencePath(m, first, split);
    path.push_back(referenceTreeHash(first + split, count - split));
  } else {
    path = referencePath(m - split, first + split, count - split);
    path.push_back(referenceTreeHash(first, split));
  }
  return path;
}

// SUBPROOF(m, D[first:first + count], whole).
inline std::vector<Hash> referenceSubproof(std::uint64_t m, std::uint64_t first,
                                           std::uint64_t count, bool whole) {
  if (m == count) {
    if (whole) return {};
    return {referenceTreeHash(first, count)};
  }
  const std::uint64_t split = referenceSplit(count);
  std::vector<Hash> proof;
  if (m <= split) {
    proof = referenceSubproof(m, first, split, whole);
    proof.push_back(referenceTreeHash(first + split, count - split));
  } else {
    proof = referenceSubproof(m - split, first + split, count - split, false);
    proof.push_back(referenceTreeHash(first, split));
  }
  return proof;
}

// PROOF(m, D[n]); empty for m = 0, which RFC 6962 leaves undefined.
inline std::vector<Hash> referenceProof(std::uint64_t m, std::uint64_t n) {
  if (m == 0) return {};
  return referenceSubproof(m, 0, n, true);
}

}  // namespace certlist::testing
