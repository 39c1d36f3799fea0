#pragma once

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

}  // namespace certlist
