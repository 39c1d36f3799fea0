#include "certificates/extensions.h"

#include "certificates/der_reader.h"

namespace certlist {

namespace {
constexpr const char* kMalformedExtension = "x509: malformed extension";
}  // namespace

Check checkExtensions(Bytes content) {
  DerReader extensions(content);
  while (!extensions.atEnd()) {
    // Extension ::= SEQUENCE { extnID, critical BOOLEAN DEFAULT FALSE, extnValue OCTET STRING }
    if (!extensions.readContent(identifier::kSequence)) return Failure(kMalformedExtension);
  }
  return {};
}

}  // namespace certlist
