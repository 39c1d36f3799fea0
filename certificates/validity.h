#pragma once

#include "basics/bytes.h"
#include "basics/result.h"

namespace certlist {

// Validity ::= SEQUENCE { notBefore Time, notAfter Time }, checked from the content of its
// SEQUENCE. Octets after notAfter are not looked at.
Check checkValidity(Bytes content);

}  // namespace certlist
