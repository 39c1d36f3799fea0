#pragma once

#include "certificates/algorithm_identifier.h"
#include "der/der_reader.h"
#include "der/result.h"

namespace certlist {

// Checks subjectPublicKey against the rules of its algorithm (RSA, DSA, ECDSA, Ed25519); a key
// of any other algorithm is accepted.
Check checkSubjectPublicKey(const AlgorithmIdentifier& algorithm, const BitString& key);

}  // namespace certlist
