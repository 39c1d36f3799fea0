/*
 * Reads one OBJECT IDENTIFIER and returns its content octets undecoded, refusing empty content and
 * a last octet that leaves a sub-identifier open.
 */
#include "certificates/extension_object_identifier.h"

namespace certlist {

namespace {
constexpr std::uint8_t kMoreOctetsFollow = 0x80;
}  // namespace

std::optional<Bytes> readExtensionObjectIdentifier(DerReader& reader) {
  const auto content = reader.readContent(identifier::kObjectIdentifier);
  if (!content || content->empty() || (content->back() & kMoreOctetsFollow) != 0) {
    return std::nullopt;
  }
  return content;
}

}  // namespace certlist
