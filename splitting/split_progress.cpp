/*
 * Shows how far a split has come while its octets pass through. ProgressSource forwards each read,
 * adds up what came and redraws a single line on standard error once kDrawEvery has gone by since
 * the last drawing. The end of the bundle draws it a last time, with a line feed; a failed read
 * draws nothing.
 */
#include "splitting/split_progress.h"

#include "platform/standard_streams.h"

namespace certlist {

namespace {

constexpr std::string_view kLineStart = "\rcertlist-split: ";
// Clears what a longer line drawn before left to the right.
constexpr std::string_view kClearToEnd = "\033[K";
constexpr auto kDrawEvery = std::chrono::seconds(1);

}  // namespace

std::string octetsText(std::uint64_t octets) {
  static constexpr const char* kUnits[] = {"octets", "KB", "MB", "GB", "TB", "PB"};
  if (octets < 1000) return std::to_string(octets) + " octets";
  std::size_t unit = 0;
  std::uint64_t scale = 1;
  // 1234567 octets reach scale 1000000 and show as "1.2 MB". The early return above ensures a
  // scale of at least 1000 here, so a tenth of it is never zero.
  while (unit + 1 < std::size(kUnits) && octets / scale >= 1000) {
    scale *= 1000;
    ++unit;
  }
  // Tenths, rounded down: "999.9 MB" never shows as "1000.0 MB".
  const std::uint64_t tenths = octets / (scale / 10);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + kUnits[unit];
}

std::string splitProgressText(std::uint64_t read, std::optional<std::uint64_t> total) {
  std::string text = "splitting: " + octetsText(read);
  if (total) {
    text += " of " + octetsText(*total);
    // Dividing by the larger of the two keeps a bundle that grew while being read from showing
    // more than 100%.
    if (*total > 0) text += " (" + std::to_string(read * 100 / std::max(read, *total)) + "%)";
  }
  return text;
}

Result<std::size_t> ProgressSource::read(std::span<std::uint8_t> into) {
  auto got = source_.read(into);
  if (!got.ok()) return got;
  read_ += got.value();
  if (got.value() == 0) {
    // A source may be asked again after its end; the closing line is drawn only once.
    if (!ended_) draw(true);
    ended_ = true;
  } else if (std::chrono::steady_clock::now() - drawn_ >= kDrawEvery) {
    draw(false);
  }
  return got;
}

void ProgressSource::draw(bool last) {
  drawn_ = std::chrono::steady_clock::now();
  std::string line(kLineStart);
  line += splitProgressText(read_, total_);
  if (last) line += ", done.";
  line += kClearToEnd;
  if (last) line += '\n';
  writeStandardError(line);
}

}  // namespace certlist
