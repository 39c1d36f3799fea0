#pragma once

#include <cstdint>
#include <optional>

#include "certificates/bytes.h"
#include "certificates/object_identifier.h"
#include "certificates/result.h"

namespace certlist {

// The parameters element of an AlgorithmIdentifier, of any identifier.
struct AlgorithmParameters {
  std::uint8_t identifier = 0;
  Bytes content;
};

// AlgorithmIdentifier ::= SEQUENCE { algorithm OBJECT IDENTIFIER, parameters ANY OPTIONAL }
struct AlgorithmIdentifier {
  ObjectIdentifier algorithm;
  std::optional<AlgorithmParameters> parameters;
};

// Reads an AlgorithmIdentifier from the content of its SEQUENCE. Octets after the parameters
// are not looked at.
Result<AlgorithmIdentifier> readAlgorithmIdentifier(Bytes content);

// Checks an AlgorithmIdentifier as readAlgorithmIdentifier reads it, with the same failures,
// without building the arcs of its algorithm.
Check checkAlgorithmIdentifier(Bytes content);

}  // namespace certlist
