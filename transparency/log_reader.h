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
// given (one fetched before, to read the log as it was then), and verifies it with key. Fails
// with the fetch's failure, or "PLACE: checkpoint: ..." naming the URL or file.
[[nodiscard]] Result<VerifiedCheckpoint> readVerifiedCheckpoint(
    LogFiles& files, const LogKey& key, const std::optional<std::string>& checkpointFile);

// The same over a log opened here, for a caller that reads nothing else of it.
[[nodiscard]] Result<VerifiedCheckpoint> readVerifiedCheckpoint(
    const std::string& logUrl, const LogKey& key, const std::optional<std::string>& checkpointFile);

// Reads the entries of range (inside checkpoint's tree) from the log's data tiles and hands
// each entry's certificate to sink in log order, octets unchanged: an x509_entry's certificate,
// a precert_entry's pre_certificate. Nothing reaches sink unverified: a data tile's entries
// first hash into the checkpoint's root through the level tiles (c2sp.org/tlog-tiles), their
// leaf_index extensions equal their positions, and a pre_certificate binds to the logged
// TBSCertificate. progress, when given, is told after each data tile how many entries of the
// range have been handed on. Holds a few tiles whatever the range. Fails naming the tile or the
// entry at fault; certificates handed on before stay with sink.
[[nodiscard]] Check readLogEntries(LogFiles& files, const VerifiedCheckpoint& checkpoint,
                                   EntryRange range, OctetSink& sink,
                                   const std::function<void(std::uint64_t entriesRead)>& progress);

}  // namespace certlist
