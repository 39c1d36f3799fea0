#pragma once

#include "basics/bytes.h"
#include "basics/failure.h"
#include "basics/result.h"
#include "der/subject_public_key_info.h"

namespace certlist {

// Reads an AlgorithmIdentifier from the content of its SEQUENCE. Octets after the parameters
// are not looked at.
Result<AlgorithmIdentifier> readAlgorithmIdentifier(Bytes content);

// The walk's failure for a fault in an AlgorithmIdentifier's fields: "x509: malformed OID" for
// kAlgorithm, "x509: malformed parameters" for kParameters.
[[nodiscard]] Failure algorithmIdentifierFailure(PublicKeyFault fault);

}  // namespace certlist
