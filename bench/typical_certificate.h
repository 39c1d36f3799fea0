#pragma once

#include "support/der_builder.h"

namespace certlist::testing {

// A typical server certificate of about 1.2 KiB: RSA-2048 key, five name attributes, the usual
// extensions.
Octets typicalCertificate();

}  // namespace certlist::testing
