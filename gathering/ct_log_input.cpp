/*
 * Gathers a log's certificates in a fixed order: parse the key, verify the tree now, prove that it
 * extends a saved tree if one is given, settle the range, then read it. Static logs and RFC 6962
 * logs take separate paths of the same shape, and share the range choice, the progress line, the
 * summary and the sink that numbers entries. The signed note or answer is handed back for the
 * caller to save, so nothing here writes a checkpoint file.
 */
#include "gathering/ct_log_input.h"

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/http_url.h"
#include "platform/standard_streams.h"
#include "transparency/api_log_reader.h"
#include "transparency/log_reader.h"

namespace certlist {

namespace {

constexpr const char* kNoCertificate = ": no certificate";
// Clears what a longer line drawn before left to the right.
constexpr std::string_view kClearToEnd = "\033[K";
constexpr auto kDrawEvery = std::chrono::seconds(1);

// The entries read of a range, drawn over the line before at most once a second, and a last
// time with a line end.
class EntriesProgress {
 public:
  // log is kept by reference, so the caller's string must outlive this object.
  EntriesProgress(const std::string& log, std::uint64_t total) : log_(log), total_(total) {}

  // total_ must not be zero, as the percentage divides by it: 50 read of 200 is 5000 / 200, shown
  // as 25%. The count that equals the total is drawn whatever the time, so the finished line isn't
  // lost to the once-a-second limit.
  void draw(std::uint64_t read) {
    const bool last = read == total_;
    const auto now = std::chrono::steady_clock::now();
    // drawn_ starts at the clock's zero point, so the first call draws at once unless the clock
    // itself reads less than a second.
    if (!last && now - drawn_ < kDrawEvery) return;
    drawn_ = now;
    std::string line = "\rcertlist-gather: " + log_ + ": " + std::to_string(read) + " of " +
                       std::to_string(total_) + " entries (" + std::to_string(read * 100 / total_) +
                       "%)";
    if (last) line += ", done.";
    // The clearing comes before the line end: after it, the line below would be cleared instead
    // and the remains of a longer line would stay.
    line += kClearToEnd;
    if (last) line += '\n';
    writeStandardError(line);
  }

