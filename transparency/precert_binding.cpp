#include "transparency/precert_binding.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "der/der_reader.h"
#include "der/element_header.h"

namespace certlist {

namespace {

constexpr const char* kNotCertificate = "pre_certificate is not a certificate";
constexpr const char* kNoPoison = "pre_certificate has no poison extension";
constexpr const char* kTwoPoisons = "pre_certificate has more than one poison extension";
constexpr const char* kMismatch = "pre_certificate does not match the logged TBSCertificate";

// RFC 6962 3.1: the precertificate poison extension.
constexpr std::uint32_t kPoison[] = {1, 3, 6, 1, 4, 1, 11129, 2, 4, 3};
// extensions [3] EXPLICIT Extensions: context-specific, constructed, tag 3.
constexpr std::uint8_t kExtensionsField = 0xA3;

// The element at the front of rest, whole, taken off rest; nothing when the element rules
// refuse it or it runs past rest.
std::optional<Bytes> takeElement(Bytes& rest, std::uint8_t& identifier) {
  ElementHeader header;
  if (readElementHeader(rest, header) != HeaderRead::kComplete ||
      header.elementSize() > rest.size()) {
    return std::nullopt;
  }
  const Bytes element = rest.first(static_cast<std::size_t>(header.elementSize()));
  rest = rest.subspan(element.size());
  identifier = header.identifier;
  return element;
}

std::size_t contentOffsetOf(Bytes element) {
  ElementHeader header;
  (void)readElementHeader(element, header);
  return header.headerSize;
}

// Compares octets given piece by piece with the front of an expected range.
class ExpectedOctets {
 public:
  explicit ExpectedOctets(Bytes expected) : rest_(expected) {}

  // The next octets must be these.
  void take(Bytes octets) {
    if (matches_ && octets.size() <= rest_.size() &&
        sameOctets(rest_.first(octets.size()), octets)) {
      rest_ = rest_.subspan(octets.size());
    } else {
      matches_ = false;
    }
  }
  // The identifier and length octets of an element of contentLength content octets.
  void takeHeader(std::uint8_t identifier, std::size_t contentLength) {
    const std::uint8_t identifierOctet[] = {identifier};
    take(identifierOctet);
    take(derLengthOctets(static_cast<std::uint32_t>(contentLength)).view());
  }
  // Whether every piece matched and nothing expected is left.
  bool matchedWhole() const { return matches_ && rest_.empty(); }

 private:
  Bytes rest_;
  bool matches_ = true;
};

std::size_t elementSizeFor(std::size_t contentLength) {
  return 1 + derLengthOctets(static_cast<std::uint32_t>(contentLength)).size + contentLength;
}

// The TBSCertificate's content cut around its extensions field, and the poison extension's
// place in the Extensions SEQUENCE's content.
struct PoisonedTbs {
  Bytes beforeExtensions;  // the fields before [3], whole
  Bytes afterExtensions;   // whatever follows [3], whole (nothing in a valid certificate)
  Bytes beforePoison;      // the extensions before the poison, whole
  Bytes afterPoison;       // the extensions after it
};

}  // namespace

Check bindPrecertificate(Bytes preCertificate, Bytes tbsCertificate) {
  // Certificate ::= SEQUENCE { tbsCertificate TBSCertificate,
  //   signatureAlgorithm AlgorithmIdentifier, signatureValue BIT STRING }
  DerReader outer(preCertificate);
  const auto certificate = outer.readContent(identifier::kSequence);
  if (!certificate || !outer.atEnd()) return Failure(kNotCertificate);
  DerReader fields(*certificate);
  const auto tbs = fields.readContent(identifier::kSequence);
  if (!tbs || !fields.readContent(identifier::kSequence) || !fields.readBitString() ||
      !fields.atEnd()) {
    return Failure(kNotCertificate);
  }

  // TBSCertificate ::= SEQUENCE { ..., extensions [3] EXPLICIT Extensions OPTIONAL }, the
  // fields up to [3] taken whole as they stand.
  PoisonedTbs cut;
  std::optional<Bytes> extensions;
  Bytes rest = *tbs;
  while (!rest.empty()) {
    std::uint8_t identifier = 0;
    const auto element = takeElement(rest, identifier);
    if (!element || (identifier == kExtensionsField && extensions)) {
      return Failure(kNotCertificate);
    }
    if (identifier == kExtensionsField) {
      extensions = element;
      cut.beforeExtensions = tbs->first(static_cast<std::size_t>(element->data() - tbs->data()));
      cut.afterExtensions = rest;
    }
  }
  if (!extensions) return Failure(kNoPoison);

  // Extensions ::= SEQUENCE SIZE (1..MAX) OF Extension, alone in [3].
  DerReader field(extensions->subspan(contentOffsetOf(*extensions)));
  const auto list = field.readContent(identifier::kSequence);
  if (!list || !field.atEnd() || list->empty()) return Failure(kNotCertificate);
  // Extension ::= SEQUENCE { extnID OBJECT IDENTIFIER, critical BOOLEAN DEFAULT FALSE,
  //   extnValue OCTET STRING }: only extnID is read.
  std::optional<Bytes> poison;
  Bytes extensionsLeft = *list;
  while (!extensionsLeft.empty()) {
    std::uint8_t identifier = 0;
    const auto extension = takeElement(extensionsLeft, identifier);
    if (!extension || identifier != identifier::kSequence) return Failure(kNotCertificate);
    DerReader extensionFields(extension->subspan(contentOffsetOf(*extension)));
    const auto extnId = extensionFields.readContent(identifier::kObjectIdentifier);
    if (!extnId || !isValidObjectIdentifierContent(*extnId)) return Failure(kNotCertificate);
    if (!hasArcs(*extnId, kPoison)) continue;
    if (poison) return Failure(kTwoPoisons);
    poison = extension;
    cut.beforePoison = list->first(static_cast<std::size_t>(extension->data() - list->data()));
    cut.afterPoison = extensionsLeft;
  }
  if (!poison) return Failure(kNoPoison);

  // The TBSCertificate without the poison, its lengths shortened, against the logged one.
  const std::size_t listLength = cut.beforePoison.size() + cut.afterPoison.size();
  const std::size_t fieldLength = elementSizeFor(listLength);
  const std::size_t tbsLength = cut.beforeExtensions.size() +
                                (listLength == 0 ? 0 : elementSizeFor(fieldLength)) +
                                cut.afterExtensions.size();
  ExpectedOctets expected(tbsCertificate);
  expected.takeHeader(identifier::kSequence, tbsLength);
  expected.take(cut.beforeExtensions);
  if (listLength != 0) {
    expected.takeHeader(kExtensionsField, fieldLength);
    expected.takeHeader(identifier::kSequence, listLength);
    expected.take(cut.beforePoison);
    expected.take(cut.afterPoison);
  }
  expected.take(cut.afterExtensions);
  if (!expected.matchedWhole()) return Failure(kMismatch);
  return {};
}

}  // namespace certlist
