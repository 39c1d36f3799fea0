/*
 * Builds DER Names octet by octet and reads them in two ways: decoded into a DecodedName, and
 * viewed in place through AttributeViews. The refusal rows send one bad Name through decodeName,
 * checkName and, where its outer SEQUENCE can be read, checkNameContent, and expect the same
 * failure text from them. The view rows depend on an order of calls: a Name passes the checks
 * before fill and decodeCheckedName read it. Those rows share one AttributeViews and one
 * DecodedName, so anything left over from an earlier name would show in a later one.
 */
#include "certificates/name_decoding.h"

#include <gtest/gtest.h>

#include "der/der_reader.h"
#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::attribute;
using testing::attributeElement;
using testing::der;
using testing::hex;
using testing::Octets;
using testing::oid;
using testing::sequence;
using testing::set;
using testing::text;
using testing::toHex;
using testing::view;

// Takes the arcs as numbers, so the expected side of a comparison does not go through the OID
// encoding that is under test.
NameAttribute attr(std::vector<std::uint32_t> arcs, std::string value) {
  return NameAttribute{ObjectIdentifier{std::move(arcs)}, std::move(value)};
}

// The empty SET must stay as an RDN of its own. The last SET must come out as b, a, b: neither
// sorted, as DER asks of a SET OF, nor with the repeated b dropped.
TEST(DecodeName, KeepsRdnsAndMembersInEncodedOrder) {
  const Octets name = sequence({
      set({attribute("2.5.4.6", "DE")}),
      set({}),
      set({attribute("2.5.4.11", "b"), attribute("2.5.4.11", "a"), attribute("2.5.4.11", "b")}),
  });
  const auto decoded = decodeName(view(name));
  // The message is evaluated only when the assertion fails, so failure() is not called on a good
  // result.
  ASSERT_TRUE(decoded.ok()) << decoded.failure().text;
  const DecodedName expected{{
      {attr({2, 5, 4, 6}, "DE")},
      {},
      {attr({2, 5, 4, 11}, "b"), attr({2, 5, 4, 11}, "a"), attr({2, 5, 4, 11}, "b")},
  }};
  EXPECT_EQ(decoded.value(), expected);
}

// 30 00 is a SEQUENCE of length zero, which counts as a Name without RDNs and not as a failure.
TEST(DecodeName, EmptyNameHasNoRdns) {
  const auto decoded = decodeName(view(hex("30 00")));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.value().rdnCount(), 0u);
}

// The attribute holds its type, the PrintableString x and then a NULL. Reading stops after the
// value, so the extra element neither fails the name nor changes x.
TEST(DecodeName, IgnoresOctetsAfterTheValueInsideAnAttribute) {
  const Octets name =
      sequence({set({sequence({oid("2.5.4.3"), der(0x13, text("x")), der(0x05, {})})})});
  const auto decoded = decodeName(view(name));
  ASSERT_TRUE(decoded.ok()) << decoded.failure().text;
  EXPECT_EQ(decoded.value().rdn(0)[0].value, "x");
}

TEST(DecodeName, KeepsZeroOctetsOfValues) {
  const Octets name = sequence({set({attributeElement("2.5.4.3", der(0x0C, hex("61 00 62")))})});
  const auto decoded = decodeName(view(name));
  ASSERT_TRUE(decoded.ok());
  // The length 3 has to be given: built from the pointer alone, the string would end at the zero
  // octet and hold just a.
  EXPECT_EQ(decoded.value().rdn(0)[0].value, std::string("a\0b", 3));
}

// The comment only labels a failing row; failure is the whole expected text, compared for
// equality.
struct RefusedNameRow {
  const char* comment;
  Octets name;
  const char* failure;
};

