#include "der/object_identifier_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "der/der_reader.h"

namespace certlist {
namespace {

struct DottedRow {
  ObjectIdentifier type;
  std::string expectedText;
};

TEST(AttributeTypeDottedTextTest, WritesArcsInDecimalJoinedByFullStops) {
  const DottedRow rows[] = {
      {{{2, 5, 4, 3}}, "2.5.4.3"},
      {{{1, 2, 840, 113549, 1, 9, 1}}, "1.2.840.113549.1.9.1"},
      {{{0, 0}}, "0.0"},
      {{{1, 0, 10, 100}}, "1.0.10.100"},
      {{{2, 268435455}}, "2.268435455"},
      {{{2, 4294967295}}, "2.4294967295"},
  };
  for (const DottedRow& row : rows) {
    SCOPED_TRACE(row.expectedText);
    EXPECT_EQ(objectIdentifierText(row.type), row.expectedText);
  }
}

struct ContentRow {
  std::vector<std::uint8_t> content;
  std::string expectedText;
};

TEST(AttributeTypeDottedTextTest, WrittenFromTheContentOctetsAsFromTheArcs) {
  const ContentRow rows[] = {
      // The first sub-identifier's two arcs, on either side of 40 and 80.
      {{0x00}, "0.0"},
      {{0x27}, "0.39"},
      {{0x28}, "1.0"},
      {{0x4F}, "1.39"},
      {{0x50}, "2.0"},
      {{0x7F}, "2.47"},
      {{0x81, 0x00}, "2.48"},
      {{0xFF, 0xFF, 0xFF, 0x7F}, "2.268435375"},
      // Superfluous 0x80 octets add nothing.
      {{0x80, 0x01}, "0.1"},
      {{0x2A, 0x80, 0x80, 0x80, 0x05}, "1.2.5"},
      // Later sub-identifiers of one to four octets, the largest of each.
      {{0x55, 0x04, 0x03}, "2.5.4.3"},
      {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x01}, "1.2.840.113549.1.9.1"},
      {{0x2A, 0xFF, 0xFF, 0xFF, 0x7F}, "1.2.268435455"},
      // The most characters per octet: one-octet sub-identifiers of three digits.
      {{0x7F, 0x7F, 0x7F, 0x7F, 0x7F}, "2.47.127.127.127.127"},
      {{0x2B, 0x64, 0x64}, "1.3.100.100"},
  };
  for (const ContentRow& row : rows) {
    SCOPED_TRACE(row.expectedText);
    std::string fromContent = "x=";
    appendObjectIdentifierTextOfContent(fromContent, row.content);
    EXPECT_EQ(fromContent, "x=" + row.expectedText);
    const std::optional<ObjectIdentifier> arcs = parseObjectIdentifierContent(row.content);
    ASSERT_TRUE(arcs.has_value());
    EXPECT_EQ(objectIdentifierText(*arcs), row.expectedText);
  }
}

TEST(AttributeTypeDottedTextTest, AppendsAfterExistingText) {
  std::string text = "x=";
  appendObjectIdentifierText(text, ObjectIdentifier{{2, 5, 4, 12}});
  EXPECT_EQ(text, "x=2.5.4.12");
}

}  // namespace
}  // namespace certlist
