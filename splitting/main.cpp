// certlist-split: cuts a bundle of DER certificates into shards of whole certificates, each a
// cert.der of its own that certlist lists, so that the shards list apart and in parallel.

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_line.h"
#include "platform/interrupt_cleanup.h"
#include "platform/standard_streams.h"
#include "splitting/split_command.h"

namespace {

// The bundle split and the manifest written, or the help shown.
constexpr int kExitSplit = 0;
// Bad usage, or a file or folder that could not be read, created or written: a message on
// standard error and no manifest.
constexpr int kExitNotSplit = 1;
constexpr std::string_view kProgram = "certlist-split: ";

constexpr std::string_view kHelp =
    "Cuts BUNDLE (- for standard input), DER certificates back to back, into shards of whole\n"
    "certificates of at most SIZE octets each (default 256M; K, M and G are powers of 1024), as\n"
    "DIR/000000000000/cert.der, DIR/000000000001/cert.der, ..., and writes DIR/shards last.\n"
    "DIR is created if missing; if it exists it must be empty. --progress shows on standard\n"
    "error how much of BUNDLE has been read.\n";

[[noreturn]] void fail(const std::string& text, bool withUsage) {
  std::string report = std::string(kProgram) + text + "\n";
  if (withUsage) report += certlist::kSplitUsage;
  certlist::writeStandardError(report);
  certlist::endProcess(kExitNotSplit);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace certlist;
  // First, while the process has no other thread: an interrupt removes the partial shards.
  watchInterrupts();
  prepareStandardStreams();
  try {
    const std::vector<std::string> texts = commandLineArguments(argc, argv);
    const std::vector<std::string_view> arguments(texts.begin(), texts.end());
    const auto command = parseSplitCommand(arguments);
    if (!command.ok()) fail(command.failure().text, true);
    if (command.value().help) {
      writeStandardOutput(std::string(kSplitUsage) + std::string(kHelp));
      endProcess(kExitSplit);
    }
    if (const Check split = runSplit(command.value()); !split.ok()) {
      fail(split.failure().text, false);
    }
  } catch (const std::bad_alloc&) {
    fail("out of memory", false);
  }
  endProcess(kExitSplit);
}
