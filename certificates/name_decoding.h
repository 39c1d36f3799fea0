#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "basics/bytes.h"
#include "basics/result.h"
#include "basics/utf8.h"
#include "certificates/decoded_name.h"

namespace certlist {

// Decodes a whole Name element (identifier, length and content octets) into its RDNs and
// attributes, in encoded order. Fails with an "x509: invalid RDNSequence" text.
Result<DecodedName> decodeName(Bytes nameElement);

// Runs every check of decodeName, in the same order and with the same texts, and builds
// nothing: the certificate walk keeps names as their elements and decodes them when it writes.
Check checkName(Bytes nameElement);

// As checkName, for the content of a Name element (the RDNSequence's content octets) that the
// caller read as a SEQUENCE element itself.
Check checkNameContent(Bytes rdnSequenceContent);

// Decodes a Name element that checkName accepted into name, replacing what name held and
// reusing its room, so that decoding one name after another allocates only while they grow.
void decodeCheckedName(Bytes nameElement, DecodedName& name);

// The most attributes a Name element of that many octets can hold: the smallest
// AttributeTypeAndValue, 30 05 06 01 xx 13 00, takes seven.
constexpr std::size_t maximumAttributes(std::size_t nameElementSize) {
  return nameElementSize / 7;
}

// One attribute of a Name element that checkName accepted, as views: the content octets of its
// type and its value text.
struct AttributeView {
  Bytes type;
  std::string_view value;
  // Well-formed UTF-8 unless it stood as a TeletexString, whose octets are not checked.
  TextForm form = TextForm::kAnyOctets;
};

// The attributes of a Name element that checkName accepted, in encoded order with the RDN
// boundaries left out (the name text does not look at them), as views into the element. The
// text of a BMPString value, the one kind whose text is not its content octets, is decoded into
// room the views share. Filled for one name after another, it allocates only while they grow.
class AttributeViews {
 public:
  // Replaces the views by those of nameElement.
  void fill(Bytes nameElement);
  // Takes up front all the room that filling with any name element of up to that many octets
  // needs, so that no later fill allocates.
  void reserveFor(std::size_t nameElementSize);
  std::span<const AttributeView> attributes() const { return attributes_; }

 private:
  std::vector<AttributeView> attributes_;
  std::string decodedValues_;
};

}  // namespace certlist
