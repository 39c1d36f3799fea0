// The whole run in-process on a buffer standing for ./cert.der.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "listing/listing_run.h"

namespace {

class MemoryStreams final : public certlist::RunStreams {
 public:
  void writeOutput(std::string_view octets) override { output.append(octets); }
  void writeError(std::string_view octets) override { error.append(octets); }
  std::string output;
  std::string error;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryStreams streams;
  const int status = certlist::listCertificates({data, size}, streams);
  // A run fails whole or lists whole: never both streams, never a partial listing.
  if (status == certlist::kExitSuccess) {
    if (!streams.error.empty()) std::abort();
    return 0;
  }
  const bool reportsACertificateText = streams.error.starts_with("panic: x509: ") ||
                                       streams.error.starts_with("panic: parsing time \"");
  if (status != certlist::kExitFailure || !streams.output.empty() || !reportsACertificateText) {
    std::abort();
  }
  return 0;
}
