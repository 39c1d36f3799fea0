// Certificate reading and the name text of every subject, with the digest line built in memory.

#include <cstddef>
#include <cstdint>

#include "certificates/certificate_reader.h"
#include "certificates/name_decoding.h"
#include "listing/listing_run.h"
#include "names/name_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto records = certlist::readCertificates({data, size});
  if (!records.ok()) return 0;
  certlist::DecodedName issuer;
  for (const certlist::CertificateRecord& record : records.value()) {
    certlist::decodeCheckedName(record.issuer, issuer);
    (void)certlist::nameText(issuer);
    (void)certlist::digestLine(record);
  }
  return 0;
}
