/*
 * Reads certificates out of a log's tiles and passes them to a sink, each one only after it has
 * been tied to a checkpoint verified with the log's key. readVerifiedCheckpoint comes first,
 * because its tree size and root are what the later steps measure the log against. readLogEntries
 * then drives the rest: it proves the tree's right edge, and for each tile fetches, cuts out
 * entries, checks their leaf hashes against the root and hands on those in range. Control stops at
 * the first failure, which goes back to the caller as a Check or Result. checkLogExtends and
 * verifyLogEdge run the same kind of tile verifier without reading entries.
 */
#include "transparency/log_reader.h"

#include <algorithm>
#include <utility>

#include "der/der_reader.h"
#include "der/element_header.h"
#include "platform/input_file.h"
#include "transparency/data_tile.h"
#include "transparency/extension_proof.h"
#include "transparency/level_tiles.h"
#include "transparency/precert_binding.h"
#include "transparency/tile_path.h"
#include "transparency/tile_verification.h"

namespace certlist {

namespace {

// Data tiles asked for ahead of the one being read: the client keeps some of them in flight,
// and no more than these wait, fetched, in memory.
constexpr std::uint64_t kDataTilesAhead = 16;

constexpr const char* kCheckpointPath = "checkpoint";
// Starts with a space because it is appended directly to one of the two names below.
constexpr const char* kNotOneSequence = " is not exactly one DER SEQUENCE";
constexpr const char* kCertificate = "the certificate";
constexpr const char* kPreCertificate = "the pre_certificate";
constexpr const char* kOtherOrigin = "the log does not extend the saved checkpoint: its origin is ";
constexpr const char* kSavedOrigin = ", the saved checkpoint's ";

// Hands certificates alone on to an octet sink.
class CertificatesOnly final : public LogEntrySink {
 public:
  explicit CertificatesOnly(OctetSink& sink) : sink_(sink) {}
  // The octets are a view into the current tile, which readLogEntries drops before it fetches the
  // next.
  Check take(const LoggedCertificate& entry) override { return sink_.append(entry.certificate); }