// The rows go inwards from the SEQUENCE to the value, and the text grows with the step reached. 30
// 02 31 05 holds a SET that claims five octets where none are left, so it fails at the
// RDNSequence; 13 05 41 does the same one level further in and fails at the attribute value.
TEST(DecodeName, RefusesWithTheTextOfTheStepThatFails) {
  // In 2A 81 80 80 80 00 the last five octets are one sub-identifier worth 2^28. It would fit 32
  // bits and is refused for its length. Tag 2C is 44 in the text, and a BMPString of one octet is
  // refused because its units take two.
  const RefusedNameRow rows[] = {
      {"not a SEQUENCE", hex("31 00"), "x509: invalid RDNSequence"},
      {"RDN that is not a SET", sequence({sequence({})}), "x509: invalid RDNSequence"},
      {"RDN running past the Name", hex("30 02 31 05"), "x509: invalid RDNSequence"},
      {"SET member that is not a SEQUENCE", sequence({set({set({})})}),
       "x509: invalid RDNSequence: invalid attribute"},
      {"attribute type that is not an OID", sequence({set({sequence({der(0x13, text("x"))})})}),
       "x509: invalid RDNSequence: invalid attribute type"},
      {"attribute type of five-octet sub-identifier",
       sequence({set({sequence({der(0x06, hex("2A 81 80 80 80 00")), der(0x13, text("x"))})})}),
       "x509: invalid RDNSequence: invalid attribute type"},
      {"attribute type ending inside a sub-identifier",
       sequence({set({sequence({der(0x06, hex("2A 86")), der(0x13, text("x"))})})}),
       "x509: invalid RDNSequence: invalid attribute type"},
      {"type without a value", sequence({set({sequence({oid("2.5.4.3")})})}),
       "x509: invalid RDNSequence: invalid attribute value"},
      {"value in the high-tag-number form",
       sequence({set({sequence({oid("2.5.4.3"), hex("1F 01 41")})})}),
       "x509: invalid RDNSequence: invalid attribute value"},
      {"value running past its attribute",
       sequence({set({sequence({oid("2.5.4.3"), hex("13 05 41")})})}),
       "x509: invalid RDNSequence: invalid attribute value"},
      {"value of an unsupported type", sequence({set({attributeElement("2.5.4.3", hex("2C 00"))})}),
       "x509: invalid RDNSequence: invalid attribute value: unsupported string type: 44"},
      {"value outside its repertoire",
       sequence({set({attributeElement("2.5.4.3", der(0x13, text("a@b")))})}),
       "x509: invalid RDNSequence: invalid attribute value: invalid PrintableString"},
      {"failure in a later RDN",
       sequence({set({attribute("2.5.4.3", "ok")}),
                 set({attributeElement("2.5.4.3", der(0x1E, hex("00")))})}),
       "x509: invalid RDNSequence: invalid attribute value: invalid BMPString"},
  };
  for (const RefusedNameRow& row : rows) {
    const auto decoded = decodeName(view(row.name));
    ASSERT_FALSE(decoded.ok()) << row.comment << ": " << toHex(view(row.name));
    EXPECT_EQ(decoded.failure().text, row.failure) << row.comment << ": " << toHex(view(row.name));
    // The check that the walk runs refuses with the same text.
    const Check checked = checkName(view(row.name));
    ASSERT_FALSE(checked.ok()) << row.comment << ": " << toHex(view(row.name));
    EXPECT_EQ(checked.failure().text, row.failure) << row.comment << ": " << toHex(view(row.name));
    // So does the check of the content that the certificate walk runs, where the Name element
    // itself is one.
    const auto content = DerReader(view(row.name)).readContent(0x30);
    // A row such as 31 00 has no SEQUENCE content to hand on, so it ends here.
    if (!content) continue;
    const Check contentChecked = checkNameContent(*content);
    ASSERT_FALSE(contentChecked.ok()) << row.comment << ": " << toHex(view(row.name));
    EXPECT_EQ(contentChecked.failure().text, row.failure)
        << row.comment << ": " << toHex(view(row.name));
  }
}

struct ViewRow {
  const char* comment;
  Octets name;
  // Each attribute in encoded order: the hexadecimal of its type's content, and its value text.
  std::vector<std::pair<std::string, std::string>> attributes;
};

