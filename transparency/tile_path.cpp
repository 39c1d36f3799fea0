/*
 * Builds the paths under which tiles are named and works out how wide a given tile is in a tree of
 * a given size. Both path functions share pathOf and differ only in the level part. A width from
 * tileWidth can go straight into them, though 0, meaning no such tile, gives the same path as a
 * full one.
 */
#include "transparency/tile_path.h"

#include <string_view>

namespace certlist {

namespace {

constexpr std::string_view kTilePrefix = "tile/";
constexpr std::string_view kDataLevel = "data";
constexpr std::string_view kPartialMark = ".p/";
constexpr std::string_view kGroupMark = "x";
constexpr std::size_t kGroupDigits = 3;

// The index in groups of three digits, the first padded with zeros, each group but the last
// a folder whose name begins with "x".
std::string indexPath(std::uint64_t index) {
  std::string digits = std::to_string(index);
  // The outer remainder keeps a length that is already a multiple of three unpadded: "5" gains two
  // zeros, "1234067" gains two, "123" gains none.
  digits.insert(0, (kGroupDigits - digits.size() % kGroupDigits) % kGroupDigits, '0');
  std::string path;
  for (std::size_t at = 0; at < digits.size(); at += kGroupDigits) {
    const bool last = at + kGroupDigits == digits.size();
    if (!last) path += kGroupMark;
    path.append(digits, at, kGroupDigits);
    if (!last) path += '/';
  }
  return path;
}

std::string pathOf(std::string_view level, std::uint64_t index, unsigned width) {
  std::string path(kTilePrefix);
  path += level;
  path += '/';
  path += indexPath(index);
  if (width != 0 && width < kFullTileWidth) {
    path += kPartialMark;
    path += std::to_string(width);
  }
  return path;
}

}  // namespace

std::string tilePath(unsigned level, std::uint64_t index, unsigned width) {
  return pathOf(std::to_string(level), index, width);
}

std::string dataTilePath(std::uint64_t index, unsigned width) {
  return pathOf(kDataLevel, index, width);
}

unsigned tileWidth(std::uint64_t treeSize, unsigned level, std::uint64_t index) {
  // Level 8 would shift a 64-bit value by 64, which is undefined, so it is cut off first.
  if (level >= kTileLevels) return 0;
  const std::uint64_t hashes = treeSize >> (kTileHeight * level);
  const std::uint64_t fullTiles = hashes / kFullTileWidth;
  if (index < fullTiles) return kFullTileWidth;
  // For 70000 leaves at level 0 there are 273 full tiles, so tile 273 has width 112 and tile 274
  // has 0. With 512 leaves tile 2 gets 0 here, as no hashes are left over.
  if (index == fullTiles) return static_cast<unsigned>(hashes % kFullTileWidth);
  return 0;
}

}  // namespace certlist
