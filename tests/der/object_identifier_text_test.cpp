#include "der/object_identifier_text.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(AttributeTypeDottedTextTest, AppendsAfterExistingText) {
  std::string text = "x=";
  appendObjectIdentifierText(text, ObjectIdentifier{{2, 5, 4, 12}});
  EXPECT_EQ(text, "x=2.5.4.12");
}

}  // namespace
}  // namespace certlist
