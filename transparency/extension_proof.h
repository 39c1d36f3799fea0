#pragma once

#include <cstdint>

#include "basics/result.h"
#include "transparency/merkle.h"
#include "transparency/tile_verification.h"

namespace certlist {

// A tree as a checkpoint signs it: its size and root hash.
struct TreeHead {
  std::uint64_t size = 0;
  Hash root{};
};

// Proves that the tree verifier checks (newTree, the tree it was made for) is an append-only
// extension of the saved tree: the saved tree's leaves are its first saved.size leaves. The
// saved root is recomputed as a compact range of the perfect subtrees of [0, saved.size), each
// root taken from the new tree's level tiles (the tile of each level that holds the saved
// tree's edge there: full, or the new tree's partial edge tile), every tile verified into the
// new root first (TileVerifier::verifiedLevelTile), and must equal saved.root. A tree of the
// saved size needs the saved root and fetches nothing; so does an empty saved tree, whose root
// must be the empty tree's. Fetches at most a chain of level tiles per level. Fails with
// "the log does not extend the saved checkpoint: " and one of
//   "its tree of N entries is smaller than the saved tree of M entries"
//   "its tree of N entries has another root hash than the saved tree of the same size"
//   "the saved tree of 0 entries has a root hash other than the empty tree's"
//   "the saved tree of M entries does not come back from the hashes of its tree of N entries"
//   "the hashes of its tree of N entries do not verify: TILE FAILURE" (the verifier's text).
[[nodiscard]] Check proveExtension(TileVerifier& verifier, const TreeHead& newTree,
                                   const TreeHead& saved);

}  // namespace certlist
