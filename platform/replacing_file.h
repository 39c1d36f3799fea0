#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "basics/bytes.h"
#include "basics/result.h"
#include "platform/sequential_file.h"

namespace certlist {

// What a program's companion names end in: FILE.XXXXXXXX.partial, .shards.partial.
inline constexpr const char* kPartialSuffix = ".partial";

// How far a replacement goes before commit returns.
enum class Replacement {
  // Flushed to the storage device, renamed over the target, and the folder's entries flushed
  // too: a power loss after commit leaves the new file, and one before it the old one, never a
  // file cut short.
  kDurable,
  // Renamed over the target only: a reader sees the old file or the whole new one, but a power
  // loss may take the new one back, or leave it empty.
  kAtomic,
};

// A file that replaces the one at a target path in one step. It is written beside the target
// under a companion name, registered for removal on an interrupt until it takes the target's
// name, and removed when the replacement fails or is discarded: the target is replaced whole or
// left as it was. A symbolic link at the target is replaced, not followed: the caller resolves it.
class ReplacingFile {
 public:
  // Creates companion, which must not exist yet, in the target's folder (a rename does not cross
  // filesystems). Fails with "create COMPANION: REASON", and nothing is left.
  [[nodiscard]] static Result<ReplacingFile> create(const std::string& target,
                                                    const std::string& companion,
                                                    Replacement replacement);

  ReplacingFile(ReplacingFile&& other) noexcept;
  ReplacingFile& operator=(ReplacingFile&&) = delete;
  ReplacingFile(const ReplacingFile&) = delete;
  // Discards a file neither committed nor discarded.
  ~ReplacingFile();

  const std::string& companion() const { return companion_; }

  // Writes all of octets after what was written before. Fails with "write COMPANION: REASON";
  // the file may then only be discarded.
  [[nodiscard]] Check write(Bytes octets);

  // Gives the companion the target's name, flushed as far as the replacement asks. Fails with
  // "sync COMPANION: REASON", "open FOLDER: REASON", "sync FOLDER: REASON" (FOLDER as
  // folderHolding gives it), "close COMPANION: REASON" or "rename COMPANION to TARGET: REASON",
  // and the companion removed.
  [[nodiscard]] Check commit();

  // Closes and removes the companion: the target stays as it was.
  void discard();

 private:
  ReplacingFile(SequentialOutput output, std::string target, std::string companion,
                Replacement replacement)
      : output_(std::move(output)),
        target_(std::move(target)),
        companion_(std::move(companion)),
        replacement_(replacement) {}

  std::optional<SequentialOutput> output_;  // none once committed or discarded
  std::string target_;
  std::string companion_;
  Replacement replacement_;
};

// Replaces the file at target with text through a ReplacingFile; fails as it does.
[[nodiscard]] Check replaceWithText(const std::string& target, const std::string& companion,
                                    std::string_view text, Replacement replacement);

}  // namespace certlist
