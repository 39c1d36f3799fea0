#pragma once

#include <cstdint>
#include <optional>

#include "basics/bytes.h"
#include "basics/result.h"

namespace certlist {

// The parameters element of an AlgorithmIdentifier, of any identifier.
struct AlgorithmParameters {
  std::uint8_t identifier = 0;
  Bytes content;
};

// AlgorithmIdentifier ::= SEQUENCE { algorithm OBJECT IDENTIFIER, parameters ANY OPTIONAL }
// The algorithm is the content octets of its OBJECT IDENTIFIER, which passed the object
// identifier rules; hasArcs tells which algorithm it names.
struct AlgorithmIdentifier {
  Bytes algorithm;
  std::optional<AlgorithmParameters> parameters;
};

// Reads an AlgorithmIdentifier from the content of its SEQUENCE. Octets after the parameters
// are not looked at.
Result<AlgorithmIdentifier> readAlgorithmIdentifier(Bytes content);

}  // namespace certlist
