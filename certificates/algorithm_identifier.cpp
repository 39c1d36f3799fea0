#include "certificates/algorithm_identifier.h"

#include <utility>

#include "certificates/der_reader.h"

namespace certlist {

namespace {

constexpr const char* kMalformedOid = "x509: malformed OID";
constexpr const char* kMalformedParameters = "x509: malformed parameters";

// The two fields as they stand: the algorithm's content octets, checked by the object
// identifier rules, and the parameters element when there.
struct AlgorithmFields {
  Bytes algorithm;
  std::optional<AlgorithmParameters> parameters;
};

Result<AlgorithmFields> readAlgorithmFields(Bytes content) {
  DerReader reader(content);
  AlgorithmFields fields;

  // algorithm OBJECT IDENTIFIER
  const auto algorithm = reader.readContent(identifier::kObjectIdentifier);
  if (!algorithm || !isValidObjectIdentifierContent(*algorithm)) return Failure(kMalformedOid);
  fields.algorithm = *algorithm;

  // parameters ANY DEFINED BY algorithm OPTIONAL
  if (!reader.atEnd()) {
    AlgorithmParameters parameters;
    if (!reader.readAnyContent(parameters.identifier, parameters.content)) {
      return Failure(kMalformedParameters);
    }
    fields.parameters = parameters;
  }
  return fields;
}

}  // namespace

Result<AlgorithmIdentifier> readAlgorithmIdentifier(Bytes content) {
  auto fields = readAlgorithmFields(content);
  if (!fields.ok()) return std::move(fields.failure());
  // The content passed the object identifier rules, so it has arcs.
  return AlgorithmIdentifier{*parseObjectIdentifierContent(fields.value().algorithm),
                             fields.value().parameters};
}

Check checkAlgorithmIdentifier(Bytes content) {
  auto fields = readAlgorithmFields(content);
  if (!fields.ok()) return std::move(fields.failure());
  return {};
}

}  // namespace certlist
