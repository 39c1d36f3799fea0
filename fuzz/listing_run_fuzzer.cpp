// The whole run in-process on a buffer standing for ./cert.der.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/listing_run_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A run fails whole or lists whole: never both streams, never a partial listing.
  const std::string problem = certlist::fuzzing::listingRunProblem({data, size});
  if (!problem.empty()) {
    std::fprintf(stderr, "listing run: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
