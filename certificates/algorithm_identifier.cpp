#include "certificates/algorithm_identifier.h"

#include "certificates/der_reader.h"

namespace certlist {

Result<AlgorithmIdentifier> readAlgorithmIdentifier(Bytes content) {
  // Filled in with the content checks; accepting until then.
  (void)content;
  return AlgorithmIdentifier{};
}

}  // namespace certlist
