// certlist: lists the certificates of ./cert.der, one line each: "[subject]: sha256(tbs)".

#include "listing/listing_run.h"
#include "platform/standard_streams.h"

namespace {

class ProcessStreams final : public certlist::RunStreams {
 public:
  void writeOutput(std::string_view octets) override { certlist::writeStandardOutput(octets); }
  void writeError(std::string_view octets) override { certlist::writeStandardError(octets); }
};

}  // namespace

int main() {
  certlist::ignoreBrokenPipe();
  ProcessStreams streams;
  certlist::endProcess(certlist::runListing(streams));
}
