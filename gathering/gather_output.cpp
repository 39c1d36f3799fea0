#include "gathering/gather_output.h"

#include <cstring>
#include <random>

#include "platform/folders.h"
#include "platform/interrupt_cleanup.h"
#include "platform/output_file.h"

namespace certlist {

namespace {

constexpr const char* kStandardOutput = "-";
constexpr const char* kStandardOutputName = "standard output";
constexpr const char* kPartialSuffix = ".partial";
// Large enough that writes cost little more than copying the octets.
constexpr std::size_t kBufferSize = std::size_t{1} << 20;

// Eight hexadecimal digits, so that two gathers into one FILE never share a companion.
std::string randomTag() {
  std::random_device device;
  const std::uint32_t value = device();
  constexpr char kDigits[] = "0123456789abcdef";
  std::string tag(8, '0');
  for (std::size_t i = 0; i < tag.size(); ++i) tag[i] = kDigits[(value >> (28 - 4 * i)) & 0xF];
  return tag;
}

// The folder that holds path.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

}  // namespace

Result<GatherOutput> GatherOutput::open(const std::string& file) {
  if (file == kStandardOutput) {
    return GatherOutput(SequentialOutput::standardOutput(kStandardOutputName), "", file);
  }
  auto found = findOutputFile(file);
  if (!found.ok()) return std::move(found.failure());
  const OutputFile& target = found.value();
  if (target.kind == OutputFile::Kind::kWrittenInto) {
    auto output = SequentialOutput::openExisting(target.path);
    if (!output.ok()) return std::move(output.failure());
    return GatherOutput(std::move(output.value()), "", target.path);
  }
  // Beside the file a symbolic link names, so that the rename replaces it and the link stays.
  const std::string partial = target.path + "." + randomTag() + kPartialSuffix;
  std::optional<SequentialOutput> output;
  {
    const InterruptLock lock;
    auto created = SequentialOutput::create(partial);
    if (!created.ok()) return std::move(created.failure());
    output.emplace(std::move(created.value()));
    lock.add(partial, PartialEntry::kFile);
  }
  if (target.permissions) keepPermissions(partial, *target.permissions);
  return GatherOutput(std::move(*output), partial, target.path);
}

GatherOutput::GatherOutput(SequentialOutput output, std::string partial, std::string file)
    : output_(std::move(output)),
      partial_(std::move(partial)),
      file_(std::move(file)),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize)) {}

GatherOutput::GatherOutput(GatherOutput&& other) noexcept
    : output_(std::move(other.output_)),
      partial_(std::move(other.partial_)),
      file_(std::move(other.file_)),
      buffer_(std::move(other.buffer_)),
      buffered_(other.buffered_) {
  // The moved-from output owns nothing to discard.
  other.output_.reset();
}

GatherOutput::~GatherOutput() {
  if (output_) discard();
}

Check GatherOutput::flush() {
  const Check written = output_->write(Bytes(buffer_.get(), buffered_));
  buffered_ = 0;
  return written;
}

Check GatherOutput::append(Bytes octets) {
  if (octets.empty()) return {};
  if (octets.size() > kBufferSize - buffered_) {
    if (Check flushed = flush(); !flushed.ok()) return flushed;
    // A piece as large as the buffer goes straight out.
    if (octets.size() >= kBufferSize) return output_->write(octets);
  }
  std::memcpy(buffer_.get() + buffered_, octets.data(), octets.size());
  buffered_ += octets.size();
  return {};
}

Check GatherOutput::commit() {
  Check done = flush();
  // On the storage device before it takes FILE's name, and the name after: a power loss leaves
  // the old FILE or the new one, never a FILE cut short.
  if (done.ok() && !partial_.empty()) done = output_->flushToDisk();
  if (done.ok()) done = output_->close();
  if (done.ok() && !partial_.empty()) {
    const InterruptLock lock;
    done = replaceFile(partial_, file_);
    if (done.ok()) lock.forget(partial_);
  }
  if (done.ok() && !partial_.empty()) done = syncFolder(folderOf(file_));
  if (!done.ok()) {
    discard();
    return done;
  }
  output_.reset();
  return {};
}

void GatherOutput::discard() {
  if (!output_) return;
  (void)output_->close();
  output_.reset();
  if (!partial_.empty()) {
    const InterruptLock lock;
    (void)removeFile(partial_);
    lock.forget(partial_);
  }
}

}  // namespace certlist
