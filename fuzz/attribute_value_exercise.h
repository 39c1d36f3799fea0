#pragma once

#include "basics/bytes.h"

namespace certlist::fuzzing {

// Attribute value decoding and the name text functions on arbitrary input: the first octet is
// the value's identifier, the second picks the attribute types, the rest is the content. Checks
// nothing itself; it is for the sanitizers, and a crash or overread is the fault.
void exerciseAttributeValue(Bytes input);

}  // namespace certlist::fuzzing
