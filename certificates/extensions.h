#pragma once

#include "basics/bytes.h"
#include "basics/result.h"

namespace certlist {

// Extensions ::= SEQUENCE SIZE (1..MAX) OF Extension, checked from the content of its SEQUENCE:
// each Extension in turn, then the values of the recognised ones.
Check checkExtensions(Bytes content);

}  // namespace certlist
