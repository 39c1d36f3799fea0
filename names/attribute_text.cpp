/*
 * Chooses a member's spelling by trial: the label lookup first, then the unlabelled form, whose
 * refusal leaves the text untouched so that the dotted type can still be written.
 */
#include "names/attribute_text.h"

#include <optional>

#include "der/object_identifier_text.h"
#include "names/attribute_labels.h"
#include "names/escaping.h"
#include "names/unlabelled_form.h"

namespace certlist {

void appendAttributeText(std::string& text, const ObjectIdentifier& type, std::string_view value) {
  if (const std::optional<LabelledType> labelled = labelledTypeOf(type)) {
    text += labelOf(*labelled);
  } else if (appendUnlabelledAttributeText(text, type, value)) {
    // The unlabelled form has already written its own "=#" and value, so the "=" and escaped value
    // below must not follow.
    return;
  } else {
    appendObjectIdentifierText(text, type);
  }
  text += '=';
  appendEscapedAttributeValue(text, value);
}

void appendUnlabelledMemberText(std::string& text, Bytes typeContent, std::string_view value,
                                TextForm form) {
  // Only a value not known to be UTF-8 can be refused, so with TextForm::kUtf8 the fallback below
  // never runs.
  if (appendUnlabelledAttributeTextOfContent(text, typeContent, value, form)) return;
  appendObjectIdentifierTextOfContent(text, typeContent);
  text += '=';
  appendEscapedAttributeValue(text, value, form);
}

std::string attributeText(const ObjectIdentifier& type, std::string_view value) {
  std::string text;
  appendAttributeText(text, type, value);
  return text;
}

}  // namespace certlist
