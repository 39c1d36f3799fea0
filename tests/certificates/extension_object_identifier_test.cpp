#include "certificates/extension_object_identifier.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::hex;
using testing::Octets;
using testing::toHex;
using testing::view;

struct OidRow {
  const char* element;
  bool accepted;
  const char* content;  // the content handed out, when accepted
};

// Names the row in the test output.
void PrintTo(const OidRow& row, std::ostream* os) {
  *os << row.element;
}

class ExtensionObjectIdentifierTest : public ::testing::TestWithParam<OidRow> {};

TEST_P(ExtensionObjectIdentifierTest, ReadsOrRefuses) {
  const Octets element = hex(GetParam().element);
  DerReader reader(view(element));
  const auto content = readExtensionObjectIdentifier(reader);
  ASSERT_EQ(content.has_value(), GetParam().accepted) << "element " << GetParam().element;
  if (content) {
    EXPECT_EQ(toHex(*content), GetParam().content) << "element " << GetParam().element;
  }
}

INSTANTIATE_TEST_SUITE_P(
    ExtensionOid, ExtensionObjectIdentifierTest,
    ::testing::Values(
        OidRow{"06 03 55 1D 0E", true, "551d0e"},
        // Not empty, and the last octet closes a sub-identifier.
        OidRow{"06 00", false, ""}, OidRow{"06 01 00", true, "00"},
        OidRow{"06 02 55 9D", false, ""}, OidRow{"06 02 55 1D", true, "551d"},
        // Sub-identifiers of any size: four octets and five, and a 128-bit UUID arc (2.25.x).
        OidRow{"06 05 2A FF FF FF 7F", true, "2affffff7f"},
        OidRow{"06 06 2A 81 80 80 80 00", true, "2a8180808000"},
        OidRow{"06 14 69 83 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 7F", true,
               "6983ffffffffffffffffffffffffffffffffff7f"},
        // Padding is kept, not normalised: the content is compared as it stands.
        OidRow{"06 04 55 1D 80 0E", true, "551d800e"},
        // The element rules and the identifier.
        OidRow{"04 03 55 1D 0E", false, ""}, OidRow{"26 03 55 1D 0E", false, ""},
        OidRow{"06 04 55 1D 0E", false, ""}, OidRow{"06", false, ""}));

}  // namespace
}  // namespace certlist
