#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basics/result.h"
#include "transparency/entry_range.h"

namespace certlist {

inline constexpr const char* kGatherUsage =
    "usage: certlist-gather [-o FILE] [--verbose] [--ct-entries FILE] [--system]\n"
    "                       [--store NAME]... [--ct-patience DURATION] [--ct-log-list FILE]\n"
    "                       [--ct-log URL [--ct-api static|rfc6962] --ct-key KEY\n"
    "                        [--entries FIRST-LAST | --ct-since FILE]\n"
    "                        [--ct-checkpoint FILE] [--ct-save-checkpoint FILE]]... [INPUT]...\n"
    "       certlist-gather --ct-log-list FILE --list-logs\n";

// One input of a gather, in the order given.
struct GatherInput {
  enum class Kind {
    kFile,           // name is a path
    kStandardInput,  // "-"
    kSystem,         // --system
    kStore,          // --store NAME: name is the store's
    kCtLog,          // --ct-log URL: name is the URL or mirror folder
  };
  GatherInput() = default;
  GatherInput(Kind inputKind, std::string inputName, std::optional<std::string> key = {},
              std::optional<EntryRange> range = {}, std::optional<std::string> checkpoint = {})
      : kind(inputKind),
        name(std::move(inputName)),
        logKey(std::move(key)),
        entries(range),
        checkpointFile(std::move(checkpoint)) {}

  // The API a log answers: static-ct-api tiles, or RFC 6962's get-sth and get-entries.
  enum class Api { kStatic, kRfc6962 };

  Kind kind = Kind::kFile;
  std::string name;
  // A log's --ct-api (kStatic when absent); its checkpoint files are get-sth answers for
  // kRfc6962.
  std::optional<Api> api;
  // A log's: --ct-key KEY, --entries FIRST-LAST (every entry when absent), --ct-checkpoint FILE,
  // --ct-since FILE (the entries after that checkpoint's, which the log must extend),
  // --ct-save-checkpoint FILE (the checkpoint verified against, written once all is gathered).
  std::optional<std::string> logKey;
  std::optional<EntryRange> entries;
  std::optional<std::string> checkpointFile;
  std::optional<std::string> sinceFile;
  std::optional<std::string> saveCheckpointFile;
  friend bool operator==(const GatherInput&, const GatherInput&) = default;
};

inline constexpr std::chrono::milliseconds kDefaultPatience = std::chrono::minutes(10);

// What the command line asks of certlist-gather.
struct GatherCommand {
  bool help = false;                // --help: print the usage, nothing else
  bool verbose = false;             // one line per input on standard error
  bool progress = false;            // a log's entries read, redrawn on standard error
  std::string output = "cert.der";  // a path, or "-" for standard output
  // --ct-entries FILE: where each certificate from a log came from, a line each.
  std::optional<std::string> entriesFile;
  // --ct-patience: how long a log's request is tried again after its first attempt.
  std::chrono::milliseconds patience = kDefaultPatience;
  // --ct-log-list FILE: a log list (version 3) that --ct-log NAME takes its log from.
  std::optional<std::string> logList;
  bool listLogs = false;  // --list-logs: print the list's logs, gather nothing
  std::vector<GatherInput> inputs;
};

// Reads the arguments after the program name. Options and inputs may come in any order, inputs
// keeping theirs; "--" ends the options. Fails with a text saying what is wrong.
[[nodiscard]] Result<GatherCommand> parseGatherCommand(std::span<const std::string> arguments);

// With --list-logs, prints the logs of the list, one line each, to standard output and writes
// nothing else. With a log list, each --ct-log NAME is the log it names (chooseLog), its URL, key
// and API the list's.
// Gathers the certificates of command.inputs into command.output, FILE left as it was unless
// the whole gather succeeds (a device or FIFO, like standard output, is written as the
// certificates come); then the --ct-entries file, then each log's --ct-save-checkpoint FILE,
// each replaced the same way, so that a run cut short after the output repeats a log's entries
// on the next run and never loses them. With verbose, report gets one line per input. Fails
// with the first failure, marked unreachable when a log could not be read within the patience.
[[nodiscard]] Check runGather(const GatherCommand& command,
                              const std::function<void(const std::string& line)>& report);

}  // namespace certlist
