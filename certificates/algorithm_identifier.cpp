#include "certificates/algorithm_identifier.h"

#include <utility>

#include "der/der_reader.h"

namespace certlist {

namespace {

constexpr const char* kMalformedOid = "x509: malformed OID";
constexpr const char* kMalformedParameters = "x509: malformed parameters";

}  // namespace

Result<AlgorithmIdentifier> readAlgorithmIdentifier(Bytes content) {
  DerReader reader(content);
  AlgorithmIdentifier result;

  // algorithm OBJECT IDENTIFIER
  const auto algorithm = reader.readContent(identifier::kObjectIdentifier);
  if (!algorithm || !isValidObjectIdentifierContent(*algorithm)) return Failure(kMalformedOid);
  result.algorithm = *algorithm;

  // parameters ANY DEFINED BY algorithm OPTIONAL
  if (!reader.atEnd()) {
    AlgorithmParameters parameters;
    if (!reader.readAnyContent(parameters.identifier, parameters.content)) {
      return Failure(kMalformedParameters);
    }
    result.parameters = parameters;
  }
  return result;
}

}  // namespace certlist
