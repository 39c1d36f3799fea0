#include "transparency/log_reader.h"

#include <algorithm>
#include <utility>

#include "platform/input_file.h"
#include "transparency/data_tile.h"
#include "transparency/precert_binding.h"
#include "transparency/tile_path.h"
#include "transparency/tile_verification.h"

namespace certlist {

namespace {

constexpr const char* kCheckpointPath = "checkpoint";
constexpr unsigned kTileWidth = 256;
// Data tiles asked for ahead of the one being read: the client keeps some of them in flight,
// and no more than these wait, fetched, in memory.
constexpr std::uint64_t kDataTilesAhead = 16;

// Level tiles for the verifier, fetched at once. A partial tile no longer served, as a log may
// stop serving one once the full tile exists (c2sp.org/static-ct-api), gives way to the full
// tile, whose first hashes the verifier uses. A failure of the fetch is kept, so that it is
// reported as it is rather than as the verifier's.
class LevelTiles final : public LevelTileSource {
 public:
  explicit LevelTiles(LogFiles& files) : files_(files) {}

  Result<std::vector<std::uint8_t>> levelTile(unsigned level, std::uint64_t index,
                                              unsigned width) override {
    auto tile = fetchTile(tilePath(level, index, width), tilePath(level, index, kTileWidth),
                          width < kTileWidth);
    if (!tile.ok()) fetchFailure_ = tile.failure();
    return tile;
  }

  // Fetches path, or fullPath in its place when path is not there and partial.
  Result<std::vector<std::uint8_t>> fetchTile(const std::string& path, const std::string& fullPath,
                                              bool partial) {
    auto file = files_.fetch(path);
    if (!file.ok()) return std::move(file.failure());
    if (file.value().found) return std::move(file.value().octets);
    if (partial) {
      auto full = files_.fetch(fullPath);
      if (!full.ok()) return std::move(full.failure());
      if (full.value().found) return std::move(full.value().octets);
    }
    return Failure(file.value().missing);
  }

  // The failure to report for the verifier's: the fetch's own when one failed.
  Failure reported(const Failure& verifier, const std::string& logPrefix) {
    if (fetchFailure_) return *fetchFailure_;
    return Failure(logPrefix + ": " + verifier.text, verifier.raisedAt);
  }

