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
// its value, the last RDN first, with backslash escapes. Never fails.
std::string nameText(const DecodedName& name);
// As nameText, appended to text.
void appendNameText(std::string& text, const DecodedName& name);

// Writes the same text for the attributes of a checked Name element, in encoded order, without
// grouping them into lists: the type of each attribute is looked up once, then a few passes
// over the types write the RDNs in their order. Its room is kept from one name to the next, so
// writing many names allocates only while they grow. This is how the listing writes subjects.
class NameTextWriter {
 public:
  void append(std::string& text, std::span<const AttributeView> attributes);

 private:
  // For each attribute, its LabelledType, or kUnlabelled.
  std::vector<std::uint32_t> types_;
};

}  // namespace certlist
