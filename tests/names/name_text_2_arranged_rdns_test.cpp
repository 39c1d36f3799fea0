/*
 * Checks how arrangeRDNs lays out a grouped name as a list of RDNs. Other attributes come first,
 * one RDN apiece, followed by the labelled groups from country to serial number, with the values
 * of one group sharing an RDN. The grouped names are filled by hand, so groupNameAttributes plays
 * no part. The describe overload below turns the result into one string, which lets a single
 * comparison check order, RDN borders, types and values.
 */
#include "names/name_text_2_arranged_rdns.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "names/name_test_support.h"

namespace certlist {
namespace {

using namespace name_testing;

// The arranged RDNs, first to last, as {type=value + type=value} {type=value}.
std::string describe(const ArrangedRdns& arranged) {
  std::string text;
  for (std::size_t index = 0; index < arranged.rdnCount(); ++index) {
    if (index > 0) text += ' ';
    text += '{';
    // Reset for every RDN, so that " + " stands between members and not before the first.
    bool firstMember = true;
    for (const ArrangedAttribute& member : arranged.rdn(index)) {
      if (!firstMember) text += " + ";
      firstMember = false;
      text += dotted(*member.type) + '=' + printable(member.value);
    }
    text += '}';
  }
  return text;
}

TEST(NameArrangingTest, NothingGivesNoRdns) {
  const ArrangedRdns arranged = arrangeRDNs(GroupedName{});
  EXPECT_EQ(arranged.rdnCount(), 0u);
  // The flat member list must be empty too, not just the count of RDNs.
  EXPECT_TRUE(arranged.members.empty());
}

TEST(NameArrangingTest, OtherAttributesFirstThenTheGroupsInFixedOrder) {
  // These need names of their own: otherAttributes stores their addresses, which arrangeRDNs and
  // describe still follow.
  const NameAttribute title = attribute({2, 5, 4, 12}, "t");
  const NameAttribute other = attribute({1, 2, 3, 4}, "k");
  GroupedName grouped;
  grouped.countryName = {"DE", "FR"};
  grouped.stateOrProvinceName = {"Bavaria"};
  grouped.localityName = {"Springfield"};
  grouped.streetAddress = {"Main 1"};
  grouped.postalCode = {"123"};
  grouped.organizationName = {"Example"};
  grouped.organizationalUnitName = {"b", "a"};
  grouped.commonName = "host";
  grouped.serialNumber = "42";
  grouped.otherAttributes = {&title, &other};
  EXPECT_EQ(describe(arrangeRDNs(grouped)),
            "{2.5.4.12=t} {1.2.3.4=k} {2.5.4.6=DE + 2.5.4.6=FR} {2.5.4.8=Bavaria} "
            "{2.5.4.7=Springfield} {2.5.4.9=Main 1} {2.5.4.17=123} {2.5.4.10=Example} "
            "{2.5.4.11=b + 2.5.4.11=a} {2.5.4.3=host} {2.5.4.5=42}");
}

TEST(NameArrangingTest, OnlyTheNumberOfEntriesDecidesForLists) {
  GroupedName grouped;
  // One empty value is still one entry, so the country gets an RDN with an empty value, while the
  // lists left without entries get none.
  grouped.countryName = {""};
  grouped.organizationName = {"", "x"};
  EXPECT_EQ(describe(arrangeRDNs(grouped)), "{2.5.4.6=} {2.5.4.10= + 2.5.4.10=x}");
}

TEST(NameArrangingTest, EmptyCommonNameOrSerialNumberGivesNoRdn) {
  struct Row {
    std::string_view commonName;
    std::string_view serialNumber;
    std::string expectedRdns;
  };
  // Unlike the lists, these two fields have no count that could tell an empty value from an absent
  // one, so "" means no RDN.
  const Row rows[] = {
      {"", "", ""},
      {"", "7", "{2.5.4.5=7}"},
      {"c", "", "{2.5.4.3=c}"},
      {"c", "7", "{2.5.4.3=c} {2.5.4.5=7}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("commonName \"" + std::string(row.commonName) + "\", serialNumber \"" +
                 std::string(row.serialNumber) + "\"");
    GroupedName grouped;
    grouped.commonName = row.commonName;
    grouped.serialNumber = row.serialNumber;
    EXPECT_EQ(describe(arrangeRDNs(grouped)), row.expectedRdns);
  }
}

}  // namespace
}  // namespace certlist
