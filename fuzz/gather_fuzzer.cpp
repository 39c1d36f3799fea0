// certlist-gather's reading of one input (PEM, DER, PKCS#7), on arbitrary octets.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/gather_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A failure with a message, or whole elements taken from the input or its base64.
  const std::string problem = certlist::fuzzing::gatherProblem({data, size});
  if (!problem.empty()) {
    std::fprintf(stderr, "gather: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
