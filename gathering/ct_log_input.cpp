#include "gathering/ct_log_input.h"

#include <chrono>
#include <cstdint>

#include "platform/http_url.h"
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

}  // namespace

Result<std::string> gatherLog(const GatherInput& input, bool progress,
                              std::chrono::milliseconds patience,
                              const std::function<void(const std::string& line)>& report,
                              CertificateSink& sink) {
  auto key = parseLogKey(*input.logKey);
  if (!key.ok()) return std::move(key.failure());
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

  std::optional<EntryRange> range = input.entries;
  if (range) {
    if (const Check inTree = checkRangeInTree(*range, tree.treeSize); !inTree.ok()) {
      return inTree.failure();
    }
  } else {
    range = wholeTree(tree.treeSize);
  }
  if (!range) return Failure(name + kNoCertificate);

  const std::uint64_t total = range->last - range->first + 1;
  EntriesProgress drawn(name, total);
  std::function<void(std::uint64_t)> onTile;
  if (progress) onTile = [&](std::uint64_t read) { drawn.draw(read); };
  const Check read = readLogEntries(files.value(), checkpoint.value(), *range, sink, onTile);
  if (!read.ok()) {
    if (progress) writeStandardError("\n");
    return read.failure();
  }
  return name + ": " + std::to_string(total) + (total == 1 ? " certificate" : " certificates") +
         " from entries " + entryRangeText(*range) + " of a tree of " + entriesText(tree.treeSize) +
         ", verified against its checkpoint";
}

}  // namespace certlist
