#include "certificates/public_key.h"

namespace certlist {

Check checkSubjectPublicKey(const AlgorithmIdentifier& algorithm, const BitString& key) {
  (void)algorithm;
  (void)key;
  return {};
}

}  // namespace certlist
