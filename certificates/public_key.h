#pragma once

#include "basics/result.h"
#include "certificates/algorithm_identifier.h"
#include "der/der_reader.h"

namespace certlist {

// Checks subjectPublicKey against the rules of its algorithm (RSA, DSA, ECDSA, Ed25519); a key
// of any other algorithm is accepted.
Check checkSubjectPublicKey(const AlgorithmIdentifier& algorithm, const BitString& key);

}  // namespace certlist
