#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "basics/result.h"
#include "gathering/certificate_sink.h"
#include "gathering/ct_entries_file.h"
#include "gathering/gather_command.h"

namespace certlist {

// What a log gave a gather.
struct LogGathered {
  std::string summary;  // the --verbose line
  std::uint64_t certificates = 0;
  std::vector<std::uint8_t> checkpointNote;  // the checkpoint verified against, as it was read
};

// Gathers the certificates of a Certificate Transparency log's entries (input, a --ct-log with
// its key, range, checkpoint files) to sink, in log order, each verified into the log's signed
// checkpoint first. With a --ct-since FILE, the range is the entries after FILE's tree, once the
// log's tree is proven to extend it; with it or --ct-save-checkpoint an empty range is no
// failure. entries, when given, gets each certificate's line, numbered on from firstNumber.
// With progress, the entries read are drawn on standard error as they come; each request is
// tried again for patience after its first attempt; report, when given, gets --verbose lines
// (the checkpoints, retries). Fails naming the log (without a user name and password) and the
// tile or entry at fault, or the file.
[[nodiscard]] Result<LogGathered> gatherLog(
    const GatherInput& input, bool progress, std::chrono::milliseconds patience,
    const std::function<void(const std::string& line)>& report, CertificateSink& sink,
    std::uint64_t firstNumber, CtEntriesFile* entries);

}  // namespace certlist
