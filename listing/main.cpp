// certlist: lists the certificates of ./cert.der, one line each: "[subject]: sha256(tbs)".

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

}  // namespace

int main() {
  using namespace certlist;
  ignoreBrokenPipe();
  ProcessStreams streams;

  auto input = readWholeFile(kInputPath);
  if (!input.ok()) endProcess(reportFailure(input.failure(), streams));

  auto records = readCertificates(input.value().bytes());
  if (!records.ok()) endProcess(reportFailure(records.failure(), streams));

  writeDigestLines(records.value(), streams);
  // The records and the input bytes go with the process: freeing them first only costs time.
  endProcess(kExitSuccess);
}