 private:
  LogFiles& files_;
  std::optional<Failure> fetchFailure_;
};

// The log's prefix as messages name it: its URL or folder, without the "/" added to it.
std::string logName(const LogFiles& files) {
  std::string name = files.placeOf("");
  if (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.pop_back();
  return name;
}

}  // namespace

Result<VerifiedCheckpoint> readVerifiedCheckpoint(
    LogFiles& files, const LogKey& key, const std::optional<std::string>& checkpointFile) {
  VerifiedCheckpoint verified;
  std::string place;
  if (checkpointFile) {
    place = *checkpointFile;
    auto read = readWholeFile(checkpointFile->c_str());
    if (!read.ok()) return std::move(read.failure());
    const Bytes octets = read.value().bytes();
    verified.note.assign(octets.begin(), octets.end());
  } else {
    place = files.placeOf(kCheckpointPath);
    auto fetched = files.fetch(kCheckpointPath);
    if (!fetched.ok()) return std::move(fetched.failure());
    if (!fetched.value().found) return Failure(fetched.value().missing);
    verified.note = std::move(fetched.value().octets);
  }
  auto checkpoint = verifyCheckpoint(Bytes(verified.note), key);
  if (!checkpoint.ok()) {
    return Failure(place + ": " + checkpoint.failure().text, checkpoint.failure().raisedAt);
  }
  verified.checkpoint = std::move(checkpoint.value());
  return verified;
}

Result<VerifiedCheckpoint> readVerifiedCheckpoint(
    const std::string& logUrl, const LogKey& key,
    const std::optional<std::string>& checkpointFile) {
  auto files = LogFiles::open(logUrl, {});
  if (!files.ok()) return std::move(files.failure());
  return readVerifiedCheckpoint(files.value(), key, checkpointFile);
}

Check readLogEntries(LogFiles& files, const VerifiedCheckpoint& checkpoint, EntryRange range,
                     OctetSink& sink,
                     const std::function<void(std::uint64_t entriesRead)>& progress) {
  const std::uint64_t treeSize = checkpoint.checkpoint.treeSize;
  const std::string name = logName(files);
  LevelTiles levels(files);
  TileVerifier verifier(treeSize, checkpoint.checkpoint.rootHash, levels);
  if (const Check edge = verifier.verifyEdge(); !edge.ok()) {
    return levels.reported(edge.failure(), name);
  }

  const std::uint64_t firstTile = range.first / kTileWidth;
  const std::uint64_t lastTile = range.last / kTileWidth;
  std::uint64_t requested = firstTile;
  std::uint64_t handedOn = 0;
  std::vector<Sha256Digest> leafHashes;
  std::vector<TileEntry> listed;
  leafHashes.reserve(kTileWidth);
  listed.reserve(kTileWidth);
  for (std::uint64_t tile = firstTile; tile <= lastTile; ++tile) {
    for (; requested <= lastTile && requested - tile < kDataTilesAhead; ++requested) {
      files.request(dataTilePath(requested, tileWidth(treeSize, 0, requested)));
    }
    const unsigned width = tileWidth(treeSize, 0, tile);
    const std::string path = dataTilePath(tile, width);
    auto file = files.next();
    if (!file.ok()) return std::move(file.failure());
    // The right-edge tile is the last asked for: nothing waits behind its stand-in.
    const bool standIn = !file.value().found && width < kTileWidth;
    std::string place = files.placeOf(path);
    if (standIn) {
      auto full = files.fetch(dataTilePath(tile, kTileWidth));
      if (!full.ok()) return std::move(full.failure());
      if (!full.value().found) return Failure(file.value().missing);
      file = std::move(full);
      place = files.placeOf(dataTilePath(tile, kTileWidth));
    } else if (!file.value().found) {
      return Failure(file.value().missing);
    }

    if (const auto look = plainlyNotADataTile(file.value().octets, file.value().contentType)) {
      return Failure(place + ": " + std::string(*look) + ", not a data tile");
    }
    // tile/data/N: the entries of leaves N*256 on, back to back (c2sp.org/static-ct-api).
    DataTileReader reader{Bytes(file.value().octets)};
    leafHashes.clear();
    listed.clear();
    for (unsigned at = 0; at < width; ++at) {
      const std::uint64_t index = tile * kTileWidth + at;
      if (reader.atEnd()) {
        return Failure(place + ": " + std::to_string(at) + " entries, not the " +
                       std::to_string(width) + " of its width");
      }
      auto entry = reader.next();
      if (!entry.ok()) {
        return Failure(place + ": entry " + std::to_string(index) + ": " + entry.failure().text,
                       entry.failure().raisedAt);
      }
      if (entry.value().leafIndex != index) {
        return Failure(place + ": entry " + std::to_string(index) + ": leaf_index " +
                       std::to_string(entry.value().leafIndex) + " is not its position");
      }
      leafHashes.push_back(leafHashOf(entry.value().timestampedEntry));
      if (index >= range.first && index <= range.last) listed.push_back(entry.value());
    }
    // A full tile standing in for a partial one holds entries beyond the tree: unread.
    if (!standIn && !reader.atEnd()) {
      return Failure(place + ": more than the " + std::to_string(width) + " entries of its width");
    }
    if (const Check hashed = verifier.verifyDataTile(tile, leafHashes); !hashed.ok()) {
      return levels.reported(hashed.failure(), name);
    }

    std::uint64_t index = std::max(range.first, tile * kTileWidth);
    for (const TileEntry& entry : listed) {
      // The leaf holds the TBSCertificate without the poison extension (RFC 6962 3.2): the
      // pre_certificate listed must be the one it was made from.
      if (entry.precertificate) {
        if (const Check bound = bindPrecertificate(entry.certificate, entry.tbsCertificate);
            !bound.ok()) {
          return Failure(name + ": entry " + std::to_string(index) + ": " + bound.failure().text,
                         bound.failure().raisedAt);
        }
      }
      if (const Check appended = sink.append(entry.certificate); !appended.ok()) {
        return appended;
      }
      ++index;
    }
    handedOn += listed.size();
    if (progress) progress(handedOn);
  }
  return {};
}

}  // namespace certlist
