#pragma once

#include "certificates/bytes.h"
#include "certificates/decoded_name.h"

namespace certlist {

// One decoded certificate. raw and tbsRaw are whole elements (identifier, length and content
// octets) viewed in the input bytes, which must outlive the record.
struct CertificateRecord {
  Bytes raw;
  Bytes tbsRaw;
  DecodedName issuer;
  DecodedName subject;
};

}  // namespace certlist