 private:
  OctetSink& sink_;
};

// --- Bind: what is listed is what was logged ---------------------------------------------------

// Whether octets are one DER SEQUENCE, whole: cert.der is read as elements back to back, so a
// certificate with more after it would shift every listing line after it.
bool isOneSequence(Bytes octets) {
  ElementHeader header;
  // Equality refuses both a cut-off element and trailing octets: 30 03 02 01 05 has a 2-octet
  // header and 3 of content, so exactly 5 octets pass. Only the outer header is read here, not
  // what the SEQUENCE holds.
  return readElementHeader(octets, header) == HeaderRead::kComplete &&
         header.identifier == identifier::kSequence && header.elementSize() == octets.size();
}

}  // namespace

DataTilePlan planDataTiles(EntryRange range, std::uint64_t treeSize) {
  // Both ends of range are inclusive entry indexes. With tiles of 256, entries 250 to 600 need
  // tiles 0 to 2.
  return {treeSize, range.first / kFullTileWidth, range.last / kFullTileWidth};
}

Result<FetchedTile> DataTileFetcher::fetch(std::uint64_t tile) {
  // The first call asks for up to 16 tiles, its own included, and each later call tops the window
  // up by one until lastTile. Tiles must be fetched in turn from firstTile, since the next answer
  // is taken to be this tile's.
  for (; requested_ <= plan_.lastTile && requested_ - tile < kDataTilesAhead; ++requested_) {
    files_.request(dataTilePath(requested_, plan_.widthOf(requested_)));
  }
  const unsigned width = plan_.widthOf(tile);
  auto file = files_.next();
  if (!file.ok()) return std::move(file.failure());
  // The place is built from the same path and width as the request, so messages name the file that
  // was asked for.
  FetchedTile fetched{std::move(file.value()), files_.placeOf(dataTilePath(tile, width))};
  if (fetched.file.found) return fetched;
  // The right-edge tile is the last asked for: nothing waits behind its stand-in.
  if (width == kFullTileWidth) return Failure(fetched.file.missing);
  const std::string fullPath = dataTilePath(tile, kFullTileWidth);
  auto full = files_.fetch(fullPath);
  if (!full.ok()) return std::move(full.failure());
  if (!full.value().found) return Failure(fetched.file.missing);
  return FetchedTile{std::move(full.value()), files_.placeOf(fullPath), true};
}

Result<std::vector<TileEntry>> cutOutEntries(const FetchedTile& fetched, std::uint64_t tile,
                                             unsigned width, std::vector<Hash>& leafHashes) {
  const std::string& place = fetched.place;
  // Checked before any parsing, so that a web page served in place of a tile is named as such and
  // not reported as a malformed entry.
  if (const auto look = plainlyNotADataTile(fetched.file.octets, fetched.file.contentType)) {
    return Failure(place + ": " + std::string(*look) + ", not a data tile");
  }
  DataTileReader reader{Bytes(fetched.file.octets)};
  std::vector<TileEntry> entries;
  entries.reserve(width);
  leafHashes.clear();
  for (unsigned at = 0; at < width; ++at) {
    const std::uint64_t index = tile * kFullTileWidth + at;
    // Asked before each read, so a tile that ends early is reported by its entry count and not as
    // a broken entry.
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
    // Hashes go in tile order, one per entry, as verifyDataTile is given them without indexes.
    leafHashes.push_back(leafHashOf(entry.value().timestampedEntry));
    entries.push_back(entry.value());
  }
  // A full tile standing in for a partial one holds entries beyond the tree: unread.
  if (!fetched.standIn && !reader.atEnd()) {
    return Failure(place + ": more than the " + std::to_string(width) + " entries of its width");
  }
  return entries;
}

Check handOnBoundEntry(LogEntrySink& sink, const LoggedCertificate& entry, Bytes tbsCertificate,
                       const std::string& name) {
  // Built only on failure: this runs once an entry.
  const auto place = [&] { return name + ": entry " + std::to_string(entry.index) + ": "; };
  // Comes before the binding and the sink, so a failing entry is never handed on. For an ordinary
  // certificate this is the only check here, and tbsCertificate goes unused.
  if (!isOneSequence(entry.certificate)) {
    return Failure(place() + (entry.precertificate ? kPreCertificate : kCertificate) +
                   kNotOneSequence);
  }
  if (entry.precertificate) {
    if (const Check bound = bindPrecertificate(entry.certificate, tbsCertificate); !bound.ok()) {
      return Failure(place() + bound.failure().text, bound.failure().raisedAt);
    }
  }
  return sink.take(entry);
}

Result<VerifiedCheckpoint> readVerifiedCheckpoint(
    LogFiles& files, const LogKey& key, const std::optional<std::string>& checkpointFile) {
  VerifiedCheckpoint verified;
  std::string place;
  if (checkpointFile) {
    place = *checkpointFile;
    auto read = readWholeFile(checkpointFile->c_str());
    if (!read.ok()) return std::move(read.failure());
    const Bytes octets = read.value().bytes();
    // Copied because the file's contents last only for this block, while the note is returned to
    // the caller.
    verified.note.assign(octets.begin(), octets.end());
  } else {
    place = files.placeOf(kCheckpointPath);
    auto fetched = files.fetch(kCheckpointPath);
    if (!fetched.ok()) return std::move(fetched.failure());
    if (!fetched.value().found) return Failure(fetched.value().missing);
    verified.note = std::move(fetched.value().octets);
  }
  // Verifies the very octets kept in note, so whoever saves the note saves what the key signed.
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
  // The log is opened even when checkpointFile is given, so a failure to open ends the call before
  // the file is read.
  if (!files.ok()) return std::move(files.failure());
  return readVerifiedCheckpoint(files.value(), key, checkpointFile);
}

Check checkLogExtends(LogFiles& files, const Checkpoint& now, const Checkpoint& saved) {
  // Compared before any tile is fetched, since tree sizes and roots of different origins say
  // nothing about each other.
  if (now.origin != saved.origin) {
    return Failure(logName(files) + ": " + kOtherOrigin + now.origin + kSavedOrigin + saved.origin);
  }
  LevelTiles levels(files);
  TileVerifier verifier(now.treeSize, now.rootHash, levels);
  const Check proved =
      proveExtension(verifier, {now.treeSize, now.rootHash}, {saved.treeSize, saved.rootHash});
  if (!proved.ok()) return levels.reported(proved.failure());
  return {};
}

Check verifyLogEdge(LogFiles& files, const Checkpoint& checkpoint) {
  LevelTiles levels(files);
  TileVerifier verifier(checkpoint.treeSize, checkpoint.rootHash, levels);
  if (const Check edge = verifier.verifyEdge(); !edge.ok()) return levels.reported(edge.failure());
  return {};
}

Check readLogEntries(LogFiles& files, const VerifiedCheckpoint& checkpoint, EntryRange range,
                     LogEntrySink& sink,
                     const std::function<void(std::uint64_t entriesRead)>& progress) {
  LevelTiles levels(files);
  TileVerifier verifier(checkpoint.checkpoint.treeSize, checkpoint.checkpoint.rootHash, levels);
  // The right edge first: no step works in proportion to the signed size before it holds.
  if (const Check edge = verifier.verifyEdge(); !edge.ok()) return levels.reported(edge.failure());

  const std::string name = logName(files);
  const DataTilePlan plan = planDataTiles(range, checkpoint.checkpoint.treeSize);
  // The fetcher keeps references to files and plan, so both must outlive it.
  DataTileFetcher fetcher(files, plan);
  std::vector<Hash> leafHashes;
  leafHashes.reserve(kFullTileWidth);
  std::uint64_t handedOn = 0;
  for (std::uint64_t tile = plan.firstTile; tile <= plan.lastTile; ++tile) {
    auto fetched = fetcher.fetch(tile);
    if (!fetched.ok()) return std::move(fetched.failure());
    auto entries = cutOutEntries(fetched.value(), tile, plan.widthOf(tile), leafHashes);
    if (!entries.ok()) return std::move(entries.failure());
    // Covers every entry of the tile within the tree, even when range wants only a few, because
    // the hash is over the tile as a whole. It must pass before the loop below hands anything on.
    if (const Check hashed = verifier.verifyDataTile(tile, leafHashes); !hashed.ok()) {
      return levels.reported(hashed.failure());
    }
    // Hand on the range's part of the tile, each entry bound first.
    const std::uint64_t tileStart = tile * kFullTileWidth;
    // Taking the larger value before subtracting keeps the unsigned result from wrapping. For
    // entries 250 to 600 of a tree of 1000, tile 0 gives 250 to 256 (end excluded), tile 1 gives 0
    // to 256 and tile 2 gives 0 to 89: 6 + 256 + 89 = 351 entries.
    const std::uint64_t first = std::max(range.first, tileStart) - tileStart;
    const std::uint64_t end =
        std::min(range.last + 1 - tileStart, std::uint64_t{entries.value().size()});
    for (std::uint64_t at = first; at < end; ++at) {
      const TileEntry& entry = entries.value()[static_cast<std::size_t>(at)];
      const std::uint64_t index = tileStart + at;
      const LoggedCertificate logged{index, entry.timestamp, entry.precertificate,
                                     entry.certificate};
      if (Check taken = handOnBoundEntry(sink, logged, entry.tbsCertificate, name); !taken.ok()) {
        return taken;
      }
    }
    // Counts entries of the range, not tile widths, so the last report equals the size of the
    // range.
    handedOn += end - first;
    if (progress) progress(handedOn);
  }
  return {};
}

Check readLogEntries(LogFiles& files, const VerifiedCheckpoint& checkpoint, EntryRange range,
                     OctetSink& sink,
                     const std::function<void(std::uint64_t entriesRead)>& progress) {
  CertificatesOnly certificates(sink);
  return readLogEntries(files, checkpoint, range, certificates, progress);
}

}  // namespace certlist
