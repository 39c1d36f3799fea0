#include "transparency/merkle.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace certlist {

namespace {

constexpr std::uint8_t kNodePrefix = 0x01;

// Subtrees not yet joined, one per set bit of the count seen so far, and one more while a
// new hash waits to be joined: 64 bits of a count, plus that one.
constexpr std::size_t kMostPendingSubtrees = 65;

}  // namespace

Hash nodeHash(const Hash& left, const Hash& right) {
  std::array<std::uint8_t, 1 + 2 * sizeof(Hash)> node{};
  node[0] = kNodePrefix;
  std::copy(left.begin(), left.end(), node.begin() + 1);
  std::copy(right.begin(), right.end(), node.begin() + 1 + sizeof(Hash));
  return sha256(node);
}

Hash emptyTreeHash() {
  return sha256(Bytes());
}

Hash perfectSubtreeHash(std::span<const Hash> hashes) {
  if (hashes.empty()) return emptyTreeHash();
  // A stack of the perfect subtrees of the hashes seen so far, largest first: after the i-th
  // hash, two subtrees of the same size are joined for each trailing one bit of i.
  std::array<Hash, kMostPendingSubtrees> pending;
  std::size_t depth = 0;
  for (std::size_t seen = 0; seen < hashes.size(); ++seen) {
    pending[depth++] = hashes[seen];
    for (std::size_t count = seen + 1; count % 2 == 0; count /= 2) {
      pending[depth - 2] = nodeHash(pending[depth - 2], pending[depth - 1]);
      --depth;
    }
  }
  // Left over when the count is not a power of two: RFC 6962 splits at the largest power of
  // two, so the subtrees join from the right.
  while (depth > 1) {
    pending[depth - 2] = nodeHash(pending[depth - 2], pending[depth - 1]);
    --depth;
  }
  return pending[0];
}

}  // namespace certlist