 private:
  const std::string& log_;
  std::uint64_t total_;
  std::chrono::steady_clock::time_point drawn_{};
};

std::string entriesText(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

// Each entry's certificate to the output, and its line to the --ct-entries file.
class GatheredEntries final : public LogEntrySink {
 public:
  GatheredEntries(CertificateSink& sink, std::uint64_t firstNumber, CtEntriesFile* entries)
      : sink_(sink), number_(firstNumber), entries_(entries) {}

  // The certificate goes out before its line, and the number moves on only when both succeeded. It
  // moves on without a --ct-entries file too, so it stays the count of certificates handed on plus
  // firstNumber.
  Check take(const LoggedCertificate& entry) override {
    if (const Check appended = sink_.append(entry.certificate); !appended.ok()) return appended;
    if (entries_ != nullptr) {
      if (const Check added = entries_->add(number_, entry); !added.ok()) return added;
    }
    ++number_;
    return {};
  }

 private:
  CertificateSink& sink_;
  std::uint64_t number_;
  CtEntriesFile* entries_;
};

// The entries to read: --entries, those after the saved tree, or the whole tree; none for an
// empty range.
Result<std::optional<EntryRange>> rangeToRead(const GatherInput& input, std::uint64_t treeSize,
                                              std::optional<std::uint64_t> savedSize) {
  // An explicit range wins over a saved size; the command's parser refuses the two together, so no
  // choice is hidden here.
  if (input.entries) {
    if (const Check inTree = checkRangeInTree(*input.entries, treeSize); !inTree.ok()) {
      return inTree.failure();
    }
    return input.entries;
  }
  if (savedSize) {
    // A saved size is also the index of the first new entry, as indexes count from 0: saved 100 of
    // a tree of 150 gives 100 to 149, and saved 150 gives none. The saved size must not exceed
    // treeSize, or last would fall below first; callers run their extension check before this.
    if (*savedSize == treeSize) return std::optional<EntryRange>();
    return std::optional<EntryRange>(EntryRange{*savedSize, treeSize - 1});
  }
  return wholeTree(treeSize);
}

// The summary line of a range read and verified.
std::string readSummary(const std::string& name, EntryRange read, std::uint64_t treeSize,
                        const char* against, std::optional<std::uint64_t> savedSize) {
  // Both ends are included: entries 100 to 149 are 149 - 100 + 1 = 50 certificates.
  const std::uint64_t total = read.last - read.first + 1;
  std::string summary = name + ": " + std::to_string(total) +
                        (total == 1 ? " certificate" : " certificates") + " from entries " +
                        entryRangeText(read) + " of a tree of " + entriesText(treeSize) +
                        ", verified against its " + against;
  if (savedSize)
    summary += ", after the saved " + std::string(against) + "'s " + entriesText(*savedSize);
  return summary;
}

// gatherLog for a log that answers RFC 6962's HTTP API: its signed tree head in the place of a
// checkpoint, its data tiles where it serves them, else get-entries, with two audit paths per
// span.
Result<LogGathered> gatherApiLog(const GatherInput& input, const LogKey& key, bool progress,
                                 std::chrono::milliseconds patience,
                                 const std::function<void(const std::string& line)>& report,
                                 CertificateSink& sink, std::uint64_t firstNumber,
                                 CtEntriesFile* entries) {
  // name is for messages alone; the files are opened with input.name as it was given.
  const std::string name = printableUrl(input.name);
  auto files = LogFiles::open(input.name, report, patience);
  if (!files.ok()) return std::move(files.failure());
  auto head = readVerifiedTreeHead(files.value(), key, input.checkpointFile);
  if (!head.ok()) return std::move(head.failure());
  // tree refers into head, which must live until the return. Moving the answer out of head further
  // down leaves this member in place.
  const Checkpoint& tree = head.value().tree;
  if (report) {
    report(name + ": signed tree head verified, tree of " + entriesText(tree.treeSize));
  }

  std::optional<std::uint64_t> savedSize;
  if (input.sinceFile) {
    auto saved = readVerifiedTreeHead(files.value(), key, input.sinceFile);
    if (!saved.ok()) return std::move(saved.failure());
    const Checkpoint& savedTree = saved.value().tree;
    // The extension is checked before savedSize is set, so a range that starts at the saved size
    // rests on a proven tree.
    if (const Check extends = checkTreeHeadExtends(files.value(), tree, savedTree); !extends.ok()) {
      return extends.failure();
    }
    savedSize = savedTree.treeSize;
    if (report) {
      report(name + ": its tree of " + entriesText(tree.treeSize) +
             " extends the saved tree head's of " + entriesText(savedTree.treeSize));
    }
  }

  auto range = rangeToRead(input, tree.treeSize, savedSize);
  if (!range.ok()) return std::move(range.failure());
  LogGathered gathered;
  gathered.checkpointNote = std::move(head.value().answer);
  if (!range.value()) {
    // An empty range fails only for a plain gather. With a saved tree to follow, or a checkpoint
    // to save, it is a result with zero certificates, and the answer still goes back to be saved.
    if (!input.sinceFile && !input.saveCheckpointFile) return Failure(name + kNoCertificate);
    gathered.summary = name + ": no new entries, a tree of " + entriesText(tree.treeSize) +
                       (savedSize ? " as the saved tree head's" : "");
    return gathered;
  }

  const EntryRange read = *range.value();
  EntriesProgress drawn(name, read.last - read.first + 1);
  std::function<void(std::uint64_t)> onAnswer;
  // Without progress onAnswer stays an empty function. With it, the lambda holds drawn by
  // reference, so both have to live through the read.
  if (progress) onAnswer = [&](std::uint64_t done) { drawn.draw(done); };
  GatheredEntries handedOn(sink, firstNumber, entries);
  // A log that serves its entries as data tiles too is read from them, verified the same way.
  auto firstTile = fetchFirstDataTile(files.value(), tree, read);
  // There are three outcomes: a failure ends the gather, a tile chooses the tile reader, and no
  // tile means get-entries. Only the absence of a tile leads to the second way of reading; an
  // error doesn't.
  if (!firstTile.ok()) return std::move(firstTile.failure());
  if (report) {
    report(name + (firstTile.value() ? ": reading entries from its data tiles"
                                     : ": reading entries through get-entries"));
  }
  // The tile already fetched is moved into the reader, so firstTile is of no use after this call.
  const Check readEntries = firstTile.value()
                                ? readApiLogTiles(files.value(), tree, read,
                                                  std::move(*firstTile.value()), handedOn, onAnswer)
                                : readApiLogEntries(files.value(), tree, read, handedOn, onAnswer);
  if (!readEntries.ok()) {
    // The progress line is drawn without a line end until the last count, so a failure ends it
    // here and the message that follows starts on a line of its own.
    if (progress) writeStandardError("\n");
    return readEntries.failure();
  }
  gathered.certificates = read.last - read.first + 1;
  gathered.summary = readSummary(name, read, tree.treeSize, "signed tree head", savedSize);
  return gathered;
}

}  // namespace

Result<LogGathered> gatherLog(const GatherInput& input, bool progress,
                              std::chrono::milliseconds patience,
                              const std::function<void(const std::string& line)>& report,
                              CertificateSink& sink, std::uint64_t firstNumber,
                              CtEntriesFile* entries) {
  // logKey must be set. The command's parser demands it for a log, or the log list fills it in
  // before any gathering.
  auto key = parseLogKey(*input.logKey);
  if (!key.ok()) return std::move(key.failure());
  // Only an explicit rfc6962 goes the other way; an api left unset is read as a static log.
  if (input.api == GatherInput::Api::kRfc6962) {
    return gatherApiLog(input, key.value(), progress, patience, report, sink, firstNumber, entries);
  }
  // The log as every message and line names it: without a user name and password.
  const std::string name = printableUrl(input.name);
  auto files = LogFiles::open(input.name, report, patience);
  if (!files.ok()) return std::move(files.failure());
  auto checkpoint = readVerifiedCheckpoint(files.value(), key.value(), input.checkpointFile);
  if (!checkpoint.ok()) return std::move(checkpoint.failure());
  const Checkpoint& tree = checkpoint.value().checkpoint;
  if (report) {
    report(name + ": checkpoint of " + tree.origin + " verified, tree of " +
           entriesText(tree.treeSize));
  }

  // The saved checkpoint, verified with the same key, and the tree now proven to extend it
  // before any entry is read.
  std::optional<std::uint64_t> savedSize;
  if (input.sinceFile) {
    auto saved = readVerifiedCheckpoint(files.value(), key.value(), input.sinceFile);
    if (!saved.ok()) return std::move(saved.failure());
    const Checkpoint& savedTree = saved.value().checkpoint;
    if (const Check extends = checkLogExtends(files.value(), tree, savedTree); !extends.ok()) {
      return extends.failure();
    }
    savedSize = savedTree.treeSize;
    if (report) {
      report(name + ": its tree of " + entriesText(tree.treeSize) +
             " extends the saved checkpoint's of " + entriesText(savedTree.treeSize));
    }
  }

  auto range = rangeToRead(input, tree.treeSize, savedSize);
  if (!range.ok()) return std::move(range.failure());
  LogGathered gathered;
  // The note leaves checkpoint here, while tree still refers to the checkpoint member beside it
  // and stays usable.
  gathered.checkpointNote = std::move(checkpoint.value().note);
  if (!range.value()) {
    // Following a log: nothing new since the saved checkpoint is the usual answer.
    if (!input.sinceFile && !input.saveCheckpointFile) return Failure(name + kNoCertificate);
    // No entry would be read to tie the log's tiles to the signed tree, so the edge is verified by
    // itself, and its failure fails the gather even though there was nothing to fetch.
    if (const Check edge = verifyLogEdge(files.value(), tree); !edge.ok()) return edge.failure();
    gathered.summary = name + ": no new entries, a tree of " + entriesText(tree.treeSize) +
                       (savedSize ? " as the saved checkpoint's" : "");
    return gathered;
  }

  const EntryRange read = *range.value();
  const std::uint64_t total = read.last - read.first + 1;
  EntriesProgress drawn(name, total);
  std::function<void(std::uint64_t)> onTile;
  if (progress) onTile = [&](std::uint64_t done) { drawn.draw(done); };
  GatheredEntries handedOn(sink, firstNumber, entries);
  // The note has already gone to gathered, so the reader is given the tree with an empty note.
  VerifiedCheckpoint against{tree, {}};
  const Check readEntries = readLogEntries(files.value(), against, read, handedOn, onTile);
  if (!readEntries.ok()) {
    if (progress) writeStandardError("\n");
    return readEntries.failure();
  }
  // Set only once the whole range was read without failure; the caller adds it to the number at
  // which the next input starts.
  gathered.certificates = total;
  gathered.summary = readSummary(name, read, tree.treeSize, "checkpoint", savedSize);
  return gathered;
}

}  // namespace certlist
