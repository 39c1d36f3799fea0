#include "certificates/name_decoding.h"

#include "certificates/attribute_value.h"
#include "certificates/der_reader.h"

namespace certlist {

namespace {

constexpr const char* kInvalidRdnSequence = "x509: invalid RDNSequence";
constexpr const char* kInvalidAttribute = "x509: invalid RDNSequence: invalid attribute";
constexpr const char* kInvalidAttributeType = "x509: invalid RDNSequence: invalid attribute type";
constexpr const char* kInvalidAttributeValue = "x509: invalid RDNSequence: invalid attribute value";

// AttributeTypeAndValue ::= SEQUENCE { type AttributeType, value AttributeValue }
Result<NameAttribute> decodeAttribute(Bytes content) {
  DerReader attribute(content);
  auto type = attribute.readObjectIdentifier();
  if (!type) return Failure(kInvalidAttributeType);
  std::uint8_t valueIdentifier = 0;
  Bytes valueContent;
  if (!attribute.readAnyContent(valueIdentifier, valueContent)) {
    return Failure(kInvalidAttributeValue);
  }
  auto value = decodeAttributeValue(valueIdentifier, valueContent);
  if (!value.ok()) {
    return Failure(std::string(kInvalidAttributeValue) + ": " + value.failure().text,
                   value.failure().raisedAt);
  }
  return NameAttribute{std::move(*type), std::move(value.value())};
}

// RelativeDistinguishedName ::= SET SIZE (1..MAX) OF AttributeTypeAndValue
Check decodeRdn(Bytes content, DecodedName& name) {
  name.beginRdn();
  DerReader members(content);
  while (!members.atEnd()) {
    const auto attributeContent = members.readContent(identifier::kSequence);
    if (!attributeContent) return Failure(kInvalidAttribute);
    auto attribute = decodeAttribute(*attributeContent);
    if (!attribute.ok()) return std::move(attribute.failure());
    name.appendToLastRdn(std::move(attribute.value()));
  }
  return {};
}

// An OBJECT IDENTIFIER of one octet and an empty value: the least an attribute content holds.
constexpr std::size_t kSmallestAttributeContent = 5;

// How many RDNs and attributes the RDNSequence holds, counted over the element headers alone
// so the name is allocated once at its size. Counting stops where the structure breaks (the
// decoding then reports why), and attributes too small to decode are not counted, so hostile
// input cannot reserve more than a valid name of its size would need.
void reserveForRdns(Bytes rdnSequence, DecodedName& name) {
  std::size_t rdnCount = 0;
  std::size_t attributeCount = 0;
  DerReader rdns(rdnSequence);
  while (!rdns.atEnd()) {
    const auto rdnContent = rdns.readContent(identifier::kSet);
    if (!rdnContent) break;
    ++rdnCount;
    DerReader members(*rdnContent);
    while (!members.atEnd()) {
      const auto attribute = members.readContent(identifier::kSequence);
      if (!attribute) break;
      if (attribute->size() >= kSmallestAttributeContent) ++attributeCount;
    }
  }
  name.reserve(rdnCount, attributeCount);
}

}  // namespace

// Name ::= CHOICE { rdnSequence RDNSequence }
// RDNSequence ::= SEQUENCE OF RelativeDistinguishedName
Result<DecodedName> decodeName(Bytes nameElement) {
  const auto content = DerReader(nameElement).readContent(identifier::kSequence);
  if (!content) return Failure(kInvalidRdnSequence);
  DerReader rdns(*content);
  DecodedName name;
  reserveForRdns(*content, name);
  while (!rdns.atEnd()) {
    const auto rdnContent = rdns.readContent(identifier::kSet);
    if (!rdnContent) return Failure(kInvalidRdnSequence);
    if (auto rdn = decodeRdn(*rdnContent, name); !rdn.ok()) return std::move(rdn.failure());
  }
  return name;
}

}  // namespace certlist
