/*
 * Reads the split's command line and carries it out. runSplit opens the bundle, notes its
 * identity, prepares the folder, lets splitBundle move the octets through one fixed buffer into
 * shards, compares the identity again and writes the manifest. The order matters: a bundle that
 * cannot be opened leaves no new folder behind, and a manifest is written only when the steps
 * before it have succeeded.
 */
#include "splitting/split_command.h"

#include <memory>
#include <optional>

#include "platform/sequential_file.h"
#include "splitting/bundle_split.h"
#include "splitting/shard_folder.h"
#include "splitting/shard_size.h"
#include "splitting/split_progress.h"

namespace certlist {

namespace {

constexpr std::string_view kShardSizeOption = "--shard-size";
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kProgressOption = "--progress";
constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kStandardInput = "-";
constexpr const char* kStandardInputName = "standard input";

constexpr const char* kSizeMissing = "--shard-size needs a SIZE";
constexpr const char* kSizeRule =
    "': decimal octets, at least 1, with K, M or G for powers of 1024";
constexpr const char* kOperandsMissing = "BUNDLE and DIR are needed";
constexpr const char* kTooManyOperands = "too many arguments";
constexpr const char* kEmptyPath = "an empty path";
constexpr const char* kChangedWhileRead = ": file changed while being read";

// Large enough that reads and writes cost little more than copying the octets.
constexpr std::size_t kBufferSize = std::size_t{1} << 20;

Result<SequentialInput> openBundle(const std::string& bundle) {
  // Holds after "--" too; a file of that name can be given as "./-".
  if (bundle == kStandardInput) return SequentialInput::standardInput(kStandardInputName);
  return SequentialInput::open(bundle);
}

}  // namespace

Result<SplitCommand> parseSplitCommand(std::span<const std::string_view> arguments) {
  SplitCommand command;
  std::size_t next = 0;
  for (; next < arguments.size(); ++next) {
    const std::string_view argument = arguments[next];
    if (argument == kEndOfOptions) {
      ++next;
      break;
    }
    if (argument == kHelpOption) {
      // Returns at once, so missing operands or bad options after --help do not matter, while a
      // bad option before it has already failed.
      command.help = true;
      return command;
    }
    if (argument == kProgressOption) {
      command.progress = true;
      continue;
    }
    if (argument == kShardSizeOption) {
      // Whatever comes next is taken as the size: "--shard-size --progress" fails as an invalid
      // size. If the option is repeated, the last size holds.
      if (++next == arguments.size()) return Failure(kSizeMissing);
      const auto size = parseShardSize(arguments[next]);
      if (!size) {
        return Failure("invalid shard size '" + std::string(arguments[next]) + kSizeRule);
      }
      command.shardSize = *size;
      continue;
    }
    // A lone "-" is standard input, an operand.
    if (argument.size() > 1 && argument.starts_with('-')) {
      return Failure("unknown option '" + std::string(argument) + "'");
    }
    // The first operand ends the options: in "BUNDLE --progress DIR" all three count as operands,
    // which is one too many.
    break;
  }
  // Cannot wrap: next stops at the number of arguments at the latest, even when "--" is the last
  // of them.
  const std::size_t operands = arguments.size() - next;
  if (operands != 2) {
    return Failure(operands < 2 ? kOperandsMissing : kTooManyOperands);
  }
  command.bundle = arguments[next];
  command.folder = arguments[next + 1];
  if (command.bundle.empty() || command.folder.empty()) return Failure(kEmptyPath);
  return command;
}

Check runSplit(const SplitCommand& command) {
  auto input = openBundle(command.bundle);
  if (!input.ok()) return std::move(input.failure());
  SequentialInput& source = input.value();
  // The bundle the shards come from, so that a later run can tell its kept shards are this
  // bundle's and no other's; the same before and after, or it changed while it was read.
  std::optional<FileIdentity> bundle;
  // Taken before the first read, to be compared after the last one. For standard input, bundle
  // stays without a value, which skips that comparison and puts "-" into the manifest.
  if (command.bundle != kStandardInput) {
    auto identity = source.identity();
    if (!identity.ok()) return std::move(identity.failure());
    bundle = identity.value();
  }
  auto folder = ShardFolder::prepare(command.folder);
  if (!folder.ok()) return std::move(folder.failure());

  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize);
  ProgressSource progress(source, bundle ? std::optional(bundle->size) : std::nullopt);
  // Without --progress the split reads straight from the file, and progress, though built, draws
  // nothing.
  OctetSource& read = command.progress ? static_cast<OctetSource&>(progress) : source;
  auto totals = splitBundle(read, command.shardSize, {buffer.get(), kBufferSize}, folder.value());
  if (!totals.ok()) {
    // The shards finished before the failure take their names, if they can; the split's
    // failure is the one to report.
    (void)folder.value().settleFinishedShards();
    return std::move(totals.failure());
  }
  if (bundle) {
    auto after = source.identity();
    if (!after.ok()) return std::move(after.failure());
    // The finished shards still take their own names, but no manifest is written, so the folder
    // does not pass for a complete split.
    if (after.value() != *bundle) {
      (void)folder.value().settleFinishedShards();
      return Failure(command.bundle + kChangedWhileRead);
    }
  }
  return folder.value().writeManifest(totals.value(),
                                      bundle ? identityText(*bundle) : kBundleFromStandardInput);
}

}  // namespace certlist
