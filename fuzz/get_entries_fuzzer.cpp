// certlist-gather's reading of RFC 6962 get-entries responses (JSON), on arbitrary octets.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/get_entries_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The same outcome in pieces and whole, and on success the document parser's certificates.
  const std::string problem = certlist::fuzzing::getEntriesProblem({data, size});
  if (!problem.empty()) {
    std::fprintf(stderr, "get-entries: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
