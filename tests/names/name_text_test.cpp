/*
 * Checks the text of a whole name, made in two ways that must agree: nameText works from a
 * DecodedName, and NameTextWriter from the attribute views of the encoded Name element. Tables of
 * names run through both, then 500 generated names compare one way with the other. The labelled
 * groups come first, from serial number back to country, followed by the other types in dotted
 * form, last one first. Further tests hold the writer to the size bounds computed from the
 * element's length, and nameText to a name of a million RDNs.
 */
#include "names/name_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "certificates/name_decoding.h"
#include "names/name_test_support.h"
#include "support/der_builder.h"

namespace certlist {
namespace {

using namespace std::string_literals;
using namespace name_testing;

struct NameRow {
  DecodedName name;
  std::string expectedText;
};

// The text that the listing writes straight from a checked Name element.
std::string writtenText(const testing::Octets& element) {
  // The views have to be filled from the element before the writer can read them, and the element
  // has to outlive this call's use of them.
  AttributeViews views;
  views.fill(testing::view(element));
  NameTextWriter writer;
  std::string text;
  writer.append(text, views.attributes());
  return text;
}

// Compares in printable form, so that a failure shows control characters and broken UTF-8 legibly.
// The trace names the row, since many rows share these lines.
void expectNameText(const NameRow& row) {
  SCOPED_TRACE(describe(row.name));
  EXPECT_EQ(printable(nameText(row.name)), printable(row.expectedText));
  // The same name as a certificate holds it gives the same text when written from its element.
  const testing::Octets element = nameElement(row.name);
  // The writer expects an element that has passed checkName, so a refusal ends this row before
  // writtenText runs. ASSERT returns from this helper alone, and the caller's loop goes on with
  // the next row.
  ASSERT_TRUE(checkName(testing::view(element)).ok()) << testing::toHex(testing::view(element));
  EXPECT_EQ(printable(writtenText(element)), printable(row.expectedText));
}

// An attribute of a type that has no label in the text, used where the dotted form is wanted.
NameAttribute title(std::string value) {
  return attribute({2, 5, 4, 12}, std::move(value));
}

TEST(NameTextTest, GroupsLabelledTypesInAFixedOrderLastRdnFirst) {
  // The order in the certificate matters only inside a group: units "b" and "a" with an
  // organization between them still give OU=b+OU=a,O=x. An empty country stays as "C=", since
  // lists count entries, but an empty last common name removes the whole CN, so DE, "a", "" gives
  // just C=DE.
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
  // A space is escaped at either end of a value, and # only at the start, so "#1" becomes \#1
  // while "x#" stays. Escaping applies to labelled values; an unlabelled value goes into
  // hexadecimal unless it is not UTF-8, in which case its text follows the dotted type with U+FFFD
  // for the bad octet. The s suffix keeps the characters after the NUL, which a plain literal
  // would lose.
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

// A name given as its encoded element, for encodings that cannot be told apart once the name is
// decoded into arcs and text.
struct ElementRow {
  const char* comment;
  testing::Octets name;
  std::string expectedText;
};

TEST(NameTextTest, WrittenFromTheElementAsFromTheDecodedName) {
  using testing::attributeElement;
  using testing::der;
  using testing::hex;
  using testing::sequence;
  using testing::set;
  using testing::text;
  // In 55 04 80 03 the octet 80 adds only leading zero bits to the last arc, so the type must
  // still match commonName; comparing content octets alone would miss it. In the third row the
  // later common name decodes to empty text and still wins over "a", so the text is empty.
  const ElementRow rows[] = {
      {"2.5.4.3 with superfluous 0x80 octets is still commonName",
       sequence({set({sequence({der(0x06, hex("55 04 80 03")), der(0x13, text("x"))})})}), "CN=x"},
      {"2.5.4.3.0 and 2.5.4 have no label",
       sequence({set({sequence({der(0x06, hex("55 04 03 00")), der(0x13, text("x"))})}),
                 set({sequence({der(0x06, hex("55 04")), der(0x13, text("y"))})})}),
       "2.5.4=#130179,2.5.4.3.0=#130178"},
      {"a BMPString commonName whose text is empty counts as none",
       sequence({set({attributeElement("2.5.4.3", der(0x13, text("a")))}),
                 set({attributeElement("2.5.4.3", der(0x1E, hex("00 00")))})}),
       ""},
      {"BMPString texts are escaped and re-encoded as decoded",
       sequence({set({attributeElement("2.5.4.3", der(0x1E, hex("00 2C 00 41")))}),
                 set({attributeElement("2.5.4.12", der(0x1E, hex("00 41 00 42")))})}),
       "CN=\\,A,2.5.4.12=#13024142"},
      {"a TeletexString of another type falls back to the dotted type",
       sequence({set({attributeElement("2.5.4.12", der(0x14, hex("E9")))})}),
       "2.5.4.12=\xEF\xBF\xBD"},
  };
  for (const ElementRow& row : rows) {
    SCOPED_TRACE(std::string(row.comment) + ": " + testing::toHex(testing::view(row.name)));
    // Must succeed before decoded.value() is used. The decoded name is the reference here, and the
    // text written from the octets has to equal it.
    const auto decoded = decodeName(testing::view(row.name));
    ASSERT_TRUE(decoded.ok()) << decoded.failure().text;
    EXPECT_EQ(printable(nameText(decoded.value())), printable(row.expectedText));
    EXPECT_EQ(printable(writtenText(row.name)), printable(row.expectedText));
  }
}

TEST(NameTextTest, WrittenFromElementsOfMixedNamesAsFromTheirDecodedNames) {
  // Names drawn from a fixed sequence: every labelled type and some others, values of each
  // string type with characters to escape, empty values, repeats and multi-valued RDNs.
  const std::vector<testing::Octets> types = {testing::oid("2.5.4.3"),
                                              testing::oid("2.5.4.5"),
                                              testing::oid("2.5.4.6"),
                                              testing::oid("2.5.4.7"),
                                              testing::oid("2.5.4.8"),
                                              testing::oid("2.5.4.9"),
                                              testing::oid("2.5.4.10"),
                                              testing::oid("2.5.4.11"),
                                              testing::oid("2.5.4.17"),
                                              testing::oid("2.5.4.12"),
                                              testing::oid("1.2.840.113549.1.9.1"),
                                              testing::der(0x06, testing::hex("55 04 80 0B"))};
  // The tag and the content vary together: 0x14 holds an octet that is not UTF-8 by itself, and
  // 0x1E holds two-octet units, so both ways of making the text have to decode before they escape
  // or encode.
  const std::vector<testing::Octets> values = {
      testing::der(0x13, testing::text("Example")),
      testing::der(0x13, testing::text("")),
      testing::der(0x13, testing::text(" a, b + c ")),
      testing::der(0x0C, testing::text("#Z\xC3\xBCrich;<>")),
      testing::der(0x16, testing::text("x@example.test")),
      testing::der(0x14, testing::hex("63 61 66 E9")),
      testing::der(0x1E, testing::hex("00 52 00 26 00 44")),
      testing::der(0x1E, testing::hex("D8 3D DE 00 00 00")),
      testing::der(0x0C, testing::text("R&D")),
  };
  // A fixed start makes every run draw the same names, so a failure can be repeated.
  std::uint32_t state = 1;
  const auto next = [&state](std::uint32_t bound) {
    // Unsigned arithmetic wraps by definition, so the sequence is the same on every platform. The
    // shift drops the low bits, which repeat quickly in such a generator: the lowest one merely
    // alternates.
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bound;
  };
  AttributeViews views;
  NameTextWriter writer;
  for (int round = 0; round < 500; ++round) {
    testing::Octets rdns;
    // Draws 0 to 6 RDNs, so names without any RDN occur too.
    for (std::uint32_t rdn = next(7); rdn > 0; --rdn) {
      testing::Octets members;
      // Eight draws in ten give one member; the others give 0, 1 or 2, which covers empty and
      // multi-valued RDNs. The bound is drawn once, when the loop starts.
      for (std::uint32_t member = next(10) < 8 ? 1 : next(3); member > 0; --member) {
        // The type is drawn before the value, because elements of a braced list are evaluated from
        // left to right. As plain function arguments their order would be open and the names could
        // differ between compilers.
        const testing::Octets attribute =
            testing::sequence({types[next(static_cast<std::uint32_t>(types.size()))],
                               values[next(static_cast<std::uint32_t>(values.size()))]});
        members.insert(members.end(), attribute.begin(), attribute.end());
      }
      const testing::Octets set = testing::der(0x31, members);
      rdns.insert(rdns.end(), set.begin(), set.end());
    }
    const testing::Octets element = testing::der(0x30, rdns);
    SCOPED_TRACE(testing::toHex(testing::view(element)));
    const auto decoded = decodeName(testing::view(element));
    ASSERT_TRUE(decoded.ok()) << decoded.failure().text;
    // One writer and one set of views for every name, as in the listing.
    views.fill(testing::view(element));
    // The target string is new for each name while views and writer are kept, so anything they
    // carried over from the name before would show up as a difference.
    std::string written;
    writer.append(written, views.attributes());
    EXPECT_EQ(printable(written), printable(nameText(decoded.value())));
    // Both bounds are computed from the length of the element alone, without looking inside it.
    EXPECT_LE(views.attributes().size(), maximumAttributes(element.size()));
    EXPECT_LE(written.size(), maximumNameTextSize(element.size()));
  }
}

// The listing takes the room for its lines before the first is written, from these bounds; a
// name that outgrew them would allocate after part of the listing was out.
TEST(NameTextTest, TheLongestTextsStayWithinTheBound) {
  using testing::der;
  using testing::hex;
  using testing::Octets;
  using testing::sequence;
  using testing::set;
  // Joins copies of an octet string, to fill an element with one costly pattern.
  const auto repeated = [](const Octets& octets, std::size_t times) {
    Octets out;
    for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), octets.begin(), octets.end());
    return out;
  };
  // An octet 7F is a whole arc, 127, and writes four characters, ".127", so 120 of them give 480
  // characters from 120 octets.
  const Octets manyArcs = der(0x06, testing::cat({hex("2A"), repeated(hex("7F"), 120)}));
  // Each row aims at another way for text to outgrow its octets. A bad TeletexString octet becomes
  // three octets of U+FFFD, so 120 grow to 360. A lone surrogate takes two octets and becomes six
  // hexadecimal digits, so 120 again grow to 360. An escaped comma doubles. The last two rows
  // drive up the number of attributes, with and without an RDN around each.
  const struct {
    const char* comment;
    Octets name;
  } rows[] = {
      {"TeletexString octets that are not UTF-8, each U+FFFD",
       sequence({set({testing::attributeElement("2.5.4.3", der(0x14, Octets(120, 0xE9)))})})},
      {"lone surrogates in an unlabelled BMPString, each U+FFFD in hexadecimal",
       sequence(
           {set({testing::attributeElement("2.5.4.12", der(0x1E, repeated(hex("D8 00"), 60)))})})},
      {"values that are all escapes",
       sequence({set({testing::attributeElement("2.5.4.3", der(0x13, Octets(120, ',')))})})},
      {"a dotted type of many three-digit arcs and an empty value",
       sequence({set({sequence({manyArcs, der(0x13, {})})})})},
      {"many of the smallest attributes, each in an RDN of its own",
       sequence({repeated(set({sequence({der(0x06, hex("7F")), der(0x13, {})})}), 30)})},
      {"many of the smallest attributes in one RDN",
       sequence({set({repeated(sequence({der(0x06, hex("7F")), der(0x13, {})}), 30)})})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.comment) + ": " + testing::toHex(testing::view(row.name)));
    // The writer is run only on elements that checkName accepts, so the bounds are tested for the
    // input they are meant to cover.
    ASSERT_TRUE(checkName(testing::view(row.name)).ok());
    AttributeViews views;
    views.fill(testing::view(row.name));
    EXPECT_LE(views.attributes().size(), maximumAttributes(row.name.size()));
    EXPECT_LE(writtenText(row.name).size(), maximumNameTextSize(row.name.size()));
  }
}

