#pragma once

#include <string>
#include <string_view>

#include "basics/bytes.h"
#include "listing/listing_run.h"

namespace certlist::fuzzing {

// The standard streams of an in-process run, kept in memory.
class MemoryStreams final : public RunStreams {
 public:
  Check writeOutput(std::string_view octets) override {
    output.append(octets);
    return {};
  }
  void writeError(std::string_view octets) override { error.append(octets); }
  std::string output;
  std::string error;
};

// Runs the whole listing in-process on input standing for ./cert.der and checks its contract:
// either it lists everything (exit status 0, nothing on standard error, one digest line per
// certificate element of the input) or it reports one failure (exit status 2, nothing on
// standard output, one report starting "panic: " with a certificate diagnostic, its trace
// naming where in the input that certificate begins). Returns an
// empty text when the run kept it, else what it broke. Running out of memory throws.
std::string listingRunProblem(Bytes input);

// What the listing gives for input, for comparing two builds of it octet for octet: the exit
// status, the report up to its frames (they name source places, which may differ) and all of
// the output.
std::string listingTranscript(Bytes input);

}  // namespace certlist::fuzzing
