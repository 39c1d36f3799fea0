/*
 * Sorts a name's attributes into one slot per labelled type, in a single pass, as views and
 * pointers rather than copies.
 */
#include "names/name_text_1_grouped_attributes.h"

#include <optional>

#include "names/attribute_labels.h"

namespace certlist {

namespace {

void addAttribute(GroupedName& grouped, const NameAttribute& attribute) {
  const std::optional<LabelledType> labelled = labelledTypeOf(attribute.type);
  if (!labelled) {
    // The address is kept after this call, so attribute must be the name's own element, not a
    // temporary copy.
    grouped.otherAttributes.push_back(&attribute);
    return;
  }
  const std::string_view value = attribute.value;
  switch (*labelled) {
    case LabelledType::commonName:
      // Assigned, not appended: of the values "a" and then "b" only "b" stays. A later empty value
      // also replaces an earlier one, and the type then drops out of the text.
      grouped.commonName = value;
      return;
    case LabelledType::serialNumber:
      grouped.serialNumber = value;
      return;
    case LabelledType::countryName:
      grouped.countryName.push_back(value);
      return;
    case LabelledType::stateOrProvinceName:
      grouped.stateOrProvinceName.push_back(value);
      return;
    case LabelledType::localityName:
      grouped.localityName.push_back(value);
      return;
    case LabelledType::streetAddress:
      grouped.streetAddress.push_back(value);
      return;
    case LabelledType::postalCode:
      grouped.postalCode.push_back(value);
      return;
    case LabelledType::organizationName:
      grouped.organizationName.push_back(value);
      return;
    case LabelledType::organizationalUnitName:
      grouped.organizationalUnitName.push_back(value);
      return;
  }
}

}  // namespace

GroupedName groupNameAttributes(const DecodedName& name) {
  GroupedName grouped;
  // Attributes are visited in certificate order, which is what gives the lists their order and
  // makes "last value" meaningful.
  for (const NameAttribute& attribute : name.attributes()) addAttribute(grouped, attribute);
  return grouped;
}

}  // namespace certlist