TEST(NameTextTest, AMillionRdnsTakeOnePass) {
  // There is no time limit in the test; work that grew with the square of this count would show as
  // a run that hardly ends.
  constexpr std::size_t kRdnCount = 1'000'000;
  DecodedName name;
  for (std::size_t index = 0; index < kRdnCount; ++index) {
    // The RDN has to be opened first, since the attribute goes into whichever RDN is last.
    name.beginRdn();
    // Even positions give units and odd ones the other type. The first of each kind has a value of
    // its own, which lets the checks below see where it ended up.
    name.appendToLastRdn(index % 2 == 0 ? organizationalUnitName(index == 0 ? "first" : "u")
                                        : attribute({1, 2, 3, 4}, index == 1 ? "p" : "q"));
  }
  const std::string text = nameText(name);

  const std::size_t unitCount = kRdnCount / 2;
  const std::size_t otherCount = kRdnCount / 2;
  // All units share one RDN, so only the first lacks a plus sign; the others each bring a comma.
  // That makes 8 + 499,999 * 5 + 500,000 * 16 = 10,500,003 characters.
  EXPECT_EQ(text.size(), std::string("OU=first").size() +
                             (unitCount - 1) * std::string("+OU=u").size() +
                             otherCount * std::string(",1.2.3.4=#130171").size());
  EXPECT_EQ(text.substr(0, 15), "OU=first+OU=u+O");
  // The last 32 characters hold two attributes of 16. The very last is "p", hexadecimal 70, which
  // came first in the name, because other types are written in reverse.
  EXPECT_EQ(text.substr(text.size() - 32), ",1.2.3.4=#130171,1.2.3.4=#130170");
}

}  // namespace
}  // namespace certlist
