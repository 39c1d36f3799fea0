/*
 * Collects appended octets in a 1 MiB buffer and passes them to one of two destinations: a stream
 * written in place, or a companion file that replaces the target on commit. open() chooses the
 * destination, append() fills the buffer, and commit() must come last for the output to count as
 * complete. Destruction without a commit discards the output. After commit() or discard() neither
 * destination is held, so nothing more may be appended or committed.
 */
#include "gathering/gather_output.h"

#include <array>
#include <cstring>
#include <random>
#include <utility>

#include "basics/hex.h"
#include "platform/output_file.h"

namespace certlist {

namespace {

constexpr const char* kStandardOutput = "-";
constexpr const char* kStandardOutputName = "standard output";
// Large enough that writes cost little more than copying the octets.
constexpr std::size_t kBufferSize = std::size_t{1} << 20;

// Eight hexadecimal digits, so that two gathers into one FILE never share a companion.
std::string randomTag() {
  std::random_device device;
  const std::uint32_t value = device();
  const std::array<std::uint8_t, 4> octets = {
      static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
      static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
  std::string tag;
  appendHex(tag, octets);
  return tag;
}

}  // namespace

Result<GatherOutput> GatherOutput::open(const std::string& file) {
  // Tested before any file lookup, so a file really named "-" has to be given as "./-".
  if (file == kStandardOutput) {
    return GatherOutput(SequentialOutput::standardOutput(kStandardOutputName));
  }
  auto found = findOutputFile(file);
  if (!found.ok()) return std::move(found.failure());
  const OutputFile& target = found.value();
  if (target.kind == OutputFile::Kind::kWrittenInto) {
    auto output = SequentialOutput::openExisting(target.path);
    if (!output.ok()) return std::move(output.failure());
    return GatherOutput(std::move(output.value()));
  }
  // Beside the file a symbolic link names, so that the rename replaces it and the link stays.
  auto replacing = ReplacingFile::create(
      target.path, target.path + "." + randomTag() + kPartialSuffix, Replacement::kDurable);
  if (!replacing.ok()) return std::move(replacing.failure());
  if (target.permissions) keepPermissions(replacing.value().companion(), *target.permissions);
  return GatherOutput(std::move(replacing.value()));
}

// The buffer starts uninitialized; only its first buffered_ octets are ever read.
GatherOutput::GatherOutput(SequentialOutput into)
    : into_(std::move(into)),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize)) {}

GatherOutput::GatherOutput(ReplacingFile replacing)
    : replacing_(std::move(replacing)),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize)) {}

// Moving a std::optional leaves the source engaged, so exchange empties it; otherwise the source's
// destructor would discard the output just handed over.
GatherOutput::GatherOutput(GatherOutput&& other) noexcept
    // The moved-from output owns nothing to discard.
    : into_(std::exchange(other.into_, std::nullopt)),
      replacing_(std::exchange(other.replacing_, std::nullopt)),
      buffer_(std::move(other.buffer_)),
      buffered_(other.buffered_) {}

GatherOutput::~GatherOutput() {
  discard();
}

Check GatherOutput::write(Bytes octets) {
  return into_ ? into_->write(octets) : replacing_->write(octets);
}

Check GatherOutput::flush() {
  const Check written = write(Bytes(buffer_.get(), buffered_));
  // Reset even when the write failed, so those octets are not written a second time.
  buffered_ = 0;
  return written;
}

Check GatherOutput::append(Bytes octets) {
  if (octets.empty()) return {};
  // buffered_ never exceeds kBufferSize, so the subtraction cannot wrap. With 1,048,000 octets
  // buffered, 576 are free: a piece of 1,000 flushes first, then is copied to the front.
  if (octets.size() > kBufferSize - buffered_) {
    if (Check flushed = flush(); !flushed.ok()) return flushed;
    // A piece as large as the buffer goes straight out.
    if (octets.size() >= kBufferSize) return write(octets);
  }
  std::memcpy(buffer_.get() + buffered_, octets.data(), octets.size());
  buffered_ += octets.size();
  return {};
}

Check GatherOutput::commit() {
  Check done = flush();
  if (done.ok()) done = into_ ? into_->close() : replacing_->commit();
  if (!done.ok()) {
    discard();
    return done;
  }
  // Emptied so that the destructor's discard() finds nothing to undo.
  into_.reset();
  replacing_.reset();
  return {};
}

// Buffered octets are dropped, not flushed. Repeated calls do nothing, since both destinations are
// reset.
void GatherOutput::discard() {
  if (into_) (void)into_->close();
  if (replacing_) replacing_->discard();
  into_.reset();
  replacing_.reset();
}

}  // namespace certlist
