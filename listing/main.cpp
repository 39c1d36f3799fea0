// certlist: lists the certificates of ./cert.der, one line each: "[subject]: sha256(tbs)".

#include <new>

#include "certificates/certificate_reader.h"
#include "listing/listing_run.h"
#include "platform/input_file.h"
#include "platform/standard_streams.h"

namespace {

class ProcessStreams final : public certlist::RunStreams {
 public:
  void writeOutput(std::string_view octets) override { certlist::writeStandardOutput(octets); }
  void writeError(std::string_view octets) override { certlist::writeStandardError(octets); }
};

// An input too large for this machine's memory ends the run like any other failure; the
// unwinding has freed what the run held before the report is written.
constexpr const char* kOutOfMemory = "out of memory";

[[noreturn]] void run(certlist::RunStreams& streams) {
  using namespace certlist;
  auto input = readWholeFile(kInputPath);
  if (!input.ok()) endProcess(reportFailure(input.failure(), streams));

  auto records = readCertificates(input.value().bytes());
  if (!records.ok()) endProcess(reportFailure(records.failure(), streams));

  writeDigestLines(records.value(), streams);
  // The records and the input bytes go with the process: freeing them first only costs time.
  endProcess(kExitListed);
}

}  // namespace

int main() {
  using namespace certlist;
  prepareStandardStreams();
  ProcessStreams streams;
  try {
    run(streams);
  } catch (const std::bad_alloc&) {
    endProcess(reportFailure(Failure(kOutOfMemory), streams));
  }
}
