#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "basics/result.h"

namespace certlist {

inline constexpr const char* kGatherUsage =
    "usage: certlist-gather [-o FILE] [--verbose] [--system] [--store NAME]... [INPUT]...\n";

// One input of a gather, in the order given.
struct GatherInput {
  enum class Kind {
    kFile,           // name is a path
    kStandardInput,  // "-"
    kSystem,         // --system
    kStore,          // --store NAME: name is the store's
  };
  Kind kind = Kind::kFile;
  std::string name;
  friend bool operator==(const GatherInput&, const GatherInput&) = default;
};

// What the command line asks of certlist-gather.
struct GatherCommand {
  bool help = false;                // --help: print the usage, nothing else
  bool verbose = false;             // one line per input on standard error
  std::string output = "cert.der";  // a path, or "-" for standard output
  std::vector<GatherInput> inputs;
};

// Reads the arguments after the program name. Options and inputs may come in any order, inputs
// keeping theirs; "--" ends the options. Fails with a text saying what is wrong.
[[nodiscard]] Result<GatherCommand> parseGatherCommand(std::span<const std::string> arguments);

// Gathers the certificates of command.inputs into command.output, FILE left as it was unless
// the whole gather succeeds (a device or FIFO, like standard output, is written as the
// certificates come). With verbose, report gets one line per input. Fails with the first
// failure.
[[nodiscard]] Check runGather(const GatherCommand& command,
                              const std::function<void(const std::string& line)>& report);

}  // namespace certlist
