#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "basics/result.h"

namespace certlist {

inline constexpr const char* kSplitUsage =
    "usage: certlist-split [--shard-size SIZE] [--progress] BUNDLE DIR\n";

// The default shard size: 256 MiB.
inline constexpr std::uint64_t kDefaultShardSize = std::uint64_t{256} << 20;

// What the command line asks of certlist-split.
struct SplitCommand {
  bool help = false;      // --help: print the usage, nothing else
  bool progress = false;  // --progress: how much was read, on standard error
  std::uint64_t shardSize = kDefaultShardSize;
  std::string bundle;  // a path, or "-" for standard input
  std::string folder;
};

// Reads the arguments after the program name: [--shard-size SIZE] BUNDLE DIR, or --help.
// Options come before the operands; "--" ends them. Fails with a text saying what is wrong.
[[nodiscard]] Result<SplitCommand> parseSplitCommand(std::span<const std::string_view> arguments);

// Splits command.bundle into shards in command.folder and writes the manifest last. Fails with
// the first failure, whose text names the file or folder and the system's reason.
[[nodiscard]] Check runSplit(const SplitCommand& command);

}  // namespace certlist
