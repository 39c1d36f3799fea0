/*
 * Checks how groupNameAttributes sorts the attributes of a decoded name by type. Types such as
 * country and organization keep a list of values in the order met, across RDN borders, while
 * common name and serial number keep one value, the last. An attribute whose type has no field of
 * its own lands in otherAttributes as a pointer. The result borrows from the DecodedName, so the
 * name has to stay in place as long as the grouped name is read.
 */
#include "names/name_text_1_grouped_attributes.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "names/name_test_support.h"

namespace certlist {
namespace {

using namespace name_testing;
using Values = std::vector<std::string_view>;

TEST(NameGroupingTest, NoRdnsAndEmptyRdnsGiveNothing) {
  // The second name has two RDNs without members, which is a different input from a name with no
  // RDNs at all.
  for (const DecodedName& name : {DecodedName{}, DecodedName{{{}, {}}}}) {
    SCOPED_TRACE(describe(name));
    const GroupedName grouped = groupNameAttributes(name);
    EXPECT_TRUE(grouped.countryName.empty());
    EXPECT_TRUE(grouped.organizationalUnitName.empty());
    EXPECT_TRUE(grouped.commonName.empty());
    EXPECT_TRUE(grouped.serialNumber.empty());
    EXPECT_TRUE(grouped.otherAttributes.empty());
  }
}

TEST(NameGroupingTest, GathersEachTypeInCertificateOrderWhateverTheRdnStructure) {
  // Repeated types are spread over separate RDNs and mixed with others, so a result that followed
  // RDN borders or skipped empty values would differ: postalCode "" stands three RDNs in and "123"
  // later, which gives {"", "123"}.
  const DecodedName name{{
      {organizationalUnitName("b"), countryName("DE")},
      {attribute({2, 5, 4, 12}, "t1")},
      {},
      {organizationName("x"), organizationalUnitName("a"), postalCode("")},
      {stateOrProvinceName("Bavaria"), localityName("Springfield"), streetAddress("Main 1")},
      {countryName(""), attribute({1, 2, 3, 4}, "k"), postalCode("123")},
      {organizationName("y")},
  }};
  const GroupedName grouped = groupNameAttributes(name);

  EXPECT_EQ(grouped.countryName, (Values{"DE", ""}));
  EXPECT_EQ(grouped.stateOrProvinceName, (Values{"Bavaria"}));
  EXPECT_EQ(grouped.localityName, (Values{"Springfield"}));
  EXPECT_EQ(grouped.streetAddress, (Values{"Main 1"}));
  EXPECT_EQ(grouped.postalCode, (Values{"", "123"}));
  EXPECT_EQ(grouped.organizationName, (Values{"x", "y"}));
  EXPECT_EQ(grouped.organizationalUnitName, (Values{"b", "a"}));
  // Stops here on a wrong size, because the next two lines index the list unchecked.
  ASSERT_EQ(grouped.otherAttributes.size(), 2u);
  EXPECT_EQ(*grouped.otherAttributes[0], attribute({2, 5, 4, 12}, "t1"));
  EXPECT_EQ(*grouped.otherAttributes[1], attribute({1, 2, 3, 4}, "k"));
}

TEST(NameGroupingTest, LastCommonNameAndSerialNumberWinEvenWhenEmpty) {
  struct Row {
    DecodedName name;
    std::string_view expectedCommonName;
    std::string_view expectedSerialNumber;
  };
  // A later value replaces an earlier one even when it is empty: "a" then "" leaves "". A type
  // that does not occur also reads as "".
  const Row rows[] = {
      {{{{commonName("a")}, {commonName("b")}}}, "b", ""},
      {{{{commonName("a"), serialNumber("1")}, {serialNumber("2")}}}, "a", "2"},
      {{{{commonName("a")}, {commonName("")}}}, "", ""},
      {{{{serialNumber("1"), serialNumber("")}}}, "", ""},
      {{{{commonName(""), commonName("c")}}}, "c", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(describe(row.name));
    const GroupedName grouped = groupNameAttributes(row.name);
    EXPECT_EQ(grouped.commonName, row.expectedCommonName);
    EXPECT_EQ(grouped.serialNumber, row.expectedSerialNumber);
  }
}

TEST(NameGroupingTest, RefersToTheNameInsteadOfCopyingIt) {
  const DecodedName name{
      {{commonName("host"), organizationName("Example")}, {attribute({1, 2, 3, 4}, "k")}}};
  const GroupedName grouped = groupNameAttributes(name);
  // Equal addresses show that the views point into the name's own strings; comparing the texts
  // would pass for copies as well.
  EXPECT_EQ(grouped.commonName.data(), name.rdn(0)[0].value.data());
  EXPECT_EQ(grouped.organizationName.at(0).data(), name.rdn(0)[1].value.data());
  EXPECT_EQ(grouped.otherAttributes.at(0), &name.rdn(1)[0]);
}

}  // namespace
}  // namespace certlist
