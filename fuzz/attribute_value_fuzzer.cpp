// Attribute value decoding and the name text functions on arbitrary values.

#include <cstddef>
#include <cstdint>

#include "fuzz/attribute_value_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  certlist::fuzzing::exerciseAttributeValue({data, size});
  return 0;
}
