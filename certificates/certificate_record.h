#pragma once

#include "basics/bytes.h"

namespace certlist {

// One decoded certificate, as views into the input bytes, which must outlive the record. raw
// and tbsRaw are whole elements (identifier, length and content octets). issuer and subject are
// the whole Name elements, kept undecoded: checkName accepted them during the read, so
// decodeCheckedName turns them into DecodedNames, without a failure, where they are needed.
struct CertificateRecord {
  Bytes raw;
  Bytes tbsRaw;
  Bytes issuer;
  Bytes subject;
};

}  // namespace certlist
