#pragma once

#include <cstdint>
#include <optional>

#include "basics/bytes.h"
#include "basics/result.h"
#include "der/der_reader.h"

namespace certlist {

// The parameters element of an AlgorithmIdentifier, of any identifier.
struct AlgorithmParameters {
  std::uint8_t identifier = 0;
  Bytes content;
};

// AlgorithmIdentifier ::= SEQUENCE { algorithm OBJECT IDENTIFIER, parameters ANY OPTIONAL }
// The algorithm is the content octets of its OBJECT IDENTIFIER, which passed the object
// identifier rules; hasArcs tells which algorithm it names.
struct AlgorithmIdentifier {
  Bytes algorithm;
  std::optional<AlgorithmParameters> parameters;
};

// SubjectPublicKeyInfo ::= SEQUENCE { algorithm AlgorithmIdentifier,
//                                     subjectPublicKey BIT STRING }
// RFC 5280 4.1.2.7, as a certificate and a Certificate Transparency log key both hold it.
struct SubjectPublicKeyInfo {
  AlgorithmIdentifier algorithm;
  // Whether nothing follows the parameters (or the algorithm, without them) in the
  // AlgorithmIdentifier: a strict reader asks for it, the certificate walk does not.
  bool algorithmWhole = true;
  BitString subjectPublicKey;
};

// The field that stopped a reading, for the caller to name in its own words.
enum class PublicKeyFault {
  kAlgorithmIdentifier,  // not a SEQUENCE
  kAlgorithm,            // not a well-formed OBJECT IDENTIFIER
  kParameters,           // not one element
  kSubjectPublicKey      // not a BIT STRING
};

// Reads an AlgorithmIdentifier's fields from reader, which holds the content of its SEQUENCE:
// the algorithm, and the parameters when an element follows. Octets after the parameters stay
// in reader, for the caller to refuse or not. Fails with kAlgorithm or kParameters; the reader
// is then not to be used.
[[nodiscard]] Result<AlgorithmIdentifier, PublicKeyFault> readAlgorithmIdentifierFields(
    DerReader& content);

// Reads a SubjectPublicKeyInfo's fields from reader, which holds the content of its SEQUENCE,
// in order: the AlgorithmIdentifier, then the subjectPublicKey. Octets after the
// subjectPublicKey stay in reader, for the caller to refuse or not. Fails with the field at
// fault, the first in order; the reader is then not to be used.
[[nodiscard]] Result<SubjectPublicKeyInfo, PublicKeyFault> readSubjectPublicKeyInfo(
    DerReader& content);

// Inline: the certificate walk reads an AlgorithmIdentifier in every certificate.

inline Result<AlgorithmIdentifier, PublicKeyFault> readAlgorithmIdentifierFields(
    DerReader& content) {
  AlgorithmIdentifier result;
  // algorithm OBJECT IDENTIFIER
  const auto algorithm = content.readContent(identifier::kObjectIdentifier);
  if (!algorithm || !isValidObjectIdentifierContent(*algorithm)) return PublicKeyFault::kAlgorithm;
  result.algorithm = *algorithm;
  // parameters ANY DEFINED BY algorithm OPTIONAL
  if (!content.atEnd()) {
    AlgorithmParameters parameters;
    if (!content.readAnyContent(parameters.identifier, parameters.content)) {
      return PublicKeyFault::kParameters;
    }
    result.parameters = parameters;
  }
  return result;
}

inline Result<SubjectPublicKeyInfo, PublicKeyFault> readSubjectPublicKeyInfo(DerReader& content) {
  SubjectPublicKeyInfo result;
  // algorithm AlgorithmIdentifier
  const auto algorithmContent = content.readContent(identifier::kSequence);
  if (!algorithmContent) return PublicKeyFault::kAlgorithmIdentifier;
  DerReader algorithm(*algorithmContent);
  auto fields = readAlgorithmIdentifierFields(algorithm);
  if (!fields.ok()) return fields.failure();
  result.algorithm = fields.value();
  result.algorithmWhole = algorithm.atEnd();
  // subjectPublicKey BIT STRING
  const auto key = content.readBitString();
  if (!key) return PublicKeyFault::kSubjectPublicKey;
  result.subjectPublicKey = *key;
  return result;
}

}  // namespace certlist
