#pragma once

#include <cstdint>
#include <string>

namespace certlist {

// tlog-tiles: a tile is 2^8 hashes wide, level L's hashes are the tree's nodes at height 8L,
// and a tree of 2^64 - 1 leaves has no hash above level 7.
constexpr unsigned kTileHeight = 8;
constexpr unsigned kFullTileWidth = 256;
constexpr unsigned kTileLevels = 8;

// "tile/<level>/<index>" for a full tile (width 0 or 256), "tile/<level>/<index>.p/<width>" for
// a partial one (width 1 to 255); the index in groups of three digits, all but the last behind
// an "x": 1234067 is "x001/x234/067", 5 is "005".
[[nodiscard]] std::string tilePath(unsigned level, std::uint64_t index, unsigned width);

// "tile/data/<index>[.p/<width>]", the index and width as in tilePath.
[[nodiscard]] std::string dataTilePath(std::uint64_t index, unsigned width);

// The width of tile (level, index) in a tree of treeSize leaves: 256 for a full tile, the
// right-edge partial tile's 1 to 255, or 0 where the tile does not exist (past the edge, or a
// partial tile of no hashes). Level 0 is the data tiles'.
[[nodiscard]] unsigned tileWidth(std::uint64_t treeSize, unsigned level, std::uint64_t index);

}  // namespace certlist
