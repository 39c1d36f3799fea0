#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "certificates/decoded_name.h"
#include "certificates/name_decoding.h"

namespace certlist {

// The one-line text of a subject name: attributes of the nine labelled types grouped by type in
// a fixed order, every other attribute as its dotted type and a hexadecimal DER re-encoding of
// its value, the last RDN first, with backslash escapes. Never fails. Three steps, each in the
// file of its number: the attributes grouped by type (name_text_1_grouped_attributes.h), the
// groups arranged into RDNs in the text's order (name_text_2_arranged_rdns.h), the RDNs written
// (name_text_3_rdn_list_text.h).
std::string nameText(const DecodedName& name);
// As nameText, appended to text.
void appendNameText(std::string& text, const DecodedName& name);

// The longest text a Name element of that many octets can give. A value octet becomes at most
// three text octets (U+FFFD for an octet that is not UTF-8; a BMPString code unit of two octets
// three octets of UTF-8, or six hexadecimal digits in the unlabelled form), and what an
// attribute writes besides its value (label or dotted type, "=", "=#" and the re-encoded
// header, a separator) stays within four times the octets of its type and element headers.
constexpr std::size_t maximumNameTextSize(std::size_t nameElementSize) {
  return 4 * nameElementSize;
}

// Writes the same text for the attributes of a checked Name element, in encoded order, without
// grouping them into lists: the type of each attribute is looked up once, then a few passes
// over the types write the RDNs in their order. Its room is kept from one name to the next, so
// writing many names allocates only while they grow. This is how the listing writes subjects.
class NameTextWriter {
 public:
  void append(std::string& text, std::span<const AttributeView> attributes);
  // Takes up front the room that writing any name element of up to that many octets needs.
  void reserveFor(std::size_t nameElementSize) {
    next_.reserve(maximumAttributes(nameElementSize));
  }

 private:
  static constexpr std::size_t kEndOfChain = SIZE_MAX;
  // For each attribute, the next one written in the same RDN (the same labelled type) or, for
  // a type without a label, the one before it in the certificate; kEndOfChain after the last.
  std::vector<std::size_t> next_;
};

}  // namespace certlist
