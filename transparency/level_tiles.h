#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "basics/result.h"
#include "transparency/log_files.h"
#include "transparency/tile_verification.h"

namespace certlist {

// A log's level tiles for a TileVerifier, each fetched at once. A partial tile no longer
// served, as a log may stop serving one once the full tile exists (c2sp.org/static-ct-api),
// gives way to the full tile, whose first hashes the verifier uses. A failure of the fetch is
// kept, so that it is reported as it is rather than as the verifier's.
class LevelTiles final : public LevelTileSource {
 public:
  // files must outlive the tiles.
  explicit LevelTiles(LogFiles& files) : files_(files) {}

  [[nodiscard]] Result<std::vector<std::uint8_t>> levelTile(unsigned level, std::uint64_t index,
                                                            unsigned width) override;

  // The failure to report for the verifier's: the fetch's own when one failed, otherwise the
  // verifier's text after "LOG: " (logName).
  [[nodiscard]] Failure reported(const Failure& verifier) const;

  // Whether a fetch failed since the tiles were made.
  [[nodiscard]] bool fetchFailed() const { return fetchFailure_.has_value(); }

 private:
  LogFiles& files_;
  std::optional<Failure> fetchFailure_;
};

// Fetches path, or fullPath in its place when path is not there and partial. Fails with the
// fetch's failure, or with the text that says path is not there.
[[nodiscard]] Result<LogFile> fetchTileOrFull(LogFiles& files, const std::string& path,
                                              const std::string& fullPath, bool partial);

// The log's prefix as messages name it: its URL or folder, without the "/" added to it.
[[nodiscard]] std::string logName(const LogFiles& files);

}  // namespace certlist
