#pragma once

#include <cstdint>

#include "basics/bytes.h"
#include "basics/result.h"

namespace certlist {

// The certificate an entry of an RFC 6962 get-entries response lists.
struct ListedCertificate {
  // An x509_entry's certificate, or a precert_entry's pre_certificate (the precertificate as
  // submitted, poison extension and all): one DER SEQUENCE, a view into the octets given.
  Bytes certificate;
  bool precertificate = false;
  Bytes tbsCertificate;         // precert_entry: the logged TBSCertificate, to bind it to
  std::uint64_t timestamp = 0;  // the TimestampedEntry's: milliseconds since the epoch
};

// Reads an entry's leaf_input and extra_data, base64 already undone (RFC 6962 4.6, 3.4):
//   leaf_input: MerkleTreeLeaf { version v1 (0), leaf_type timestamped_entry (0),
//               TimestampedEntry }, nothing after it
//   extra_data of an x509_entry: ASN.1Cert certificate_chain<0..2^24-1>
//   extra_data of a precert_entry: ASN.1Cert pre_certificate,
//                                  ASN.1Cert precertificate_chain<0..2^24-1>
// each read whole, nothing after it, and returns the listed certificate. Nothing is verified:
// the timestamp, the extensions, the chain's certificates and the binding of a pre_certificate
// to its tbs_certificate are not looked at beyond their framing (handOnBoundEntry binds).
//
// Fails with what is wrong, without the entry's place, which the caller adds: "leaf_input cut
// short", "leaf_input: MerkleTreeLeaf version 1, not 0", "leaf_input: entry type 7 is neither
// x509_entry nor precert_entry", "extra_data: certificate_chain that is not a list of
// certificates", "leaf_input: certificate that is not exactly one DER SEQUENCE" and the like.
[[nodiscard]] Result<ListedCertificate> listedCertificate(Bytes leafInput, Bytes extraData);

}  // namespace certlist
