#include "platform/replacing_file.h"

#include <utility>

#include "platform/folders.h"
#include "platform/interrupt_cleanup.h"

namespace certlist {

Result<ReplacingFile> ReplacingFile::create(const std::string& target, const std::string& companion,
                                            Replacement replacement) {
  // Created and registered under one lock: an interrupt finds no companion, or removes it.
  const InterruptLock lock;
  auto created = SequentialOutput::create(companion);
  if (!created.ok()) return std::move(created.failure());
  lock.add(companion, PartialEntry::kFile);
  return ReplacingFile(std::move(created.value()), target, companion, replacement);
}

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    // The moved-from file owns nothing to discard.
    : output_(std::exchange(other.output_, std::nullopt)),
      target_(std::move(other.target_)),
      companion_(std::move(other.companion_)),
      replacement_(other.replacement_) {}

ReplacingFile::~ReplacingFile() {
  discard();
}

Check ReplacingFile::write(Bytes octets) {
  return output_->write(octets);
}

Check ReplacingFile::commit() {
  const bool durable = replacement_ == Replacement::kDurable;
  // On the storage device before it takes the target's name; on POSIX the folder's entries too,
  // so that what was renamed into it before is there ahead of this file.
  Check done = durable ? output_->flushToDisk() : Check();
  if (done.ok()) done = output_->close();
  if (done.ok()) {
    const InterruptLock lock;
    done = replaceFile(companion_, target_);
    if (done.ok()) lock.forget(companion_);
  }
  if (!done.ok()) {
    discard();
    return done;
  }
  output_.reset();
  // The rename itself, on the device: a commit that returned survives a power loss.
  return durable ? syncFolder(folderHolding(target_)) : Check();
}

void ReplacingFile::discard() {
  if (!output_) return;
  (void)output_->close();
  output_.reset();
  const InterruptLock lock;
  (void)removeFile(companion_);
  lock.forget(companion_);
}

Check replaceWithText(const std::string& target, const std::string& companion,
                      std::string_view text, Replacement replacement) {
  auto file = ReplacingFile::create(target, companion, replacement);
  if (!file.ok()) return std::move(file.failure());
  const Bytes octets(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (Check written = file.value().write(octets); !written.ok()) return written;
  return file.value().commit();
}

}  // namespace certlist
