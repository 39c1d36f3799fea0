#pragma once

#include "certificates/bytes.h"
#include "certificates/decoded_name.h"
#include "certificates/result.h"

namespace certlist {

// Decodes a whole Name element (identifier, length and content octets) into its RDNs and
// attributes, in encoded order. Fails with an "x509: invalid RDNSequence" text.
Result<DecodedName> decodeName(Bytes nameElement);

// Runs every check of decodeName, in the same order and with the same texts, and builds
// nothing: the certificate walk keeps names as their elements and decodes them when it writes.
Check checkName(Bytes nameElement);

// Decodes a Name element that checkName accepted into name, replacing what name held and
// reusing its room, so that decoding one name after another allocates only while they grow.
void decodeCheckedName(Bytes nameElement, DecodedName& name);

}  // namespace certlist
