#include "gathering/ct_log_input.h"

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/standard_streams.h"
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
  EntriesProgress(const std::string& log, std::uint64_t total) : log_(log), total_(total) {}

  void draw(std::uint64_t read) {
    const bool last = read == total_;
    const auto now = std::chrono::steady_clock::now();
    if (!last && now - drawn_ < kDrawEvery) return;
    drawn_ = now;
    std::string line = "\rcertlist-gather: " + log_ + ": " + std::to_string(read) + " of " +
                       std::to_string(total_) + " entries (" + std::to_string(read * 100 / total_) +
                       "%)";
    if (last) line += ", done.";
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
  if (input.entries) {
    if (const Check inTree = checkRangeInTree(*input.entries, treeSize); !inTree.ok()) {
      return inTree.failure();
    }
    return input.entries;
  }
  if (savedSize) {
    if (*savedSize == treeSize) return std::optional<EntryRange>();
    return std::optional<EntryRange>(EntryRange{*savedSize, treeSize - 1});
  }
  return wholeTree(treeSize);
}

}  // namespace

Result<LogGathered> gatherLog(const GatherInput& input, bool progress,
                              const std::function<void(const std::string& line)>& report,
                              CertificateSink& sink, std::uint64_t firstNumber,
                              CtEntriesFile* entries) {
  auto key = parseLogKey(*input.logKey);
  if (!key.ok()) return std::move(key.failure());
  auto files = LogFiles::open(input.name, report);
  if (!files.ok()) return std::move(files.failure());
  auto checkpoint = readVerifiedCheckpoint(files.value(), key.value(), input.checkpointFile);
  if (!checkpoint.ok()) return std::move(checkpoint.failure());
  const Checkpoint& tree = checkpoint.value().checkpoint;
  if (report) {
    report(input.name + ": checkpoint of " + tree.origin + " verified, tree of " +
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
      report(input.name + ": its tree of " + entriesText(tree.treeSize) +
             " extends the saved checkpoint's of " + entriesText(savedTree.treeSize));
    }
  }

  auto range = rangeToRead(input, tree.treeSize, savedSize);
  if (!range.ok()) return std::move(range.failure());
  LogGathered gathered;
  gathered.checkpointNote = std::move(checkpoint.value().note);
  if (!range.value()) {
    // Following a log: nothing new since the saved checkpoint is the usual answer.
    if (!input.sinceFile && !input.saveCheckpointFile) return Failure(input.name + kNoCertificate);
    if (const Check edge = verifyLogEdge(files.value(), tree); !edge.ok()) return edge.failure();
    gathered.summary = input.name + ": no new entries, a tree of " + entriesText(tree.treeSize) +
                       (savedSize ? " as the saved checkpoint's" : "");
    return gathered;
  }

  const EntryRange read = *range.value();
  const std::uint64_t total = read.last - read.first + 1;
  EntriesProgress drawn(input.name, total);
  std::function<void(std::uint64_t)> onTile;
  if (progress) onTile = [&](std::uint64_t done) { drawn.draw(done); };
  GatheredEntries handedOn(sink, firstNumber, entries);
  VerifiedCheckpoint against{tree, {}};
  const Check readEntries = readLogEntries(files.value(), against, read, handedOn, onTile);
  if (!readEntries.ok()) {
    if (progress) writeStandardError("\n");
    return readEntries.failure();
  }
  gathered.certificates = total;
  gathered.summary = input.name + ": " + std::to_string(total) +
                     (total == 1 ? " certificate" : " certificates") + " from entries " +
                     entryRangeText(read) + " of a tree of " + entriesText(tree.treeSize) +
                     ", verified against its checkpoint";
  if (savedSize) gathered.summary += ", after the saved checkpoint's " + entriesText(*savedSize);
  return gathered;
}

}  // namespace certlist
