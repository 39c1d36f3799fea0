#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "basics/result.h"
#include "gathering/certificate_sink.h"
#include "gathering/gather_command.h"

namespace certlist {

// Gathers the certificates of a Certificate Transparency log's entries (input, a --ct-log with
// its key, range and checkpoint file) to sink, in log order, each verified into the log's signed
// checkpoint first. With progress, the entries read are drawn on standard error as they come;
// each request is tried again for patience after its first attempt; report, when given, gets
// --verbose lines (the checkpoint, retries). Returns the summary line, or fails naming the log
// (without a user name and password) and the tile or entry at fault.
[[nodiscard]] Result<std::string> gatherLog(
    const GatherInput& input, bool progress, std::chrono::milliseconds patience,
    const std::function<void(const std::string& line)>& report, CertificateSink& sink);

}  // namespace certlist