// In the BMPString row D8 3D DE 00 is a surrogate pair for U+1F600, four octets in UTF-8. In the
// last value the lone DE 00 becomes U+FFFD, 00 42 becomes B, and the closing 00 00 is dropped,
// which is also why the value 00 00 comes out empty.
TEST(AttributeViews, ViewTypesAndValueTextsInEncodedOrder) {
  // The long values cross the steps of the DER length: 127 is 7F, 128 is 81 80, 255 is 81 FF, 256
  // is 82 01 00 and 65,536 is 83 01 00 00.
  const ViewRow rows[] = {
      {"no RDNs", hex("30 00"), {}},
      {"empty RDNs leave no trace",
       sequence({set({}), set({attribute("2.5.4.3", "a")}), set({})}),
       {{"550403", "a"}}},
      {"members of one RDN, then the next RDN",
       sequence({set({attribute("2.5.4.11", "b"), attribute("2.5.4.11", "a")}),
                 set({attribute("2.5.4.6", "DE")})}),
       {{"55040b", "b"}, {"55040b", "a"}, {"550406", "DE"}}},
      {"type content as it stands, superfluous 0x80 octets included",
       sequence({set({attributeElement("2.5.4.3", der(0x0C, text("x")))}),
                 set({sequence({der(0x06, hex("55 04 80 03")), der(0x13, text("y"))})})}),
       {{"550403", "x"}, {"55048003", "y"}}},
      {"TeletexString octets and zero octets unchanged",
       sequence({set({attributeElement("2.5.4.3", der(0x14, hex("63 61 66 E9")))}),
                 set({attributeElement("2.5.4.10", der(0x0C, hex("61 00 62")))})}),
       {{"550403", "caf\xE9"}, {"55040a", std::string("a\0b", 3)}}},
      {"BMPString values decoded, several in one name",
       sequence({set({attributeElement("2.5.4.3", der(0x1E, hex("00 41 D8 3D DE 00")))}),
                 set({attributeElement("2.5.4.10", der(0x1E, hex("00 00")))}),
                 set({attributeElement("2.5.4.11", der(0x1E, hex("DE 00 00 42 00 00")))})}),
       {{"550403", "A\xF0\x9F\x98\x80"},
        {"55040a", ""},
        {"55040b",
         "\xEF\xBF\xBD"
         "B"}}},
      // The views are read again without the element rules' tests: every length form they
      // pass, a short form and one to three length octets, at their boundaries.
      {"lengths of 127 and 128 octets",
       sequence({set({attribute("2.5.4.3", std::string(127, 'a'))}),
                 set({attribute("2.5.4.3", std::string(128, 'b'))})}),
       {{"550403", std::string(127, 'a')}, {"550403", std::string(128, 'b')}}},
      {"lengths of 255, 256 and 65,536 octets",
       sequence({set({attribute("2.5.4.3", std::string(255, 'c')),
                      attribute("2.5.4.10", std::string(256, 'd'))}),
                 set({attribute("2.5.4.11", std::string(65536, 'e'))})}),
       {{"550403", std::string(255, 'c')},
        {"55040a", std::string(256, 'd')},
        {"55040b", std::string(65536, 'e')}}},
  };
  // One set of views for every row, as the listing fills it name after name.
  AttributeViews views;
  // Reused as well, so decodeCheckedName has to replace what the previous row left in it.
  DecodedName decoded;
  for (const ViewRow& row : rows) {
    // Adds the row to every failure in this pass of the loop, so the assertions below need no
    // message of their own.
    SCOPED_TRACE(std::string(row.comment) + ": " + toHex(view(row.name)));
    // Must pass before fill, which reads the lengths again without testing them.
    ASSERT_TRUE(checkName(view(row.name)).ok());
    // The dereference relies on the line above: a Name that passed has a readable outer SEQUENCE.
    ASSERT_TRUE(checkNameContent(*DerReader(view(row.name)).readContent(0x30)).ok());
    views.fill(view(row.name));
    // Fatal on a mismatch, so the loop below cannot index past the end of the shorter list.
    ASSERT_EQ(views.attributes().size(), row.attributes.size());
    for (std::size_t i = 0; i < row.attributes.size(); ++i) {
      EXPECT_EQ(toHex(views.attributes()[i].type), row.attributes[i].first);
      EXPECT_EQ(views.attributes()[i].value, row.attributes[i].second);
    }
    // The walk of decodeCheckedName, with the element rules' tests, finds the same attributes.
    decodeCheckedName(view(row.name), decoded);
    // attributes() runs on across the RDNs, so an index here means the same attribute as in the
    // views.
    ASSERT_EQ(decoded.attributes().size(), row.attributes.size());
    for (std::size_t i = 0; i < row.attributes.size(); ++i) {
      EXPECT_EQ(decoded.attributes()[i].value, row.attributes[i].second);
    }
  }
}

}  // namespace
}  // namespace certlist
