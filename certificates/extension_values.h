#pragma once

#include <optional>

#include "basics/bytes.h"
#include "basics/result.h"

namespace certlist {

// The extensions whose values are checked (RFC 5280 4.2.1).
enum class RecognisedExtension {
  kSubjectKeyIdentifier,
  kKeyUsage,
  kSubjectAltName,
  kBasicConstraints,
  kNameConstraints,
  kCrlDistributionPoints,
  kCertificatePolicies,
  kAuthorityKeyIdentifier,
  kExtKeyUsage,
  kAuthorityInfoAccess,
};

// The recognised extension whose OID has exactly these content octets (the DER encoding), if
// any.
[[nodiscard]] std::optional<RecognisedExtension> recogniseExtension(Bytes extnIdContent);

// Checks the content of an extnValue OCTET STRING: exactly one element of the extension's form
// and nothing after it. Fails with the extension's own text, or with the text of decodeName for
// a directoryName in a GeneralName that it refuses.
Check checkExtensionValue(RecognisedExtension extension, Bytes extnValue);

}  // namespace certlist
