/*
 * Checks the text made for one name attribute from its type and decoded value. Each test fills a
 * table of rows and passes them to one shared helper, which compares the result with the expected
 * text. The tables cover three outcomes: a label with the escaped value, a dotted type with # and
 * hexadecimal DER, and a dotted type with the escaped value when the octets are not UTF-8.
 */
#include "names/attribute_text.h"

#include <gtest/gtest.h>

#include <string>

#include "names/name_test_support.h"

namespace certlist {
namespace {

using name_testing::dotted;
using name_testing::printable;

struct MemberRow {
  ObjectIdentifier type;
  std::string value;
  std::string expectedText;
};

// Both sides go through printable, which also escapes the backslash, so different octets never
// compare equal and a failure shows them readably.
void expectMemberText(const MemberRow& row) {
  SCOPED_TRACE(dotted(row.type) + "=" + printable(row.value));
  EXPECT_EQ(printable(attributeText(row.type, row.value)), printable(row.expectedText));
}

TEST(AttributeTextTest, NineTypesHaveLabels) {
  const MemberRow rows[] = {
      {{{2, 5, 4, 3}}, "v", "CN=v"},          {{{2, 5, 4, 5}}, "v", "SERIALNUMBER=v"},
      {{{2, 5, 4, 6}}, "v", "C=v"},           {{{2, 5, 4, 7}}, "v", "L=v"},
      {{{2, 5, 4, 8}}, "v", "ST=v"},          {{{2, 5, 4, 9}}, "v", "STREET=v"},
      {{{2, 5, 4, 10}}, "v", "O=v"},          {{{2, 5, 4, 11}}, "v", "OU=v"},
      {{{2, 5, 4, 17}}, "v", "POSTALCODE=v"},
  };
  for (const MemberRow& row : rows) expectMemberText(row);
}

TEST(AttributeTextTest, EveryOtherTypeTakesTheUnlabelledForm) {
  // Near misses of the labelled types: a neighbouring last arc, a missing or extra arc, or one
  // earlier arc changed. In #130176, 13 is the PrintableString tag, 01 the length and 76 the
  // letter v; the @ in a@b forces UTF8String, tag 0c.
  const MemberRow rows[] = {
      {{{2, 5, 4, 12}}, "v", "2.5.4.12=#130176"},
      {{{2, 5, 4, 4}}, "v", "2.5.4.4=#130176"},
      {{{2, 5, 4, 16}}, "v", "2.5.4.16=#130176"},
      {{{2, 5, 4, 18}}, "v", "2.5.4.18=#130176"},
      {{{2, 5, 4}}, "v", "2.5.4=#130176"},            // three arcs
      {{{2, 5, 4, 3, 0}}, "v", "2.5.4.3.0=#130176"},  // five arcs
      {{{2, 5, 5, 3}}, "v", "2.5.5.3=#130176"},
      {{{2, 6, 4, 3}}, "v", "2.6.4.3=#130176"},
      {{{1, 5, 4, 3}}, "v", "1.5.4.3=#130176"},
      {{{2, 5, 4, 259}}, "v", "2.5.4.259=#130176"},  // 259 = 3 + 256
      {{{1, 2, 840, 113549, 1, 9, 1}}, "a@b", "1.2.840.113549.1.9.1=#0c03614062"},
  };
  for (const MemberRow& row : rows) expectMemberText(row);
}

TEST(AttributeTextTest, LabelledValuesAreEscaped) {
  // A labelled type keeps its label even when the value is empty or not UTF-8.
  const MemberRow rows[] = {
      {{{2, 5, 4, 3}}, "Example CA", "CN=Example CA"},
      {{{2, 5, 4, 3}}, " a,b+c ", "CN=\\ a\\,b\\+c\\ "},
      {{{2, 5, 4, 10}}, "#1", "O=\\#1"},
      {{{2, 5, 4, 3}}, "", "CN="},
      {{{2, 5, 4, 3}}, "caf\xE9", "CN=caf\xEF\xBF\xBD"},
      {{{2, 5, 4, 3}}, "caf\xC3\xA9", "CN=caf\xC3\xA9"},
  };
  for (const MemberRow& row : rows) expectMemberText(row);
}

TEST(AttributeTextTest, UnlabelledFormIsNotEscaped) {
  const MemberRow rows[] = {
      {{{2, 5, 4, 12}}, " a,b+c ", "2.5.4.12=#130720612c622b6320"},
      {{{2, 5, 4, 12}}, "#", "2.5.4.12=#0c0123"},  // "#" is no PrintableString character
  };
  for (const MemberRow& row : rows) expectMemberText(row);
}

TEST(AttributeTextTest, ValueThatIsNotUtf8FallsBackToTheDottedTypeAndTheEscapedValue) {
  // The escaped leading # keeps such a value distinct from the hexadecimal form.
  const MemberRow rows[] = {
      {{{2, 5, 4, 12}}, "\xE9", "2.5.4.12=\xEF\xBF\xBD"},
      {{{2, 5, 4, 12}}, "#\xE9", "2.5.4.12=\\#\xEF\xBF\xBD"},
      {{{2, 5, 4, 12}}, " x,\xE9 ", "2.5.4.12=\\ x\\,\xEF\xBF\xBD\\ "},
      {{{1, 2, 3, 4}}, "ab\xC3\xA9\xFF", "1.2.3.4=ab\xC3\xA9\xEF\xBF\xBD"},
  };
  for (const MemberRow& row : rows) expectMemberText(row);
}

}  // namespace
}  // namespace certlist
