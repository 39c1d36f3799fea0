#include "names/name_text.h"

#include <array>
#include <optional>

#include "der/der_reader.h"
#include "names/attribute_labels.h"
#include "names/attribute_text.h"
#include "names/escaping.h"
#include "names/name_text_1_grouped_attributes.h"
#include "names/name_text_2_arranged_rdns.h"
#include "names/name_text_3_rdn_list_text.h"

namespace certlist {

std::string nameText(const DecodedName& name) {
  return rdnListText(arrangeRDNs(groupNameAttributes(name)));
}

void appendNameText(std::string& text, const DecodedName& name) {
  appendRdnListText(text, arrangeRDNs(groupNameAttributes(name)));
}

namespace {

// The labelled types gathered into lists, in the order they are written: the reverse of the
// order in which they are arranged.
constexpr std::array<LabelledType, 7> kListsAsWritten = {
    LabelledType::organizationalUnitName,
    LabelledType::organizationName,
    LabelledType::postalCode,
    LabelledType::streetAddress,
    LabelledType::localityName,
    LabelledType::stateOrProvinceName,
    LabelledType::countryName,
};

// Stands for a type without a label among the LabelledType values, all below 32.
constexpr std::uint32_t kUnlabelled = 0;

// Writes the RDNs of the arranged list one after another, "," between them.
class RdnWriter {
 public:
  explicit RdnWriter(std::string& text) : text_(text) {}

  void beginRdn() {
    if (!first_) text_ += ',';
    first_ = false;
  }
  void labelled(LabelledType type, std::string_view value) {
    text_ += labelOf(type);
    text_ += '=';
    appendEscapedAttributeValue(text_, value);
  }

 private:
  std::string& text_;
  bool first_ = true;
};

}  // namespace

void NameTextWriter::append(std::string& text, std::span<const AttributeView> attributes) {
  // One pass looks up every type and notes which labelled types occur; a list type that does
  // not occur, as most do not, costs no pass of its own.
  types_.clear();
  std::uint32_t present = 0;
  for (const AttributeView& attribute : attributes) {
    const std::optional<LabelledType> labelled = labelledTypeOfContent(attribute.type);
    const std::uint32_t type = labelled ? static_cast<std::uint32_t>(*labelled) : kUnlabelled;
    types_.push_back(type);
    present |= std::uint32_t{1} << type;
  }
  const auto occurs = [present](std::uint32_t type) {
    return (present & (std::uint32_t{1} << type)) != 0;
  };
  RdnWriter rdns(text);
  // serialNumber and commonName: the last value of each, written when it is not empty.
  for (const LabelledType single : {LabelledType::serialNumber, LabelledType::commonName}) {
    const auto type = static_cast<std::uint32_t>(single);
    if (!occurs(type)) continue;
    std::string_view last;
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      if (types_[i] == type) last = attributes[i].value;
    }
    if (last.empty()) continue;
    rdns.beginRdn();
    rdns.labelled(single, last);
  }
  // Each list type: all its values as members of one RDN, in certificate order.
  for (const LabelledType list : kListsAsWritten) {
    const auto type = static_cast<std::uint32_t>(list);
    if (!occurs(type)) continue;
    bool firstMember = true;
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      if (types_[i] != type) continue;
      if (firstMember) {
        rdns.beginRdn();
      } else {
        text += '+';
      }
      firstMember = false;
      rdns.labelled(list, attributes[i].value);
    }
  }
  // The other attributes, one RDN each, the last in the certificate first.
  if (!occurs(kUnlabelled)) return;
  for (std::size_t i = attributes.size(); i > 0; --i) {
    if (types_[i - 1] != kUnlabelled) continue;
    rdns.beginRdn();
    const AttributeView& attribute = attributes[i - 1];
    appendAttributeText(text, *parseObjectIdentifierContent(attribute.type), attribute.value);
  }
}

}  // namespace certlist
