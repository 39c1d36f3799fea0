#include "fuzz/attribute_value_exercise.h"

#include <cstdint>
#include <string_view>

#include "certificates/attribute_value.h"
#include "names/escaping.h"
#include "names/name_text.h"
#include "names/unlabelled_form.h"

namespace certlist::fuzzing {

namespace {

// Labelled and unlabelled types, so both forms of attributeText run.
const ObjectIdentifier kTypes[] = {
    {{2, 5, 4, 3}},
    {{2, 5, 4, 5}},
    {{2, 5, 4, 6}},
    {{2, 5, 4, 11}},
    {{2, 5, 4, 12}},
    {{2, 5, 4, 3, 0}},
    {{1, 2, 840, 113549, 1, 9, 1}},
    {{2, 268435375}},
};

}  // namespace

void exerciseAttributeValue(Bytes input) {
  if (input.size() < 2) return;
  const std::uint8_t identifier = input[0];
  const std::uint8_t selector = input[1];
  const Bytes content = input.subspan(2);

  // Raw octets straight into the text functions, as a TeletexString value brings them.
  const std::string_view raw = asText(content);
  (void)escapeAttributeValue(raw);
  (void)unlabelledAttributeText(kTypes[selector % 8], raw);

  auto value = decodeAttributeValue(identifier, content);
  if (!value.ok()) return;
  const DecodedName name{{
      {{kTypes[selector % 8], value.value()}},
      {},
      {{kTypes[(selector >> 3) % 8], value.value()}, {kTypes[(selector >> 6) % 4], ""}},
  }};
  (void)nameText(name);
}

}  // namespace certlist::fuzzing
