#pragma once

#include <cstdint>

#include "basics/bytes.h"
#include "basics/octet_window.h"
#include "basics/result.h"
#include "gathering/certificate_sink.h"

namespace certlist {

// What a PKCS#7 message held.
struct Pkcs7Contents {
  std::uint64_t certificates = 0;  // handed to the sink
  std::uint64_t otherChoices = 0;  // attribute certificates and others, skipped
  std::uint64_t crls = 0;          // the revocation entries of its crls field, skipped
};

// How many octets after a SEQUENCE's header beginsWithPkcs7ContentType looks at.
inline constexpr std::size_t kPkcs7ContentTypeLookahead = 11;

// Whether contentStart, the octets that follow a SEQUENCE's header, begin with an OBJECT
// IDENTIFIER under 1.2.840.113549.1.7, the content types of PKCS#7 (RFC 2315 14): the SEQUENCE is
// then a ContentInfo, not a certificate, whose content begins with its TBSCertificate.
[[nodiscard]] bool beginsWithPkcs7ContentType(Bytes contentStart);

// Reads the ContentInfo at the front of window, a certs-only SignedData (RFC 2315 9.1, RFC 5652
// 5.1: no signers), and hands the octets of each certificate of its `certificates` field to
// sink, in stored order, exactly as they stand. The wrappers may have BER indefinite lengths;
// each certificate must frame by the element rules. Other CertificateChoices and the entries of
// the crls field are skipped, and counted.
// Takes the whole ContentInfo and nothing after it.
//
// Fails with a text beginning "PKCS#7: " at the offset of the element at fault; or with the
// failure of the source or the sink, which has no offset. Certificates handed on before a
// failure stay with the sink.
[[nodiscard]] StreamResult<Pkcs7Contents> readPkcs7Certificates(OctetWindow& window,
                                                                CertificateSink& sink);

}  // namespace certlist
