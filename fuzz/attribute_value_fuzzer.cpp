// Attribute value decoding and the name text functions on arbitrary values: the first octet is
// the value's identifier, the second picks the attribute types, the rest is the content.

#include <cstddef>
#include <cstdint>

#include "certificates/attribute_value.h"
#include "names/escaping.h"
#include "names/name_text.h"
#include "names/unlabelled_form.h"

namespace {

// Labelled and unlabelled types, so both forms of attributeText run.
const certlist::ObjectIdentifier kTypes[] = {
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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t identifier = data[0];
  const std::uint8_t selector = data[1];
  const certlist::Bytes content{data + 2, size - 2};

  // Raw octets straight into the text functions, as a TeletexString value brings them.
  const std::string_view raw(reinterpret_cast<const char*>(content.data()), content.size());
  (void)certlist::escapeAttributeValue(raw);
  (void)certlist::unlabelledAttributeText(kTypes[selector % 8], raw);

  auto value = certlist::decodeAttributeValue(identifier, content);
  if (!value.ok()) return 0;
  const certlist::DecodedName name{{
      {{kTypes[selector % 8], value.value()}},
      {},
      {{kTypes[(selector >> 3) % 8], value.value()}, {kTypes[(selector >> 6) % 4], ""}},
  }};
  (void)certlist::nameText(name);
  return 0;
}
