#include "names/name_text.h"

#include <gtest/gtest.h>

#include <string>

#include "names/name_test_support.h"

namespace certlist {
namespace {

using namespace std::string_literals;
using namespace name_testing;

struct NameRow {
  DecodedName name;
  std::string expectedText;
};

void expectNameText(const NameRow& row) {
  SCOPED_TRACE(describe(row.name));
  EXPECT_EQ(printable(nameText(row.name)), printable(row.expectedText));
}

NameAttribute title(std::string value) {
  return attribute({2, 5, 4, 12}, std::move(value));
}

TEST(NameTextTest, GroupsLabelledTypesInAFixedOrderLastRdnFirst) {
  const NameRow rows[] = {
      {{}, ""},
      {{{{}, {}}}, ""},
      {{{{countryName("DE")}, {organizationName("Example")}, {commonName("Example CA")}}},
       "CN=Example CA,O=Example,C=DE"},
      {{{{commonName("Example CA")}, {organizationName("Example")}, {countryName("DE")}}},
       "CN=Example CA,O=Example,C=DE"},
      {{{{countryName("DE")},
         {stateOrProvinceName("Bavaria")},
         {localityName("Springfield")},
         {streetAddress("Main Street 1")},
         {postalCode("123")},
         {organizationName("Example")},
         {organizationalUnitName("Lab")},
         {commonName("host")},
         {serialNumber("42")}}},
       "SERIALNUMBER=42,CN=host,OU=Lab,O=Example,POSTALCODE=123,STREET=Main Street 1,"
       "L=Springfield,ST=Bavaria,C=DE"},
      {{{{serialNumber("42")},
         {commonName("host")},
         {organizationalUnitName("Lab")},
         {organizationName("Example")},
         {postalCode("123")},
         {streetAddress("Main Street 1")},
         {localityName("Springfield")},
         {stateOrProvinceName("Bavaria")},
         {countryName("DE")}}},
       "SERIALNUMBER=42,CN=host,OU=Lab,O=Example,POSTALCODE=123,STREET=Main Street 1,"
       "L=Springfield,ST=Bavaria,C=DE"},
      {{{{commonName("a")}, {commonName("b")}}}, "CN=b"},
      {{{{countryName("DE")}, {commonName("a")}, {commonName("")}}}, "C=DE"},
      {{{{commonName("")}}}, ""},
      {{{{serialNumber("1")}, {serialNumber("2")}}}, "SERIALNUMBER=2"},
      {{{{organizationalUnitName("a")}, {organizationalUnitName("b")}}}, "OU=a+OU=b"},
      {{{{organizationalUnitName("a"), organizationalUnitName("b")}}}, "OU=a+OU=b"},
      {{{{organizationalUnitName("b")}, {organizationName("x")}, {organizationalUnitName("a")}}},
       "OU=b+OU=a,O=x"},
      {{{{countryName("")}}}, "C="},
      {{{{countryName("")}, {countryName("DE")}}}, "C=+C=DE"},
      {{{{commonName("a"), organizationName("b")}}}, "CN=a,O=b"},
      {{{{commonName("a")}, {}, {organizationName("b")}, {}}}, "CN=a,O=b"},
  };
  for (const NameRow& row : rows) expectNameText(row);
}

TEST(NameTextTest, OtherTypesComeLastEachInAnRdnOfItsOwn) {
  const NameRow rows[] = {
      {{{{title("z")}, {countryName("DE")}, {attribute({1, 2, 3, 4}, "k")}}},
       "C=DE,1.2.3.4=#13016b,2.5.4.12=#13017a"},
      {{{{attribute({1, 2, 3, 4}, "k"), attribute({1, 2, 3, 5}, "z")}}},
       "1.2.3.5=#13017a,1.2.3.4=#13016b"},
      {{{{attribute({2, 5, 4, 3, 0}, "k")}}}, "2.5.4.3.0=#13016b"},
      {{{{commonName("")}, {attribute({1, 2, 3, 4}, "k")}}}, "1.2.3.4=#13016b"},
      {{{{title("")}}}, "2.5.4.12=#1300"},
      {{{{commonName("host"), title("Manager"), title("R&D")}}},
       "CN=host,2.5.4.12=#0c03522644,2.5.4.12=#13074d616e61676572"},
  };
  for (const NameRow& row : rows) expectNameText(row);
}

TEST(NameTextTest, ValuesAreEscapedOrReplacedWhereTheyStand) {
  const NameRow rows[] = {
      {{{{commonName(" x")}}}, "CN=\\ x"},
      {{{{commonName("x ")}}}, "CN=x\\ "},
      {{{{commonName("  ")}}}, "CN=\\ \\ "},
      {{{{commonName("#1")}, {organizationName("x#")}}}, "CN=\\#1,O=x#"},
      {{{{commonName("x,y+z;<w>\"\\")}}}, "CN=x\\,y\\+z\\;\\<w\\>\\\"\\\\"},
      {{{{commonName("x=y]")}}}, "CN=x=y]"},
      {{{{commonName("line\nbreak\tand\0nul"s)}}}, "CN=line\nbreak\tand\0nul"s},
      {{{{commonName("caf\xE9")}}}, "CN=caf\xEF\xBF\xBD"},
      {{{{commonName("J\xC3\xBCrgen")}}}, "CN=J\xC3\xBCrgen"},
      {{{{title("\xE9")}}}, "2.5.4.12=\xEF\xBF\xBD"},
      {{{{title("\xC3\xA9")}}}, "2.5.4.12=#0c02c3a9"},
      {{{{organizationalUnitName("a+b"), organizationalUnitName(",")}}}, "OU=a\\+b+OU=\\,"},
  };
  for (const NameRow& row : rows) expectNameText(row);
}

TEST(NameTextTest, AMillionRdnsTakeOnePass) {
  constexpr std::size_t kRdnCount = 1'000'000;
  DecodedName name;
  for (std::size_t index = 0; index < kRdnCount; ++index) {
    name.beginRdn();
    name.appendToLastRdn(index % 2 == 0 ? organizationalUnitName(index == 0 ? "first" : "u")
                                        : attribute({1, 2, 3, 4}, index == 1 ? "p" : "q"));
  }
  const std::string text = nameText(name);

  const std::size_t unitCount = kRdnCount / 2;
  const std::size_t otherCount = kRdnCount / 2;
  EXPECT_EQ(text.size(), std::string("OU=first").size() +
                             (unitCount - 1) * std::string("+OU=u").size() +
                             otherCount * std::string(",1.2.3.4=#130171").size());
  EXPECT_EQ(text.substr(0, 15), "OU=first+OU=u+O");
  EXPECT_EQ(text.substr(text.size() - 32), ",1.2.3.4=#130171,1.2.3.4=#130170");
}

}  // namespace
}  // namespace certlist
