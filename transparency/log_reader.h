#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "basics/octet_window.h"
#include "basics/result.h"
#include "transparency/checkpoint.h"
#include "transparency/entry_range.h"
#include "transparency/log_files.h"
#include "transparency/log_key.h"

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

// Binds a verified entry's certificate, ready to be listed: one DER SEQUENCE, and a
// pre_certificate bound to the TBSCertificate the leaf holds without the poison extension (RFC
// 6962 3.2). Fails with "NAME: entry INDEX: the certificate is not exactly one DER SEQUENCE"
// (or the pre_certificate), or bindPrecertificate's text after "NAME: entry INDEX: ".
[[nodiscard]] Check bindLoggedCertificate(Bytes certificate, bool precertificate,
                                          Bytes tbsCertificate, std::uint64_t index,
                                          const std::string& name);

// Where readLogEntries hands on the entries it read, in log order.
class LogEntrySink {
 public:
  virtual ~LogEntrySink() = default;
  [[nodiscard]] virtual Check take(const LoggedCertificate& entry) = 0;
};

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
