/*
 * Runs the shared field reader over an AlgorithmIdentifier's content and turns the fault it
 * reports into a failure text.
 */
#include "certificates/algorithm_identifier.h"

#include "der/der_reader.h"

namespace certlist {

namespace {

constexpr const char* kMalformedOid = "x509: malformed OID";
constexpr const char* kMalformedParameters = "x509: malformed parameters";

}  // namespace

Failure algorithmIdentifierFailure(PublicKeyFault fault) {
  // Every fault but kParameters gets the OID text, so callers with other faults must sort those
  // out first.
  return Failure(fault == PublicKeyFault::kParameters ? kMalformedParameters : kMalformedOid);
}

Result<AlgorithmIdentifier> readAlgorithmIdentifier(Bytes content) {
  DerReader reader(content);
  auto fields = readAlgorithmIdentifierFields(reader);
  if (!fields.ok()) return algorithmIdentifierFailure(fields.failure());
  return fields.value();
}

}  // namespace certlist
