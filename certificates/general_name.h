#pragma once

#include "basics/result.h"
#include "der/der_reader.h"

namespace certlist {

// Which iPAddress lengths a GeneralName may carry.
enum class IpAddressForms {
  // An address of 4 or 16 octets, or address and mask of 8 or 32 octets (seen in the wild).
  kAddressOrAddressAndMask,
  // Address and mask only, 8 or 32 octets: a GeneralSubtree base (RFC 5280 4.2.1.10).
  kAddressAndMask,
};

// Reads one GeneralName (RFC 5280 4.2.1.6) from the reader: a context-specific element of tag 0
// to 8. rfc822Name, dNSName, uniformResourceIdentifier and iPAddress must be primitive, the
// iPAddress of a length ipForms allows; a directoryName must be constructed and hold exactly one
// Name that decodeName accepts. otherName, x400Address, ediPartyName and registeredID are not
// looked at inside. Fails with invalidText, or with the text of decodeName for a directoryName
// that it refuses; the reader is then not used again.
Check readGeneralName(DerReader& reader, IpAddressForms ipForms, const char* invalidText);

}  // namespace certlist
