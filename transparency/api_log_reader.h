#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "basics/result.h"
#include "transparency/checkpoint.h"
#include "transparency/entry_range.h"
#include "transparency/log_files.h"
#include "transparency/log_key.h"
#include "transparency/log_reader.h"

namespace certlist {

// A log that answers RFC 6962's HTTP API (RFC 6962 4) under its URL: get-sth, get-entries,
// get-proof-by-hash and get-sth-consistency, each below "ct/v1/".

// A signed tree head, verified with the log's key, and the get-sth answer it was read from.
struct VerifiedTreeHead {
  Checkpoint tree;  // without an origin
  std::vector<std::uint8_t> answer;
};

// Reads the log's get-sth, or the file treeHeadFile when given (a get-sth answer saved before),
// and verifies it with key (verifyGetSth). Fails with the fetch's or the file's failure, or
// "PLACE: get-sth: ..." naming the URL or the file.
[[nodiscard]] Result<VerifiedTreeHead> readVerifiedTreeHead(
    LogFiles& files, const LogKey& key, const std::optional<std::string>& treeHeadFile);

// Proves that the log's tree head now extends the saved one: signed no earlier, no smaller,
// and, when larger, the saved root proven a prefix of now's by get-sth-consistency (RFC 9162
// 2.1.4.2). Fetches nothing when the sizes are equal, and then the roots must be. Fails with
// "LOG: the log does not extend the saved checkpoint: " and one of
//   "its tree head of TIME is older than the saved one of TIME" (milliseconds since the epoch)
//   "its tree of N entries is smaller than the saved tree of M entries"
//   "its tree of N entries has another root hash than the saved tree of the same size"
//   "the saved tree of M entries does not come back from the consistency proof of its tree of
//    N entries"
// or "URL: get-sth-consistency: ..." for an answer that is no proof, or the fetch's failure.
[[nodiscard]] Check checkTreeHeadExtends(LogFiles& files, const Checkpoint& now,
                                         const Checkpoint& saved);

// Reads the entries of range (inside tree) with get-entries and hands each on to sink in log
// order, the certificate's octets unchanged. Batches are asked for with several in flight; a
// log that answers fewer entries than asked is asked again from where it stopped, and asked for
// no more than that at a time after it. Nothing reaches sink unverified: the leaf hashes of a
// span of a few batches, with the compact range of the entries before it (from the audit path
// of the range's first entry, then from the spans verified before) and the audit path of its
// last entry, recompute the tree head's root. That path is asked for by index with
// get-entry-and-proof along with the span's last batch (its entry not read: the path is checked
// with the leaf hash of the entry get-entries gave), or, from a log that answers it with 404, by
// hash with get-proof-by-hash, whose leaf_index must be that entry's;
// an x509 entry's certificate is one DER SEQUENCE, and a pre_certificate binds to the logged
// TBSCertificate (handOnBoundEntry). progress, when given, is told after each span how
// many entries of the range have been handed on. Holds a few answers whatever the range. Fails
// naming the URL or entry at fault:
//   "URL: no entries, where entries A-B were asked for"
//   "URL: more than the N entries asked for"
//   "URL: entry I: leaf_input is not base64" (extra_data likewise), "URL: entry I: " and
//     listedCertificate's text, or readGetEntriesJson's text after "URL: "
//   "URL: leaf_index J is not entry I's"
//   "URL: get-proof-by-hash: ..." or "URL: get-entry-and-proof: ..." for an answer that is no
//     audit path
//   "LOG: entries A-B do not hash into the root of its signed tree of N entries"
// or with the fetch's failure; entries handed on before stay with sink.
[[nodiscard]] Check readApiLogEntries(
    LogFiles& files, const Checkpoint& tree, EntryRange range, LogEntrySink& sink,
    const std::function<void(std::uint64_t entriesRead)>& progress);

// The data tile that holds range's first entry (c2sp.org/static-ct-api's path, partial where the
// tree ends inside it), from a log that serves its entries as data tiles too; nullopt when the
// log answers it with 404, and its entries are read with get-entries. Fails with the fetch's
// failure.
[[nodiscard]] Result<std::optional<LogFile>> fetchFirstDataTile(LogFiles& files,
                                                                const Checkpoint& tree,
                                                                EntryRange range);

// readApiLogEntries with the entries read from the log's data tiles instead of get-entries, the
// first of them firstTile (fetchFirstDataTile): each tile's entries of the range are a span,
// their RFC 6962 leaf hashes (leafHashOf) verified into the tree head's root with the compact
// range of the entries before them (from the audit path of the range's first entry, then from
// the spans verified before) and the audit path of their last entry, then bound and handed on,
// as readApiLogEntries's are.
// progress is told after each tile. Fails with cutOutEntries's texts, readApiLogEntries's for
// the audit paths, "URL/tile/data/N: entries A-B do not hash into the root of its signed tree
// of N entries" naming the tile, or a fetch's failure; entries handed on before stay with sink.
[[nodiscard]] Check readApiLogTiles(LogFiles& files, const Checkpoint& tree, EntryRange range,
                                    LogFile firstTile, LogEntrySink& sink,
                                    const std::function<void(std::uint64_t entriesRead)>& progress);

}  // namespace certlist
