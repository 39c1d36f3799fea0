#pragma once

#include <optional>

#include "basics/bytes.h"
#include "der/der_reader.h"

namespace certlist {

// Reads an OBJECT IDENTIFIER inside extensions: an element 0x06 whose content is not empty and
// whose last octet closes a sub-identifier (high bit clear). Its arcs may be of any size (UUID
// OIDs under 2.25 carry 128-bit arcs), so it is returned as its content octets and compared as
// such. Fails when the element rules or this rule refuse it; the reader is then not used again.
// Inline: it runs for every extension and for the OIDs inside their values.
[[nodiscard]] inline std::optional<Bytes> readExtensionObjectIdentifier(DerReader& reader) {
  constexpr std::uint8_t kMoreOctetsFollow = 0x80;
  const auto content = reader.readContent(identifier::kObjectIdentifier);
  if (!content || content->empty() || (content->back() & kMoreOctetsFollow) != 0) {
    return std::nullopt;
  }
  return content;
}

}  // namespace certlist
