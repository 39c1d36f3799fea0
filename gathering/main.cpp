// certlist-gather: writes cert.der, the certificates of PEM files, PKCS#7 bundles and the
// system's trust store back to back, each exactly as it stood, for certlist to list.

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "gathering/gather_command.h"
#include "platform/command_line.h"
#include "platform/interrupt_cleanup.h"
#include "platform/standard_streams.h"

namespace {

// Every input read and FILE written, or the help shown.
constexpr int kExitGathered = 0;
// Bad usage, bad input, an input that could not be read or an output that could not be
// written: a message on standard error and FILE as it was.
constexpr int kExitNotGathered = 1;
// A log that could not be read within the patience (--ct-patience): its server kept failing or
// could not be reached. Not a refusal of what it holds: a later run may succeed. A message on
// standard error and FILE as it was.
constexpr int kExitUnreachable = 3;
constexpr std::string_view kProgram = "certlist-gather: ";

constexpr std::string_view kHelp =
    "Writes the certificates of the inputs to FILE (default cert.der; - for standard output),\n"
    "back to back, each exactly as it stands in its input. An INPUT (- for standard input) is\n"
    "DER (certificates, PKCS#7) or PEM text (CERTIFICATE, TRUSTED CERTIFICATE, PKCS7 blocks);\n"
    "--system reads the system's trust store, --store NAME a Windows system store. --ct-log\n"
    "reads the entries of a Certificate Transparency log (URL: its https:// or http:// prefix,\n"
    "or a mirror folder), each verified into the log's checkpoint signed with KEY (base64 of\n"
    "its SubjectPublicKeyInfo); --entries, --ct-checkpoint and --ct-key belong to the --ct-log\n"
    "before them, and so do --ct-since FILE (only the entries after the checkpoint saved in\n"
    "FILE, once the log is proven to extend it) and --ct-save-checkpoint FILE (the checkpoint\n"
    "read against, written after FILE). --ct-entries writes each log certificate's number in\n"
    "FILE, entry index, timestamp and type. A log's request is tried again for DURATION\n"
    "(--ct-patience, default 10m); a log that could not be read within it ends with status 3.\n"
    "--ct-api rfc6962 reads a log through RFC 6962's get-sth and get-entries instead, verified\n"
    "with audit paths. --ct-log-list FILE (a version 3 log list) makes --ct-log NAME take a\n"
    "log's URL, key and API from the list; --list-logs prints its logs.\n"
    "An INPUT may also be an RFC 6962 get-entries response (JSON), unverified.\n"
    "FILE is replaced only when every input has been read; it may be one of the inputs. A\n"
    "symbolic link's target is replaced; a device or FIFO is written into as the certificates\n"
    "come.\n";

[[noreturn]] void fail(const std::string& text, bool withUsage, int status = kExitNotGathered) {
  std::string report = std::string(kProgram) + text + "\n";
  if (withUsage) report += certlist::kGatherUsage;
  certlist::writeStandardError(report);
  certlist::endProcess(status);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace certlist;
  // First, while the process has no other thread: an interrupt removes FILE's companion.
  watchInterrupts();
  prepareStandardStreams();
  try {
    const std::vector<std::string> arguments = commandLineArguments(argc, argv);
    auto command = parseGatherCommand(arguments);
    if (!command.ok()) fail(command.failure().text, true);
    if (command.value().help) {
      writeStandardOutput(std::string(kGatherUsage) + std::string(kHelp));
      endProcess(kExitGathered);
    }
    // A person watching a terminal sees how far a log's entries have come.
    command.value().progress = standardErrorIsTerminal();
    const Check gathered = runGather(command.value(), [](const std::string& line) {
      writeStandardError(std::string(kProgram) + line + "\n");
    });
    if (!gathered.ok()) {
      fail(gathered.failure().text, false,
           gathered.failure().unreachable ? kExitUnreachable : kExitNotGathered);
    }
  } catch (const std::bad_alloc&) {
    fail("out of memory", false);
  }
  endProcess(kExitGathered);
}
