/*
 * Fetches the hash tiles a verifier asks for and keeps the last fetch failure beside the result.
 * The verifier wraps errors in its own words, so reported is called after it fails, to put the
 * fetch's failure first.
 */
#include "transparency/level_tiles.h"

#include <utility>

#include "transparency/tile_path.h"

namespace certlist {

Result<LogFile> fetchTileOrFull(LogFiles& files, const std::string& path,
                                const std::string& fullPath, bool partial) {
  auto file = files.fetch(path);
  // A failed fetch ends here; only a missing file leads on to the full tile.
  if (!file.ok() || file.value().found) return file;
  if (partial) {
    auto full = files.fetch(fullPath);
    if (!full.ok() || full.value().found) return full;
  }
  // Names the path first asked for, even when the full tile is missing too.
  return Failure(file.value().missing);
}

Result<std::vector<std::uint8_t>> LevelTiles::levelTile(unsigned level, std::uint64_t index,
                                                        unsigned width) {
  auto tile = fetchTileOrFull(files_, tilePath(level, index, width),
                              tilePath(level, index, kFullTileWidth), width < kFullTileWidth);
  if (!tile.ok()) {
    // Copied before the move below empties it, and not cleared by later successes.
    fetchFailure_ = tile.failure();
    return std::move(tile.failure());
  }
  return std::move(tile.value().octets);
}

Failure LevelTiles::reported(const Failure& verifier) const {
  if (fetchFailure_) return *fetchFailure_;
  return Failure(logName(files_) + ": " + verifier.text, verifier.raisedAt);
}

std::string logName(const LogFiles& files) {
  std::string name = files.placeOf("");
  // "logs/" becomes "logs", but a lone "/" stays, as it is the root folder.
  if (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.pop_back();
  return name;
}

}  // namespace certlist
