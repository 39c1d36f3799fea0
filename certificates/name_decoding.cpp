#include "certificates/name_decoding.h"

#include <string>
#include <utility>

#include "certificates/attribute_value.h"
#include "der/accepted_element_reader.h"
#include "der/der_reader.h"

namespace certlist {

namespace {

constexpr const char* kInvalidRdnSequence = "x509: invalid RDNSequence";
constexpr const char* kInvalidAttribute = "x509: invalid RDNSequence: invalid attribute";
constexpr const char* kInvalidAttributeType = "x509: invalid RDNSequence: invalid attribute type";
constexpr const char* kInvalidAttributeValue = "x509: invalid RDNSequence: invalid attribute value";

// Whether a walk tests the attribute types and values, or takes them as a check already passed.
enum class Values { kCheck, kTrust };

// Walks the content of a Name element by the decoding steps, handing each RDN and each
// attribute to visitor (beginRdn(), then attribute(type content, value identifier, value
// content) per member) once the steps before it have passed. One pass, no recursion, nothing
// allocated on success.
template <Values values, class Visitor>
Check walkName(Bytes rdnSequenceContent, Visitor& visitor) {
  DerReader rdns(rdnSequenceContent);
  while (!rdns.atEnd()) {
    // RelativeDistinguishedName ::= SET SIZE (1..MAX) OF AttributeTypeAndValue
    const auto rdnContent = rdns.readContent(identifier::kSet);
    if (!rdnContent) return Failure(kInvalidRdnSequence);
    visitor.beginRdn();
    DerReader members(*rdnContent);
    while (!members.atEnd()) {
      // AttributeTypeAndValue ::= SEQUENCE { type AttributeType, value AttributeValue }
      const auto attributeContent = members.readContent(identifier::kSequence);
      if (!attributeContent) return Failure(kInvalidAttribute);
      DerReader attribute(*attributeContent);
      const auto type = attribute.readContent(identifier::kObjectIdentifier);
      if (!type) return Failure(kInvalidAttributeType);
      if constexpr (values == Values::kCheck) {
        if (!isValidObjectIdentifierContent(*type)) return Failure(kInvalidAttributeType);
      }
      // Octets after the value element are not looked at.
      std::uint8_t valueIdentifier = 0;
      Bytes valueContent;
      if (!attribute.readAnyContent(valueIdentifier, valueContent)) {
        return Failure(kInvalidAttributeValue);
      }
      if constexpr (values == Values::kCheck) {
        if (Check value = checkAttributeValue(valueIdentifier, valueContent); !value.ok()) {
          return Failure(std::string(kInvalidAttributeValue) + ": " + value.failure().text,
                         value.failure().raisedAt);
        }
      }
      visitor.attribute(*type, valueIdentifier, valueContent);
    }
  }
  return {};
}

// The same walk over the content of a Name element that checkName accepted, handing visitor the
// same calls, without the tests that passed then: the listing walks each subject a second time
// to write its text, and only the element reads cost anything there.
template <class Visitor>
void walkAcceptedName(Bytes rdnSequenceContent, Visitor& visitor) {
  AcceptedElementReader rdns(rdnSequenceContent);
  while (!rdns.atEnd()) {
    AcceptedElementReader members(rdns.readContent());
    visitor.beginRdn();
    while (!members.atEnd()) {
      AcceptedElementReader attribute(members.readContent());
      const Bytes type = attribute.readContent();
      std::uint8_t valueIdentifier = 0;
      const Bytes valueContent = attribute.readContent(valueIdentifier);
      visitor.attribute(type, valueIdentifier, valueContent);
    }
  }
}

// Keeps nothing: the walk's checks are the whole point.
struct NoVisitor {
  void beginRdn() {}
  void attribute(Bytes, std::uint8_t, Bytes) {}
};

// Appends each RDN and attribute to a DecodedName.
struct NameBuilder {
  DecodedName& name;

  void beginRdn() { name.beginRdn(); }
  void attribute(Bytes type, std::uint8_t valueIdentifier, Bytes valueContent) {
    NameAttribute& member = name.addToLastRdn();
    member.type = std::move(*parseObjectIdentifierContent(type));
    appendAttributeValueText(member.value, valueIdentifier, valueContent);
  }
};

// Appends a view of each attribute; BMPString texts go into room reserved beforehand, so the
// views into it stay valid.
struct ViewBuilder {
  std::vector<AttributeView>& attributes;
  std::string& decodedValues;

  void beginRdn() {}
  void attribute(Bytes type, std::uint8_t valueIdentifier, Bytes valueContent) {
    // checkName checked every value but a TeletexString's as UTF-8, or as a subset of it.
    const TextForm form =
        valueIdentifier == identifier::kTeletexString ? TextForm::kAnyOctets : TextForm::kUtf8;
    if (valueIdentifier != identifier::kBmpString) {
      attributes.push_back({type, asText(valueContent), form});
      return;
    }
    const std::size_t start = decodedValues.size();
    appendAttributeValueText(decodedValues, valueIdentifier, valueContent);
    attributes.push_back({type, std::string_view(decodedValues).substr(start), form});
  }
};

// Name ::= CHOICE { rdnSequence RDNSequence }
// RDNSequence ::= SEQUENCE OF RelativeDistinguishedName
std::optional<Bytes> readRdnSequenceContent(Bytes nameElement) {
  return DerReader(nameElement).readContent(identifier::kSequence);
}

}  // namespace

Result<DecodedName> decodeName(Bytes nameElement) {
  const auto content = readRdnSequenceContent(nameElement);
  if (!content) return Failure(kInvalidRdnSequence);
  DecodedName name;
  NameBuilder builder{name};
  if (Check walk = walkName<Values::kCheck>(*content, builder); !walk.ok()) {
    return std::move(walk.failure());
  }
  return name;
}

Check checkName(Bytes nameElement) {
  const auto content = readRdnSequenceContent(nameElement);
  if (!content) return Failure(kInvalidRdnSequence);
  return checkNameContent(*content);
}

Check checkNameContent(Bytes rdnSequenceContent) {
  NoVisitor nothing;
  return walkName<Values::kCheck>(rdnSequenceContent, nothing);
}

void decodeCheckedName(Bytes nameElement, DecodedName& name) {
  name.clear();
  NameBuilder builder{name};
  (void)walkName<Values::kTrust>(*readRdnSequenceContent(nameElement), builder);
}

}  // namespace certlist

namespace certlist {

void AttributeViews::reserveFor(std::size_t nameElementSize) {
  attributes_.reserve(maximumAttributes(nameElementSize));
  decodedValues_.reserve(nameElementSize + nameElementSize / 2);
}

void AttributeViews::fill(Bytes nameElement) {
  attributes_.clear();
  decodedValues_.clear();
  // UTF-16 code units of two octets become at most three octets of UTF-8, so the BMPString
  // texts of a name never take more than one and a half times its element: reserving that
  // keeps the room from moving under the views.
  decodedValues_.reserve(nameElement.size() + nameElement.size() / 2);
  ViewBuilder builder{attributes_, decodedValues_};
  walkAcceptedName(AcceptedElementReader(nameElement).readContent(), builder);
}

}  // namespace certlist
