#pragma once

#include <cstddef>
#include <vector>

#include "basics/bytes.h"
#include "basics/result.h"
#include "certificates/certificate_record.h"
#include "certificates/record_list.h"

namespace certlist {

// Reads one Certificate (RFC 5280 4.1) from the front of octets: walks its fields in order,
// decodes issuer and subject, and runs the content checks. The octets after the certificate
// are not looked at; the record's raw tells how many were taken.
Result<CertificateRecord> readCertificate(Bytes octets);

// Reads the whole input as certificates back to back, in order. Empty input gives no records;
// the first failure fails the whole read and no record comes back.
Result<RecordList> readCertificates(Bytes input);

// Where a read of certificates back to back stopped: the certificate it was at, counting from
// 0, and the octet offset in the input where that certificate's outer element begins.
struct CertificatePosition {
  std::size_t index = 0;
  std::size_t offset = 0;
};

// As readCertificates(input), and sets stoppedAt to where the read stopped: after a failure,
// the certificate that failed (for octets after the last whole certificate, the index they
// would have had and their offset); after a success, the count of records and the input's size.
Result<RecordList> readCertificates(Bytes input, CertificatePosition& stoppedAt);

}  // namespace certlist
