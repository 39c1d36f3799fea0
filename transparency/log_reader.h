#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "basics/octet_window.h"
#include "basics/result.h"
#include "transparency/checkpoint.h"
#include "transparency/data_tile.h"
#include "transparency/entry_range.h"
#include "transparency/log_files.h"
#include "transparency/log_key.h"
#include "transparency/merkle.h"
#include "transparency/tile_path.h"

namespace certlist {

// A log's checkpoint, verified with its key, and the octets it was read from.
struct VerifiedCheckpoint {
  Checkpoint checkpoint;
  std::vector<std::uint8_t> note;
};

// Reads the checkpoint at the log's prefix ("checkpoint"), or the file checkpointFile when
// given (one fetched or saved before, to read the log as it was then), and verifies it with
// key. Fails with the fetch's or the file's failure ("open FILE: REASON"), or
// "PLACE: checkpoint: ..." naming the URL or file.
[[nodiscard]] Result<VerifiedCheckpoint> readVerifiedCheckpoint(
    LogFiles& files, const LogKey& key, const std::optional<std::string>& checkpointFile);

// The same over a log opened here, for a caller that reads nothing else of it.
[[nodiscard]] Result<VerifiedCheckpoint> readVerifiedCheckpoint(
    const std::string& logUrl, const LogKey& key, const std::optional<std::string>& checkpointFile);

// Proves that the log's tree as now signs it extends the tree saved signs (proveExtension), the
// hashes fetched from the log's level tiles: both of one origin, the saved tree a prefix of
// now's. Fetches nothing when the sizes are equal. Fails with "LOG: " and proveExtension's
// text, "LOG: the log does not extend the saved checkpoint: its origin is ORIGIN, the saved
// checkpoint's SAVED", or a tile fetch's own failure.
[[nodiscard]] Check checkLogExtends(LogFiles& files, const Checkpoint& now,
                                    const Checkpoint& saved);

// Verifies the right-edge tiles of the log's tree against checkpoint's root (TileVerifier::
// verifyEdge; for an empty tree, that its root is the empty tree's), where no entry is read:
// a checkpoint saved is one whose tree the log serves. Fails naming the tiles, or with a
// fetch's own failure.
[[nodiscard]] Check verifyLogEdge(LogFiles& files, const Checkpoint& checkpoint);

// An entry of a log as readLogEntries hands it on: views into the tile that held it.
struct LoggedCertificate {
  std::uint64_t index = 0;
  std::uint64_t timestamp = 0;  // milliseconds since the epoch
  bool precertificate = false;
  Bytes certificate;  // an x509_entry's certificate, a precert_entry's pre_certificate
};

// Where readLogEntries hands on the entries it read, in log order.
class LogEntrySink {
 public:
  virtual ~LogEntrySink() = default;
  [[nodiscard]] virtual Check take(const LoggedCertificate& entry) = 0;
};

// Binds a verified entry's certificate and hands the entry on to sink: one DER SEQUENCE, and a
// pre_certificate bound to the TBSCertificate the leaf holds (tbsCertificate) without the poison
// extension (RFC 6962 3.2). Fails with "NAME: entry INDEX: the certificate is not exactly one DER
// SEQUENCE" (or the pre_certificate), bindPrecertificate's text after "NAME: entry INDEX: ", or
// sink's failure.
[[nodiscard]] Check handOnBoundEntry(LogEntrySink& sink, const LoggedCertificate& entry,
                                     Bytes tbsCertificate, const std::string& name);

// The data tiles that hold a range of a tree: firstTile to lastTile, each as wide as the tree
// makes it (c2sp.org/tlog-tiles: the right-edge one partial).
struct DataTilePlan {
  std::uint64_t treeSize = 0;
  std::uint64_t firstTile = 0;
  std::uint64_t lastTile = 0;

  [[nodiscard]] unsigned widthOf(std::uint64_t tile) const { return tileWidth(treeSize, 0, tile); }
};

[[nodiscard]] DataTilePlan planDataTiles(EntryRange range, std::uint64_t treeSize);

// A data tile as fetched, and what messages name it by.
struct FetchedTile {
  LogFile file;
  std::string place;     // the partial tile's path, or the full one's
  bool standIn = false;  // a full tile in place of a partial one no longer served
};

// Fetches a plan's data tiles in order, some in flight ahead of the one being read.
class DataTileFetcher {
 public:
  DataTileFetcher(LogFiles& files, const DataTilePlan& plan)
      : files_(files), plan_(plan), requested_(plan.firstTile) {}

  // Tile tile of the plan, the next after the one fetched before; a partial tile no longer
  // served is read from the full one that stands in for it. Fails with the fetch's failure, or
  // the partial tile's "URL: HTTP 404" when neither is served.
  [[nodiscard]] Result<FetchedTile> fetch(std::uint64_t tile);

 private:
  LogFiles& files_;
  const DataTilePlan& plan_;
  std::uint64_t requested_;
};

// The width entries of data tile tile as fetched: read one after another (c2sp.org/static-ct-api),
// each's leaf_index its position, and their RFC 6962 leaf hashes into leafHashes (cleared first).
// The entries are views into fetched's octets. Fails naming the tile, and the entry at fault:
// "PLACE: an HTML page, not a data tile", "PLACE: N entries, not the W of its width",
// "PLACE: entry I: " and DataTileReader's text, "PLACE: entry I: leaf_index J is not its
// position", "PLACE: more than the W entries of its width".
[[nodiscard]] Result<std::vector<TileEntry>> cutOutEntries(const FetchedTile& fetched,
                                                           std::uint64_t tile, unsigned width,
                                                           std::vector<Hash>& leafHashes);

// Reads the entries of range (inside checkpoint's tree) from the log's data tiles and hands
// each on to sink in log order, the certificate's octets unchanged. Nothing reaches sink
// unverified: a data tile's entries first hash into the checkpoint's root through the level
// tiles (c2sp.org/tlog-tiles), their leaf_index extensions equal their positions, each listed
// certificate is one DER SEQUENCE with nothing after it, and a pre_certificate binds to the
// logged TBSCertificate. progress, when given, is told after each data tile how many entries of
// the range have been handed on. Holds a few tiles whatever the range. Fails naming the tile or
// the entry at fault; entries handed on before stay with sink.
[[nodiscard]] Check readLogEntries(LogFiles& files, const VerifiedCheckpoint& checkpoint,
                                   EntryRange range, LogEntrySink& sink,
                                   const std::function<void(std::uint64_t entriesRead)>& progress);

// The same, handing on each entry's certificate alone to sink.
[[nodiscard]] Check readLogEntries(LogFiles& files, const VerifiedCheckpoint& checkpoint,
                                   EntryRange range, OctetSink& sink,
                                   const std::function<void(std::uint64_t entriesRead)>& progress);

}  // namespace certlist
