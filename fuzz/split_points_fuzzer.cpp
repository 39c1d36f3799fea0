// certlist-split's cut points against the certificate reader, on arbitrary bundles.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/split_points_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Shards cut only at certificate ends, and listed in order they list as the whole bundle.
  const std::string problem = certlist::fuzzing::splitPointsProblem({data, size});
  if (!problem.empty()) {
    std::fprintf(stderr, "split points: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
