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
constexpr std::size_t kTypeSlots = 32;

// Writes the RDNs of the arranged list one after another, "," between them.
class RdnWriter {
 public:
  explicit RdnWriter(std::string& text) : text_(text) {}

  void beginRdn() {
    if (!first_) text_ += ',';
    first_ = false;
  }
  void labelled(LabelledType type, const AttributeView& attribute) {
    text_ += labelOf(type);
    text_ += '=';
    appendEscapedAttributeValue(text_, attribute.value, attribute.form);
  }

 private:
  std::string& text_;
  bool first_ = true;
};

}  // namespace

void NameTextWriter::append(std::string& text, std::span<const AttributeView> attributes) {
  // One pass looks up every type and threads the attributes of each type into a chain, in
  // certificate order (the unlabelled ones in reverse, as they are written); then each chain is
  // written by following it. A type that does not occur, as most do not, costs nothing more.
  next_.resize(attributes.size());
  std::array<std::size_t, kTypeSlots> first;  // valid for the types in present only
  std::array<std::size_t, kTypeSlots> last;
  std::uint32_t present = 0;
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    const std::optional<LabelledType> labelled = labelledTypeOfContent(attributes[i].type);
    const std::uint32_t type = labelled ? static_cast<std::uint32_t>(*labelled) : kUnlabelled;
    const std::uint32_t bit = std::uint32_t{1} << type;
    if (type == kUnlabelled) {
      next_[i] = (present & bit) != 0 ? first[type] : kEndOfChain;
      first[type] = i;
    } else {
      if ((present & bit) == 0) {
        first[type] = i;
      } else {
        next_[last[type]] = i;
      }
      next_[i] = kEndOfChain;
      last[type] = i;
    }
    present |= bit;
  }
  const auto occurs = [present](std::uint32_t type) {
    return (present & (std::uint32_t{1} << type)) != 0;
  };
  RdnWriter rdns(text);
  // serialNumber and commonName: the last value of each, written when it is not empty.
  for (const LabelledType single : {LabelledType::serialNumber, LabelledType::commonName}) {
    const auto type = static_cast<std::uint32_t>(single);
    if (!occurs(type) || attributes[last[type]].value.empty()) continue;
    rdns.beginRdn();
    rdns.labelled(single, attributes[last[type]]);
  }
  // Each list type: all its values as members of one RDN, in certificate order.
  for (const LabelledType list : kListsAsWritten) {
    const auto type = static_cast<std::uint32_t>(list);
    if (!occurs(type)) continue;
    rdns.beginRdn();
    for (std::size_t i = first[type]; i != kEndOfChain; i = next_[i]) {
      if (i != first[type]) text += '+';
      rdns.labelled(list, attributes[i]);
    }
  }
  // The other attributes, one RDN each, the last in the certificate first.
  if (!occurs(kUnlabelled)) return;
  for (std::size_t i = first[kUnlabelled]; i != kEndOfChain; i = next_[i]) {
    rdns.beginRdn();
    const AttributeView& attribute = attributes[i];
    appendUnlabelledMemberText(text, attribute.type, attribute.value, attribute.form);
  }
}

}  // namespace certlist
