#include "certificates/validity.h"

namespace certlist {

Check checkValidity(Bytes content) {
  (void)content;
  return {};
}

}  // namespace certlist
