/*
 * Turns the command line into a GatherCommand and carries it out. Parsing collects inputs in
 * order, attaches each log option to the log just before it, then checks combinations once all
 * arguments are known. Running resolves logs through a log list if one is given, opens the files
 * it will replace, gathers the inputs one by one into a single output through a shared buffer, and
 * commits at the end. A running count of certificates links the inputs, as it numbers the lines of
 * the --ct-entries file.
 */
#include "gathering/gather_command.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "basics/octet_window.h"
#include "gathering/ct_entries_file.h"
#include "gathering/ct_log_input.h"
#include "gathering/gather_output.h"
#include "gathering/input_gathering.h"
#include "gathering/log_list.h"
#include "platform/http_url.h"
#include "platform/sequential_file.h"
#include "platform/standard_streams.h"
#include "platform/system_trust.h"

namespace certlist {

namespace {

constexpr std::string_view kOutputOption = "-o";
constexpr std::string_view kSystemOption = "--system";
constexpr std::string_view kStoreOption = "--store";
constexpr std::string_view kVerboseOption = "--verbose";
constexpr std::string_view kLogOption = "--ct-log";
constexpr std::string_view kLogKeyOption = "--ct-key";
constexpr std::string_view kApiOption = "--ct-api";
constexpr std::string_view kStaticApi = "static";
constexpr std::string_view kRfc6962Api = "rfc6962";
constexpr std::string_view kEntriesOption = "--entries";
constexpr std::string_view kCheckpointOption = "--ct-checkpoint";
constexpr std::string_view kSinceOption = "--ct-since";
constexpr std::string_view kSaveCheckpointOption = "--ct-save-checkpoint";
constexpr std::string_view kCtEntriesOption = "--ct-entries";
constexpr std::string_view kPatienceOption = "--ct-patience";
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kLogListOption = "--ct-log-list";
constexpr std::string_view kListLogsOption = "--list-logs";
constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kStandardStream = "-";
constexpr const char* kStandardInputName = "standard input";

constexpr const char* kNoInput = "no INPUT, --system, --store or --ct-log given";
constexpr const char* kEmptyPath = "an empty path";

// An option that takes a value, and the text when the value is missing.
struct ValueOption {
  std::string_view option;
  const char* missing;
};
// An option listed here takes the next argument as its value, even one that starts with a dash. A
// new entry also needs a branch in takeValue ahead of its last lines, which treat whatever is left
// as --entries.
constexpr ValueOption kValueOptions[] = {
    {kOutputOption, "-o needs a FILE"},
    {kStoreOption, "--store needs a NAME"},
    {kLogOption, "--ct-log needs a URL"},
    {kLogKeyOption, "--ct-key needs a KEY"},
    {kApiOption, "--ct-api needs static or rfc6962"},
    {kEntriesOption, "--entries needs FIRST-LAST"},
    {kCheckpointOption, "--ct-checkpoint needs a FILE"},
    {kSinceOption, "--ct-since needs a FILE"},
    {kSaveCheckpointOption, "--ct-save-checkpoint needs a FILE"},
    {kCtEntriesOption, "--ct-entries needs a FILE"},
    {kPatienceOption, "--ct-patience needs a DURATION"},
    {kLogListOption, "--ct-log-list needs a FILE"},
};

// The units of a DURATION, and what one of each is.
struct DurationUnit {
  char letter;
  std::chrono::milliseconds length;
};
constexpr DurationUnit kDurationUnits[] = {
    {'s', std::chrono::seconds(1)},
    {'m', std::chrono::minutes(1)},
    {'h', std::chrono::hours(1)},
};
// Six digits: 999999h is over a century, and more is a typing error.
constexpr std::size_t kMostDurationDigits = 6;

// "30s", "10m", "2h": digits and one unit, nothing else.
Result<std::chrono::milliseconds> parseDuration(const std::string& text) {
  // The text is digits followed by one unit letter: "10m" gives count 10 and the unit m, so 10
  // times one minute, 600000 ms. The failure is built up front because each check below returns
  // the same one.
  const Failure malformed("--ct-patience: '" + text + "' is not a duration such as 30s, 10m or 2h");
  // At least one digit and the unit are needed, so "s" alone is refused. The digit limit also
  // keeps the arithmetic in range: 999999h is about 3.6e12 ms, far inside 64 bits.
  if (text.size() < 2 || text.size() - 1 > kMostDurationDigits) return malformed;
  std::int64_t count = 0;
  // Stops one short of the end, as the last character is the unit. A sign, space or decimal point
  // is refused here, so the count can't be negative.
  for (std::size_t at = 0; at + 1 < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return malformed;
    count = count * 10 + (text[at] - '0');
  }
  for (const DurationUnit& unit : kDurationUnits) {
    if (text.back() == unit.letter) return unit.length * count;
  }
  return malformed;
}

// "--ct-key belongs to a --ct-log before it"
std::string withoutLog(std::string_view option) {
  return std::string(option) + " belongs to a --ct-log before it";
}

// Sets a log's option once.
template <class T>
Check setOnce(std::optional<T>& field, T value, std::string_view option, const std::string& log) {
  // A second value is refused even when it equals the first. The log is named without its user
  // name and password, as the message may end up in a terminal or a saved report.
  if (field) {
    return Failure(std::string(option) + " given twice for --ct-log " + printableUrl(log));
  }
  field = std::move(value);
  return {};
}

// Large enough that reads cost little more than copying the octets; far more than a PEM
// boundary line.
constexpr std::size_t kWindowSize = std::size_t{1} << 20;

// What an input gave: the summary line for --verbose, how many certificates, and a log's
// checkpoint to save.
struct Gathered {
  std::string summary;
  std::uint64_t certificates = 0;
  // Empty for any input but a log; runGather appends it to the file named by --ct-save-checkpoint.
  std::vector<std::uint8_t> checkpointNote;
};

// Gathers one file or standard input.
Result<Gathered> gatherStream(SequentialInput input, const std::string& name,
                              std::span<std::uint8_t> buffer, CertificateSink& sink) {
  // The buffer is lent to one input at a time and the next one reuses it, so nothing may keep a
  // view into it after this function returns.
  OctetWindow window(input, buffer);
  auto summary = gatherInput(window, name, sink);
  if (!summary.ok()) return std::move(summary.failure());
  return Gathered{name + ": " + summaryText(summary.value()), summary.value().certificates, {}};
}

Result<Gathered> gatherStore(const std::string& name, CertificateSink& sink) {
  std::uint64_t certificates = 0;
  // The callback does the counting, because readSystemStore returns just success or failure. It
  // also gives the sink's result back, so that the reader learns of a failed append.
  const Check read = readSystemStore(name, [&](Bytes encoded) {
    ++certificates;
    return sink.append(encoded);
  });
  if (!read.ok()) return read.failure();
  // An empty store is no fault of the input (Disallowed often is): nothing to gather.
  return Gathered{"store " + name + ": " + std::to_string(certificates) +
                      (certificates == 1 ? " certificate" : " certificates"),
                  certificates,
                  {}};
}

// Gathers one input; a log's certificates are numbered on from firstNumber in entries.
Result<Gathered> gatherOne(const GatherInput& input, const GatherCommand& command,
                           std::span<std::uint8_t> buffer, CertificateSink& sink,
                           const std::function<void(const std::string& line)>& report,
                           std::uint64_t firstNumber, CtEntriesFile* entries) {
  switch (input.kind) {
    case GatherInput::Kind::kFile: {
      auto file = SequentialInput::open(input.name);
      if (!file.ok()) return std::move(file.failure());
      return gatherStream(std::move(file.value()), input.name, buffer, sink);
    }
    case GatherInput::Kind::kStandardInput:
      return gatherStream(SequentialInput::standardInput(kStandardInputName), kStandardInputName,
                          buffer, sink);
    case GatherInput::Kind::kSystem: {
      auto trust = systemTrust();
      if (!trust.ok()) return std::move(trust.failure());
      // The system's trust is either a named store or a file. A file goes through gatherOne again
      // as an ordinary kFile input, which doesn't recurse further, and its summary then names the
      // path instead of --system.
      if (trust.value().kind == SystemTrust::Kind::kStore) {
        return gatherStore(trust.value().name, sink);
      }
      return gatherOne(GatherInput{GatherInput::Kind::kFile, trust.value().name}, command, buffer,
                       sink, report, firstNumber, entries);
    }
    case GatherInput::Kind::kStore:
      return gatherStore(input.name, sink);
    case GatherInput::Kind::kCtLog: {
      // Without --verbose the log gets an empty function in place of report, and it tests for that
      // before building its lines.
      auto log = gatherLog(input, command.progress, command.patience,
                           command.verbose ? report : nullptr, sink, firstNumber, entries);
      if (!log.ok()) return std::move(log.failure());
      return Gathered{std::move(log.value().summary), log.value().certificates,
                      std::move(log.value().checkpointNote)};
    }
  }
  // Each kind above returns, so only a value outside them gets here.
  return Failure(kNoInput);
}

// The option that argument names and that takes a value, or none.
const ValueOption* valueOption(bool options, std::string_view argument) {
  // After "--" nothing is an option, so "-- -o" names a file called -o.
  if (!options) return nullptr;
  for (const ValueOption& valued : kValueOptions) {
    if (argument == valued.option) return &valued;
  }
  return nullptr;
}

// Takes the value of a valued option into command.
Check takeValue(std::string_view option, const std::string& value, GatherCommand& command,
                bool& patienceGiven) {
  // The order matters: the key and API options have their own text for an empty value, and an
  // empty --entries goes on to be judged by parseEntryRange. The general refusal must come after
  // the first two.
  if (value.empty() && option == kLogKeyOption) return Failure("--ct-key needs a KEY");
  if (value.empty() && option == kApiOption) return Failure("--ct-api needs static or rfc6962");
  if (value.empty() && option != kEntriesOption) return Failure(kEmptyPath);
  if (option == kOutputOption) {
    // A later -o replaces an earlier one, unlike the options below that are refused when given
    // twice.
    command.output = value;
    return {};
  }
  if (option == kCtEntriesOption) {
    if (command.entriesFile) return Failure("--ct-entries given twice");
    command.entriesFile = value;
    return {};
  }
  if (option == kStoreOption) {
    command.inputs.push_back({GatherInput::Kind::kStore, value});
    return {};
  }
  if (option == kLogListOption) {
    if (command.logList) return Failure("--ct-log-list given twice");
    command.logList = value;
    return {};
  }
  if (option == kLogOption) {
    command.inputs.push_back({GatherInput::Kind::kCtLog, value});
    return {};
  }
  if (option == kPatienceOption) {
    // command.patience has a value whether or not the option was given, so a separate flag, kept
    // by the caller across arguments, tells a second use from the first.
    if (patienceGiven) return Failure("--ct-patience given twice");
    auto patience = parseDuration(value);
    if (!patience.ok()) return std::move(patience.failure());
    command.patience = patience.value();
    patienceGiven = true;
    return {};
  }
  // The rest belong to the --ct-log before them.
  if (command.inputs.empty() || command.inputs.back().kind != GatherInput::Kind::kCtLog) {
    return Failure(withoutLog(option));
  }
  // A reference into the vector, good only until another input is added; nothing below adds one.
  GatherInput& log = command.inputs.back();
  if (option == kLogKeyOption) return setOnce(log.logKey, value, option, log.name);
  if (option == kApiOption) {
    if (value != kStaticApi && value != kRfc6962Api) {
      return Failure("--ct-api: '" + value + "' is neither static nor rfc6962");
    }
    return setOnce(log.api,
                   value == kStaticApi ? GatherInput::Api::kStatic : GatherInput::Api::kRfc6962,
                   option, log.name);
  }
  if (option == kCheckpointOption) return setOnce(log.checkpointFile, value, option, log.name);
  if (option == kSinceOption) return setOnce(log.sinceFile, value, option, log.name);
  if (option == kSaveCheckpointOption) {
    return setOnce(log.saveCheckpointFile, value, option, log.name);
  }
  // Of the options in kValueOptions, --entries is the one left, so its value is parsed without
  // testing the name.
  auto range = parseEntryRange(value);
  if (!range.ok()) return std::move(range.failure());
  return setOnce(log.entries, range.value(), option, log.name);
}

}  // namespace

// Works in two passes: the arguments fill the command in order, then the inputs are checked
// against the finished command. The second pass has to wait, because --ct-log-list may come after
// the logs it serves and changes what they need.
Result<GatherCommand> parseGatherCommand(std::span<const std::string> arguments) {
  GatherCommand command;
  bool options = true;
  bool patienceGiven = false;
  for (std::size_t next = 0; next < arguments.size(); ++next) {
    const std::string_view argument = arguments[next];
    if (options && argument == kEndOfOptions) {
      options = false;
    } else if (options && argument == kHelpOption) {
      // Help returns at once, so what follows it isn't read and the checks on inputs don't run; an
      // error before it has already been returned.
      command.help = true;
      return command;
    } else if (options && argument == kVerboseOption) {
      command.verbose = true;
    } else if (options && argument == kListLogsOption) {
      command.listLogs = true;
    } else if (options && argument == kSystemOption) {
      command.inputs.push_back({GatherInput::Kind::kSystem, ""});
    } else if (const ValueOption* valued = valueOption(options, argument)) {
      // Steps onto the value, which the loop's own increment then passes. If the option was the
      // last argument there is no value to read, and the option's own text says what is missing.
      if (++next == arguments.size()) return Failure(valued->missing);
      if (const Check taken = takeValue(argument, arguments[next], command, patienceGiven);
          !taken.ok()) {
        return taken.failure();
      }
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      return Failure("unknown option '" + std::string(argument) + "'");
    } else if (argument == kStandardStream) {
      command.inputs.push_back({GatherInput::Kind::kStandardInput, ""});
    } else if (argument.empty()) {
      return Failure(kEmptyPath);
    } else {
      command.inputs.push_back({GatherInput::Kind::kFile, std::string(argument)});
    }
  }
  // Listing logs is a mode of its own: it needs the list and refuses inputs, and returns before
  // the check that demands at least one input.
  if (command.listLogs) {
    if (!command.logList) return Failure("--list-logs needs --ct-log-list FILE");
    if (!command.inputs.empty()) return Failure("--list-logs gathers nothing: no inputs with it");
    return command;
  }
  if (command.inputs.empty()) return Failure(kNoInput);
  for (const GatherInput& input : command.inputs) {
    // With a log list, a log's key and API are the list's.
    if (input.kind == GatherInput::Kind::kCtLog && command.logList && (input.logKey || input.api)) {
      return Failure("--ct-log " + printableUrl(input.name) +
                     ": its key and API come from --ct-log-list");
    }
    if (input.kind == GatherInput::Kind::kCtLog && !input.logKey && !command.logList) {
      return Failure("--ct-log " + printableUrl(input.name) + " needs --ct-key KEY");
    }
    // An RFC 6962 log is a service that answers queries: a folder holds no such thing.
    if (input.kind == GatherInput::Kind::kCtLog && input.api == GatherInput::Api::kRfc6962 &&
        !hasHttpScheme(input.name) && !command.logList) {
      return Failure("--ct-log " + input.name +
                     ": --ct-api rfc6962 reads a log at an https:// or http:// URL");
    }
    // The entries after the saved checkpoint are the range: there is no other to give.
    if (input.sinceFile && input.entries) {
      return Failure("--ct-since and --entries both given for --ct-log " +
                     printableUrl(input.name));
    }
  }
  return command;
}

namespace {

// The command with each --ct-log NAME the log the list names: its URL, key and API.
Result<GatherCommand> withListedLogs(const GatherCommand& command,
                                     std::span<const ListedLog> logs) {
  // Works on a copy, leaving the parsed command as it was. The copy's names become the list's
  // URLs, so later messages show the URL and not the NAME that was typed.
  GatherCommand resolved = command;
  for (GatherInput& input : resolved.inputs) {
    if (input.kind != GatherInput::Kind::kCtLog) continue;
    // The first log that can't be chosen fails the whole command, before runGather has opened a
    // file to replace.
    auto log = chooseLog(logs, input.name, *command.logList);
    if (!log.ok()) return std::move(log.failure());
    input.name = log.value().url;
    input.logKey = log.value().key;
    input.api = log.value().api == ListedLog::Api::kStatic ? GatherInput::Api::kStatic
                                                           : GatherInput::Api::kRfc6962;
    // A list names logs at URLs: a folder is none of its logs.
    if (!hasHttpScheme(input.name)) {
      return Failure("--ct-log " + input.name + ": the log list gives no https:// or http:// URL");
    }
  }
  return resolved;
}

}  // namespace

Check runGather(const GatherCommand& given,
                const std::function<void(const std::string& line)>& report) {
  // Holds the resolved command when there is a list. It is declared out here because command below
  // may refer to it until the end of the run.
  std::optional<GatherCommand> listed;
  if (given.logList) {
    auto logs = readLogList(*given.logList);
    if (!logs.ok()) return std::move(logs.failure());
    // Returns before any output is opened, so listing the logs replaces no file.
    if (given.listLogs) return writeStandardOutputChecked(logListLines(logs.value()));
    auto resolved = withListedLogs(given, logs.value());
    if (!resolved.ok()) return std::move(resolved.failure());
    listed.emplace(std::move(resolved.value()));
  }
  const GatherCommand& command = listed ? *listed : given;
  // Every file this run replaces is opened first: one that cannot be made fails before any
  // input is read.
  auto output = GatherOutput::open(command.output);
  if (!output.ok()) return std::move(output.failure());
  std::optional<CtEntriesFile> entries;
  if (command.entriesFile) {
    auto opened = CtEntriesFile::open(*command.entriesFile);
    if (!opened.ok()) return std::move(opened.failure());
    entries.emplace(std::move(opened.value()));
  }
  // Holds one output for each input that saves a checkpoint, in the order of the inputs. The
  // gathering loop walks both in step, so skipping or reordering inputs in one loop alone would
  // put a note in the wrong file.
  std::vector<GatherOutput> checkpoints;
  for (const GatherInput& input : command.inputs) {
    if (!input.saveCheckpointFile) continue;
    auto opened = GatherOutput::open(*input.saveCheckpointFile);
    if (!opened.ok()) return std::move(opened.failure());
    checkpoints.push_back(std::move(opened.value()));
  }

  // The octets are left uninitialised, as they are filled by reads before use; clearing them first
  // would be wasted work.
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kWindowSize);
  std::uint64_t certificates = 0;
  // Taken once the vector is complete, since adding to it later could invalidate the iterator.
  auto checkpoint = checkpoints.begin();
  for (const GatherInput& input : command.inputs) {
    // certificates is the count so far and thus the number of this input's first certificate:
    // after a file that gave 12, numbers 0 to 11, a log starts at 12.
    auto gathered = gatherOne(input, command, {buffer.get(), kWindowSize}, output.value(), report,
                              certificates, entries ? &*entries : nullptr);
    // A failed input ends the run before any of the commits below, whatever the inputs before it
    // gave.
    if (!gathered.ok()) return std::move(gathered.failure());
    certificates += gathered.value().certificates;
    if (command.verbose) report(gathered.value().summary);
    if (input.saveCheckpointFile) {
      // Only a log can have this file set, as takeValue accepts the option for no other kind. The
      // iterator moves on exactly when a file was opened for the input, which keeps the two in
      // step.
      if (const Check kept = (checkpoint++)->append(gathered.value().checkpointNote); !kept.ok()) {
        return kept;
      }
    }
  }
  // The output first, then where its lines came from, then the checkpoints: a run cut short
  // in between reads the same entries again, and loses none.
  if (const Check written = output.value().commit(); !written.ok()) return written;
  if (entries) {
    if (const Check written = entries->commit(); !written.ok()) return written;
  }
  // The commits are separate steps: if the second checkpoint fails, the output and the first
  // checkpoint have already been committed. The caller gets that failure, and none of the lines
  // below is reported.
  for (GatherOutput& saved : checkpoints) {
    if (const Check written = saved.commit(); !written.ok()) return written;
  }
  // A second walk over the inputs, so that a checkpoint is called saved only after all the commits
  // succeeded.
  if (command.verbose) {
    for (const GatherInput& input : command.inputs) {
      if (input.saveCheckpointFile) {
        report(input.name + ": checkpoint saved in " + *input.saveCheckpointFile);
      }
    }
  }
  return {};
}

}  // namespace certlist
