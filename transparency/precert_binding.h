#pragma once

#include "basics/bytes.h"
#include "basics/result.h"

namespace certlist {

// Binds a precertificate entry's pre_certificate to the TBSCertificate its Merkle leaf holds
// (RFC 6962 3.2): passes when preCertificate's TBSCertificate, with its one poison extension
// (1.3.6.1.4.1.11129.2.4.3) taken out of the extensions (and the extensions field left out when
// that was the only one), equals tbsCertificate octet for octet. A precertificate issued through
// a precertificate signing certificate also has its issuer and authority key identifier changed
// in the leaf, and does not bind. Failures:
//   "pre_certificate is not a certificate"
//   "pre_certificate has no poison extension"
//   "pre_certificate has more than one poison extension"
//   "pre_certificate does not match the logged TBSCertificate"
[[nodiscard]] Check bindPrecertificate(Bytes preCertificate, Bytes tbsCertificate);

}  // namespace certlist
