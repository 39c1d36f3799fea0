#include "gathering/gather_command.h"

#include <cstdint>
#include <memory>

#include "basics/octet_window.h"
#include "gathering/gather_output.h"
#include "gathering/input_gathering.h"
#include "platform/sequential_file.h"
#include "platform/system_trust.h"

namespace certlist {

namespace {

constexpr std::string_view kOutputOption = "-o";
constexpr std::string_view kSystemOption = "--system";
constexpr std::string_view kStoreOption = "--store";
constexpr std::string_view kVerboseOption = "--verbose";
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kEndOfOptions = "--";
constexpr std::string_view kStandardStream = "-";
constexpr const char* kStandardInputName = "standard input";

constexpr const char* kOutputMissing = "-o needs a FILE";
constexpr const char* kStoreMissing = "--store needs a NAME";
constexpr const char* kNoInput = "no INPUT, --system or --store given";
constexpr const char* kEmptyPath = "an empty path";

// Large enough that reads cost little more than copying the octets; far more than a PEM
// boundary line.
constexpr std::size_t kWindowSize = std::size_t{1} << 20;

// Gathers one file or standard input; the summary line for --verbose.
Result<std::string> gatherStream(SequentialInput input, const std::string& name,
                                 std::span<std::uint8_t> buffer, CertificateSink& sink) {
  OctetWindow window(input, buffer);
  auto summary = gatherInput(window, name, sink);
  if (!summary.ok()) return std::move(summary.failure());
  return name + ": " + summaryText(summary.value());
}

Result<std::string> gatherStore(const std::string& name, CertificateSink& sink) {
  std::uint64_t certificates = 0;
  const Check read = readSystemStore(name, [&](Bytes encoded) {
    ++certificates;
    return sink.append(encoded);
  });
  if (!read.ok()) return read.failure();
  // An empty store is no fault of the input (Disallowed often is): nothing to gather.
  return "store " + name + ": " + std::to_string(certificates) +
         (certificates == 1 ? " certificate" : " certificates");
}

Result<std::string> gatherOne(const GatherInput& input, std::span<std::uint8_t> buffer,
                              CertificateSink& sink) {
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
      if (trust.value().kind == SystemTrust::Kind::kStore) {
        return gatherStore(trust.value().name, sink);
      }
      return gatherOne(GatherInput{GatherInput::Kind::kFile, trust.value().name}, buffer, sink);
    }
    case GatherInput::Kind::kStore:
      return gatherStore(input.name, sink);
  }
  return Failure(kNoInput);
}

}  // namespace

Result<GatherCommand> parseGatherCommand(std::span<const std::string> arguments) {
  GatherCommand command;
  bool options = true;
  for (std::size_t next = 0; next < arguments.size(); ++next) {
    const std::string_view argument = arguments[next];
    if (options && argument == kEndOfOptions) {
      options = false;
    } else if (options && argument == kHelpOption) {
      command.help = true;
      return command;
    } else if (options && argument == kVerboseOption) {
      command.verbose = true;
    } else if (options && argument == kSystemOption) {
      command.inputs.push_back({GatherInput::Kind::kSystem, ""});
    } else if (options && (argument == kOutputOption || argument == kStoreOption)) {
      if (++next == arguments.size()) {
        return Failure(argument == kOutputOption ? kOutputMissing : kStoreMissing);
      }
      if (arguments[next].empty()) return Failure(kEmptyPath);
      if (argument == kOutputOption) {
        command.output = arguments[next];
      } else {
        command.inputs.push_back({GatherInput::Kind::kStore, arguments[next]});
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
  if (command.inputs.empty()) return Failure(kNoInput);
  return command;
}

Check runGather(const GatherCommand& command,
                const std::function<void(const std::string& line)>& report) {
  auto output = GatherOutput::open(command.output);
  if (!output.ok()) return std::move(output.failure());
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kWindowSize);
  for (const GatherInput& input : command.inputs) {
    auto summary = gatherOne(input, {buffer.get(), kWindowSize}, output.value());
    if (!summary.ok()) return std::move(summary.failure());
    if (command.verbose) report(summary.value());
  }
  return output.value().commit();
}

}  // namespace certlist
