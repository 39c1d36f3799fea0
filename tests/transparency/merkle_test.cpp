/*
 * Holds emptyTreeHash, nodeHash and perfectSubtreeHash against two sources: hex roots written out
 * below, and a recursive tree hash defined here. Leaf data is hashed first, so the functions under
 * test see nothing but hashes. Larger counts and a subtree from the middle of a run go to the
 * recursion, since the fixed roots stop at eight leaves.
 */
#include "transparency/merkle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/der_builder.h"

namespace certlist::testing {
namespace {

std::string hexOf(const Hash& hash) {
  return toHex({hash.data(), hash.size()});
}

// The leading 0x00 keeps a leaf's hash input apart from an inner node's, which starts with 0x01.
// Empty data still hashes that one octet, so its leaf differs from the empty tree.
Hash leafHashOfData(const Octets& data) {
  Octets leaf = {0x00};
  leaf.insert(leaf.end(), data.begin(), data.end());
  return sha256(view(leaf));
}

// RFC 6962 2.1 as it is written, recursing: the test's reference for the iterative code.
Hash referenceTreeHash(std::span<const Hash> leaves) {
  if (leaves.empty()) return sha256(Bytes());
  if (leaves.size() == 1) return leaves[0];
  // Doubles while the result stays strictly below the count: 5 leaves split into 4 and 1, 4 leaves
  // into 2 and 2. If equality were let through, 4 would split into 4 and 0 and the left call would
  // never end.
  std::size_t split = 1;
  while (split * 2 < leaves.size()) split *= 2;
  Octets node = {0x01};
  const Hash left = referenceTreeHash(leaves.first(split));
  const Hash right = referenceTreeHash(leaves.subspan(split));
  node.insert(node.end(), left.begin(), left.end());
  node.insert(node.end(), right.begin(), right.end());
  return sha256(view(node));
}

std::vector<Hash> countingLeaves(std::size_t count) {
  std::vector<Hash> leaves;
  for (std::size_t index = 0; index < count; ++index) {
    // Two octets, high one first: index 256 gives 01 00 and does not repeat index 0, so up to
    // 65536 leaves stay distinct.
    leaves.push_back(
        leafHashOfData({static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)}));
  }
  return leaves;
}

TEST(Merkle, EmptyTreeIsTheHashOfNothing) {
  EXPECT_EQ(hexOf(emptyTreeHash()),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hexOf(perfectSubtreeHash({})),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// The published RFC 6962 vectors: the roots of the first n of eight leaves, powers of two and
// the counts between them.
TEST(Merkle, GivesThePublishedRoots) {
  const std::vector<Octets> data = {{},
                                    {0x00},
                                    {0x10},
                                    {0x20, 0x21},
                                    {0x30, 0x31},
                                    {0x40, 0x41, 0x42, 0x43},
                                    {0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57},
                                    {0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
                                     0x6a, 0x6b, 0x6c, 0x6d, 0x6e, 0x6f}};
  const std::vector<std::string> roots = {
      "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d",
      "fac54203e7cc696cf0dfcb42c92a1d9dbaf70ad9e621f4bd8d98662f00e3c125",
      "aeb6bcfe274b70a14fb067a5e5578264db0fa9b51af5e0ba159158f329e06e77",
      "d37ee418976dd95753c1c73862b9398fa2a2cf9b4ff0fdfe8b30cd95209614b7",
      "4e3bbb1f7b478dcfe71fb631631519a3bca12c9aefca1612bfce4c13a86264d4",
      "76e67dadbcdf1e10e1b74ddc608abd2f98dfb16fbce75277b5232a127f2087ef",
      "ddb89be403809e325750d3d263cd78929c2942b7942a34b77e122c9594a74c8c",
      "5dc9da79a70659a9ad559cb701ded9a2ab9d823aad2f4960cfe370eff4604328",
  };
  std::vector<Hash> leaves;
  for (const Octets& leaf : data) leaves.push_back(leafHashOfData(leaf));
  for (std::size_t count = 1; count <= leaves.size(); ++count) {
    SCOPED_TRACE(count);
    // roots[0] is for one leaf, so a count of 3 is held against roots[2], the node over the first
    // pair's node and the third leaf.
    EXPECT_EQ(hexOf(perfectSubtreeHash(std::span(leaves).first(count))), roots[count - 1]);
  }
  EXPECT_EQ(hexOf(nodeHash(leaves[0], leaves[1])), roots[1]);
  EXPECT_EQ(hexOf(nodeHash(nodeHash(leaves[0], leaves[1]), nodeHash(leaves[2], leaves[3]))),
            roots[3]);
}

// A full tile's 256 hashes and the counts around the powers of two, against the recursion.
TEST(Merkle, AgreesWithTheRecursiveDefinition) {
  const std::vector<Hash> leaves = countingLeaves(1025);
  // 1025 splits into 1024 and 1: the lone last leaf hash goes into the root node as it is, without
  // a hash of its own.
  const std::vector<std::size_t> counts = {1,   2,   3,   15,  16,  17,   127,
                                           128, 129, 255, 256, 257, 1024, 1025};
  for (const std::size_t count : counts) {
    SCOPED_TRACE(count);
    const auto hashes = std::span(leaves).first(count);
    EXPECT_EQ(hexOf(perfectSubtreeHash(hashes)), hexOf(referenceTreeHash(hashes)));
  }
}

// Where the hashes lie: a subtree in the middle of a tile, its hashes taken in their order.
TEST(Merkle, HashesTheSubtreeItIsGiven) {
  const std::vector<Hash> leaves = countingLeaves(256);
  // Leaves 64 to 95, so code that counted from the start of the tile would give another root.
  const auto middle = std::span(leaves).subspan(64, 32);
  EXPECT_EQ(hexOf(perfectSubtreeHash(middle)), hexOf(referenceTreeHash(middle)));
  std::vector<Hash> swapped(middle.begin(), middle.end());
  // Swapping two siblings changes their parent and so the root; without this check, a hash that
  // ignored order could pass unnoticed.
  std::swap(swapped[0], swapped[1]);
  EXPECT_NE(hexOf(perfectSubtreeHash(swapped)), hexOf(perfectSubtreeHash(middle)));
}

}  // namespace
}  // namespace certlist::testing
