#include "der/accepted_element_reader.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "der/der_reader.h"
#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::der;
using testing::hex;
using testing::Octets;

// Each row a range of elements that DerReader accepts; AcceptedElementReader must hand out the
// same identifiers and the same content views, element after element, and end where it ends.
TEST(AcceptedElementReader, ReadsAsDerReaderDoes) {
  struct Row {
    const char* comment;
    Octets range;
  };
  const Row rows[] = {
      // Empty contents, and an empty range.
      {"empty range", {}},
      {"empty contents", hex("30 00 04 00 A0 00")},
      // The short form at its end and the long form at its start, each length octet count at
      // its boundaries.
      {"127 and 128 octets", testing::cat({der(0x04, Octets(127, 1)), der(0x04, Octets(128, 2))})},
      {"255 and 256 octets", testing::cat({der(0x0C, Octets(255, 3)), der(0x13, Octets(256, 4))})},
      {"65,535 and 65,536 octets",
       testing::cat({der(0x16, Octets(65535, 5)), der(0x1E, Octets(65536, 6))})},
      {"16,777,215 and 16,777,216 octets",
       testing::cat({der(0x04, Octets(16777215, 7)), der(0x04, Octets(16777216, 8))})},
      // Elements inside elements: only the outer ones are read here.
      {"nested", hex("31 08 30 06 06 01 2A 13 01 41 30 00")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.comment);
    const Bytes range(row.range.data(), row.range.size());
    DerReader plain(range);
    AcceptedElementReader accepted(range);
    while (!plain.atEnd()) {
      ASSERT_FALSE(accepted.atEnd());
      std::uint8_t plainIdentifier = 0;
      Bytes plainContent;
      ASSERT_TRUE(plain.readAnyContent(plainIdentifier, plainContent));
      std::uint8_t acceptedIdentifier = 0;
      const Bytes acceptedContent = accepted.readContent(acceptedIdentifier);
      EXPECT_EQ(acceptedIdentifier, plainIdentifier);
      EXPECT_EQ(acceptedContent.data(), plainContent.data());
      EXPECT_EQ(acceptedContent.size(), plainContent.size());
    }
    EXPECT_TRUE(accepted.atEnd());
  }
}

}  // namespace
}  // namespace certlist
