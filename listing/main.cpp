// certlist: lists the certificates of ./cert.der, one line each: "[subject]: sha256(tbs)".

#include <new>

#include "certificates/certificate_reader.h"
#include "listing/listing_run.h"
#include "platform/input_file.h"
#include "platform/standard_streams.h"

namespace {

class ProcessStreams final : public certlist::RunStreams {
 public:
  certlist::Check writeOutput(std::string_view octets) override {
    return certlist::writeStandardOutputChecked(octets);
  }
  void writeError(std::string_view octets) override { certlist::writeStandardError(octets); }
};

// An input too large for this machine's memory ends the run like any other failure; the
// unwinding has freed what the run held before the report is written.
constexpr const char* kOutOfMemory = "out of memory";

[[noreturn]] void run(certlist::RunStreams& streams) {
  using namespace certlist;
  auto input = readWholeFile(kInputPath);
  if (!input.ok()) endProcess(reportFailure(input.failure(), streams));

  CertificatePosition stoppedAt;
  auto records = readCertificates(input.value().bytes(), stoppedAt);
  if (!records.ok()) {
    endProcess(
        reportCertificateFailure(records.failure(), input.value().bytes(), stoppedAt, streams));
  }

  if (Check written = writeDigestLines(records.value(), streams); !written.ok()) {
    endProcess(reportFailure(written.failure(), streams));
  }
  // The records and the input bytes go with the process: freeing them first only costs time.
  endProcess(kExitListed);
}

}  // namespace

int main() {
  using namespace certlist;
  prepareStandardStreams();
  // A file size limit ends the listing with a report, as a full disk does.
  failWritesPastFileSizeLimit();
  ProcessStreams streams;
  try {
    run(streams);
  } catch (const std::bad_alloc&) {
    endProcess(reportFailure(Failure(kOutOfMemory), streams));
  }
}
