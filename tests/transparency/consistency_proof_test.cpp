/*
 * Checks verifyConsistency against roots and proofs built by the recursive reference tree. One
 * test walks all pairs of sizes up to 70, first with the right inputs and then with them spoiled
 * in turn; the other goes through a table of edge cases. Both pass the old size and root, then the
 * new size and root, then the proof.
 */
#include "transparency/consistency_proof.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "transparency/reference_tree.h"

namespace certlist {
namespace {

using testing::leafOf;
using testing::referenceProof;
using testing::referenceTreeHash;

// Takes the hash by value, so the caller's copy stays as it was; one changed bit already makes it
// another hash.
Hash flipped(Hash hash) {
  hash[0] ^= 0x01;
  return hash;
}

// Every pair of trees up to 70 leaves, the old one no larger: the recursive definition's proof
// proves it, and nothing once a node, a root or a size is changed.
TEST(VerifyConsistency, ProvesEveryPrefixByItsProofAndNothingElse) {
  for (std::uint64_t newSize = 1; newSize <= 70; ++newSize) {
    const Hash newRoot = referenceTreeHash(0, newSize);
    for (std::uint64_t oldSize = 1; oldSize <= newSize; ++oldSize) {
      SCOPED_TRACE(std::to_string(oldSize) + " to " + std::to_string(newSize));
      const Hash oldRoot = referenceTreeHash(0, oldSize);
      const std::vector<Hash> proof = referenceProof(oldSize, newSize);
      // Asserted, because the refusals below would tell nothing if the unspoiled proof were
      // refused too.
      ASSERT_TRUE(verifyConsistency(oldSize, oldRoot, newSize, newRoot, proof));
      EXPECT_FALSE(verifyConsistency(oldSize, flipped(oldRoot), newSize, newRoot, proof));
      EXPECT_FALSE(verifyConsistency(oldSize, oldRoot, newSize, flipped(newRoot), proof));
      for (std::size_t at = 0; at < proof.size(); ++at) {
        std::vector<Hash> tampered = proof;
        tampered[at] = flipped(tampered[at]);
        EXPECT_FALSE(verifyConsistency(oldSize, oldRoot, newSize, newRoot, tampered)) << at;
      }
      std::vector<Hash> longer = proof;
      longer.push_back(leafOf(0));
      EXPECT_FALSE(verifyConsistency(oldSize, oldRoot, newSize, newRoot, longer));
      // An empty proof has no shorter one: size() - 1 would wrap round to the largest size_t and
      // ask first() for nodes that are not there.
      if (!proof.empty()) {
        EXPECT_FALSE(verifyConsistency(oldSize, oldRoot, newSize, newRoot,
                                       std::span(proof).first(proof.size() - 1)));
      }
      // The proof of another pair of sizes.
      if (oldSize > 1) {
        // Old size 1 is left out because 0 is the empty tree, which verifies without a proof: from
        // 1 to 1 the proof is empty, and this call would succeed.
        EXPECT_FALSE(verifyConsistency(oldSize - 1, referenceTreeHash(0, oldSize - 1), newSize,
                                       newRoot, proof));
      }
      // The root is the true one for newSize + 1 leaves, so the proof alone is out of place.
      EXPECT_FALSE(verifyConsistency(oldSize, oldRoot, newSize + 1,
                                     referenceTreeHash(0, newSize + 1), proof));
    }
  }
}

// The edges: trees of one size, the empty tree, an old tree larger than the new one.
TEST(VerifyConsistency, TakesItsEdgesAsTheyAreDefined) {
  struct Case {
    const char* what;
    std::uint64_t oldSize;
    Hash oldRoot;
    std::uint64_t newSize;
    std::vector<Hash> proof;
    bool verifies;
  };
  const Hash root7 = referenceTreeHash(0, 7);
  const Hash empty = referenceTreeHash(0, 0);
  const std::vector<Case> cases = {
      {"one size, one root, no proof", 7, root7, 7, {}, true},
      {"one size, one root, a proof", 7, root7, 7, {root7}, false},
      {"one size, another root", 7, referenceTreeHash(0, 6), 7, {}, false},
      {"the empty tree, no proof", 0, empty, 7, {}, true},
      {"the empty tree, a proof", 0, empty, 7, {root7}, false},
      {"the empty tree with another root", 0, root7, 7, {}, false},
      {"an old tree larger than the new", 8, referenceTreeHash(0, 8), 7, referenceProof(7, 8),
       false},
      {"a smaller tree, no proof", 4, referenceTreeHash(0, 4), 7, {}, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    // root7 is the new root in each row, so a row varies only the old tree and the proof.
    EXPECT_EQ(verifyConsistency(row.oldSize, row.oldRoot, row.newSize, root7, row.proof),
              row.verifies);
  }
}

}  // namespace
}  // namespace certlist
