#include "transparency/consistency_proof.h"

#include <bit>

namespace certlist {

bool verifyConsistency(std::uint64_t oldSize, const Hash& oldRoot, std::uint64_t newSize,
                       const Hash& newRoot, std::span<const Hash> proof) {
  if (oldSize > newSize) return false;
  if (oldSize == newSize) return proof.empty() && oldRoot == newRoot;
  if (oldSize == 0) return proof.empty() && oldRoot == emptyTreeHash();
  if (proof.empty()) return false;

  // The old tree a perfect subtree of the new one: its root is the walk's first node.
  const bool oldIsPerfect = std::has_single_bit(oldSize);
  const Hash& first = oldIsPerfect ? oldRoot : proof.front();
  const std::span<const Hash> rest = oldIsPerfect ? proof : proof.subspan(1);

  std::uint64_t fn = oldSize - 1;
  std::uint64_t sn = newSize - 1;
  // Up past the right children: the first node is the highest subtree holding the old edge.
  while ((fn & 1) != 0) {
    fn >>= 1;
    sn >>= 1;
  }
  Hash oldHash = first;
  Hash newHash = first;
  for (const Hash& node : rest) {
    if (sn == 0) return false;
    if ((fn & 1) != 0 || fn == sn) {
      oldHash = nodeHash(node, oldHash);
      newHash = nodeHash(node, newHash);
      while ((fn & 1) == 0 && fn != 0) {
        fn >>= 1;
        sn >>= 1;
      }
    } else {
      newHash = nodeHash(newHash, node);
    }
    fn >>= 1;
    sn >>= 1;
  }
  return sn == 0 && oldHash == oldRoot && newHash == newRoot;
}

}  // namespace certlist
