#pragma once

#include "certificates/bytes.h"
#include "certificates/decoded_name.h"
#include "certificates/result.h"

namespace certlist {

// Decodes a whole Name element (identifier, length and content octets) into its RDNs and
// attributes, in encoded order. Fails with an "x509: invalid RDNSequence" text.
Result<DecodedName> decodeName(Bytes nameElement);

}  // namespace certlist
