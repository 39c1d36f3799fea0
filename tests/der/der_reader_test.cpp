#include "der/der_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::hex;
using testing::Octets;
using testing::toHex;
using testing::view;

struct ElementRow {
  const char* input;
  bool accepted;
  const char* content;  // hexadecimal of the content when accepted
};

void PrintTo(const ElementRow& row, std::ostream* out) {
  *out << "input " << row.input;
}

// readContent(0x30) over the whole input; a refused row must leave nothing readable.
class ElementRulesTest : public ::testing::TestWithParam<ElementRow> {};

TEST_P(ElementRulesTest, ReadsOrRefuses) {
  const ElementRow& row = GetParam();
  const Octets input = hex(row.input);
  DerReader reader(view(input));
  const auto content = reader.readContent(0x30);
  ASSERT_EQ(content.has_value(), row.accepted) << "input " << row.input;
  if (row.accepted) {
    EXPECT_EQ(toHex(*content), row.content) << "input " << row.input;
  }
}

INSTANTIATE_TEST_SUITE_P(
    DerReader, ElementRulesTest,
    ::testing::Values(
        // Rule 1: two octets at least.
        ElementRow{"", false, ""}, ElementRow{"30", false, ""}, ElementRow{"30 00", true, ""},
        // Rule 2: the high-tag-number form is refused.
        ElementRow{"3F 00", false, ""},
        // Short form, and content that ends one octet early.
        ElementRow{"30 02 01 02", true, "0102"}, ElementRow{"30 03 01 02", false, ""},
        ElementRow{"30 7F", false, ""},
        // Rule 4: indefinite length.
        ElementRow{"30 80 00 00", false, ""},
        // Rule 5: long form must be due and minimal.
        ElementRow{"30 81 7F", false, ""}, ElementRow{"30 81 80", false, ""},
        ElementRow{"30 82 00 80", false, ""}, ElementRow{"30 81", false, ""},
        ElementRow{"30 82 01", false, ""}, ElementRow{"30 84 00 00 00 80", false, ""},
        ElementRow{"30 84 FF FF FF FF", false, ""},
        // Rule 6: more than four length octets.
        ElementRow{"30 85 01 00 00 00 00", false, ""}, ElementRow{"30 FF", false, ""},
        // Rule 8: the identifier in all eight bits.
        ElementRow{"10 00", false, ""}, ElementRow{"31 00", false, ""}));

TEST(DerReader, LongFormLengthsAtTheirBoundaries) {
  for (const std::size_t length : {std::size_t{127}, std::size_t{128}, std::size_t{255},
                                   std::size_t{256}, std::size_t{65535}, std::size_t{65536}}) {
    const Octets element = testing::der(0x04, Octets(length, 0xAB));
    DerReader reader(view(element));
    const auto content = reader.readContent(0x04);
    ASSERT_TRUE(content.has_value()) << "length " << length;
    EXPECT_EQ(content->size(), length);
    EXPECT_TRUE(reader.atEnd());
  }
}

TEST(DerReader, ElementAndContentCoverTheirOctets) {
  const Octets input = hex("30 03 02 01 05 FF");
  DerReader reader(view(input));
  const auto element = reader.readElement(0x30);
  ASSERT_TRUE(element.has_value());
  EXPECT_EQ(toHex(*element), "3003020105");
  EXPECT_EQ(element->data(), input.data());
  EXPECT_FALSE(reader.atEnd());
  EXPECT_TRUE(reader.nextIs(0xFF));
}

// readElementAndContent agrees with readElement and readContent on the same input: the same
// element, the same content inside it, the same refusals, and the reader moved alike.
TEST(DerReader, ElementAndContentFromOneRead) {
  struct Row {
    const char* input;
    bool accepted;
  };
  for (const Row& row : {
           // Short and long form, and an empty content.
           Row{"30 03 02 01 05 FF", true},
           Row{"30 00 FF", true},
           Row{"30 81 80", false},
           // Another identifier, and a content that ends one octet early.
           Row{"31 03 02 01 05 FF", false},
           Row{"30 04 02 01 05", false},
       }) {
    const Octets input = hex(row.input);
    DerReader reader(view(input));
    const auto element = reader.readElementAndContent(0x30);
    ASSERT_EQ(element.has_value(), row.accepted) << "input " << row.input;
    EXPECT_EQ(DerReader(view(input)).readElement(0x30).has_value(), row.accepted)
        << "input " << row.input;
    if (!row.accepted) continue;
    DerReader byElement(view(input));
    const auto whole = byElement.readElement(0x30);
    DerReader byContent(view(input));
    const auto content = byContent.readContent(0x30);
    EXPECT_EQ(element->whole.data(), whole->data()) << "input " << row.input;
    EXPECT_EQ(element->whole.size(), whole->size()) << "input " << row.input;
    EXPECT_EQ(element->content.data(), content->data()) << "input " << row.input;
    EXPECT_EQ(element->content.size(), content->size()) << "input " << row.input;
    EXPECT_TRUE(reader.nextIs(0xFF)) << "input " << row.input;
  }
}

// An element in the long form: its content begins after three header octets.
TEST(DerReader, ElementAndContentOfALongFormElement) {
  const Octets input = testing::der(0x30, Octets(200, 0xAB));
  DerReader reader(view(input));
  const auto element = reader.readElementAndContent(0x30);
  ASSERT_TRUE(element.has_value());
  EXPECT_EQ(element->whole.size(), 203u);
  EXPECT_EQ(element->content.size(), 200u);
  EXPECT_EQ(element->content.data(), input.data() + 3);
  EXPECT_TRUE(reader.atEnd());
}

TEST(DerReader, AnyContentHandsOutTheIdentifier) {
  const Octets input = hex("8C 02 41 42");
  DerReader reader(view(input));
  std::uint8_t identifier = 0;
  Bytes content;
  ASSERT_TRUE(reader.readAnyContent(identifier, content));
  EXPECT_EQ(identifier, 0x8C);
  EXPECT_EQ(toHex(content), "4142");
  EXPECT_TRUE(reader.atEnd());
}

TEST(DerReader, OptionalContentLooksAtTheNextOctetOnly) {
  struct Row {
    const char* input;
    bool ok;
    bool present;
    bool atEndAfter;
  };
  const Row rows[] = {
      {"", true, false, true},            // nothing left: absent
      {"A1 00", true, false, false},      // another identifier: absent, nothing moves
      {"A0 01 05", true, true, true},     // present
      {"A0 02 05", false, false, false},  // present but runs past the end
      {"A0", false, false, false},        // present but no length octet
  };
  for (const Row& row : rows) {
    const Octets input = hex(row.input);
    DerReader reader(view(input));
    std::optional<Bytes> content;
    ASSERT_EQ(reader.readOptionalContent(0xA0, content), row.ok) << "input " << row.input;
    if (!row.ok) continue;
    EXPECT_EQ(content.has_value(), row.present) << "input " << row.input;
    EXPECT_EQ(reader.atEnd(), row.atEndAfter) << "input " << row.input;
  }
}

struct IntegerRow {
  const char* input;
  bool small;          // readSmallInteger accepts it
  std::int64_t value;  // its value then
  bool any;            // readInteger accepts it
};

void PrintTo(const IntegerRow& row, std::ostream* out) {
  *out << "input " << row.input;
}

class IntegerTest : public ::testing::TestWithParam<IntegerRow> {};

TEST_P(IntegerTest, ReadsByTheIntegerRule) {
  const IntegerRow& row = GetParam();
  const Octets input = hex(row.input);
  DerReader small(view(input));
  const auto value = small.readSmallInteger();
  ASSERT_EQ(value.has_value(), row.small) << "input " << row.input;
  if (row.small) {
    EXPECT_EQ(*value, row.value) << "input " << row.input;
  }
  DerReader any(view(input));
  EXPECT_EQ(any.readInteger().has_value(), row.any) << "input " << row.input;
}

INSTANTIATE_TEST_SUITE_P(
    DerReader, IntegerTest,
    ::testing::Values(
        // Empty content.
        IntegerRow{"02 00", false, 0, false},
        // Single octets, both signs.
        IntegerRow{"02 01 00", true, 0, true}, IntegerRow{"02 01 7F", true, 127, true},
        IntegerRow{"02 01 80", true, -128, true}, IntegerRow{"02 01 FF", true, -1, true},
        // Fewest octets: a superfluous leading 00 or FF is refused.
        IntegerRow{"02 02 00 80", true, 128, true}, IntegerRow{"02 02 00 7F", false, 0, false},
        IntegerRow{"02 02 FF 7F", true, -129, true}, IntegerRow{"02 02 FF 80", false, 0, false},
        // Eight octets fit a small integer, nine do not.
        IntegerRow{"02 08 7F FF FF FF FF FF FF FF", true, INT64_MAX, true},
        IntegerRow{"02 08 80 00 00 00 00 00 00 00", true, INT64_MIN, true},
        IntegerRow{"02 09 00 80 00 00 00 00 00 00 00", false, 0, true},
        // Another identifier.
        IntegerRow{"0A 01 01", false, 0, false}));

TEST(DerReader, IntegerSigns) {
  const struct {
    const char* input;
    bool negative;
    bool zero;
    bool positive;
  } rows[] = {
      {"02 01 00", false, true, false},
      {"02 01 01", false, false, true},
      {"02 01 FF", true, false, false},
      {"02 02 00 FF", false, false, true},
  };
  for (const auto& row : rows) {
    const Octets input = hex(row.input);
    DerReader reader(view(input));
    const auto integer = reader.readInteger();
    ASSERT_TRUE(integer.has_value()) << row.input;
    EXPECT_EQ(integer->isNegative(), row.negative) << row.input;
    EXPECT_EQ(integer->isZero(), row.zero) << row.input;
    EXPECT_EQ(integer->isPositive(), row.positive) << row.input;
  }
}

TEST(DerReader, BitStrings) {
  const struct {
    const char* input;
    bool accepted;
    std::size_t bitLength;
    const char* octets;
  } rows[] = {
      {"03 01 00", true, 0, ""},       // no bits
      {"03 00", false, 0, ""},         // no unused-bits octet
      {"03 01 01", false, 0, ""},      // unused bits without an octet
      {"03 02 07 80", true, 1, "80"},  // seven unused bits, zero
      {"03 02 08 00", false, 0, ""},   // more than seven unused bits
      {"03 02 01 FF", false, 0, ""},   // an unused bit set
      {"03 02 01 FE", true, 7, "fe"},   {"03 03 00 AB CD", true, 16, "abcd"},
      {"23 03 00 AB CD", false, 0, ""},  // the constructed form
  };
  for (const auto& row : rows) {
    const Octets input = hex(row.input);
    DerReader reader(view(input));
    const auto bits = reader.readBitString();
    ASSERT_EQ(bits.has_value(), row.accepted) << row.input;
    if (!row.accepted) continue;
    EXPECT_EQ(bits->bitLength, row.bitLength) << row.input;
    EXPECT_EQ(toHex(bits->octets), row.octets) << row.input;
  }
}

TEST(DerReader, Booleans) {
  const struct {
    const char* input;
    std::optional<bool> value;
  } rows[] = {
      {"01 01 00", false},           {"01 01 FF", true},
      {"01 01 01", std::nullopt},    {"01 00", std::nullopt},
      {"01 02 FF FF", std::nullopt}, {"02 01 FF", std::nullopt},
  };
  for (const auto& row : rows) {
    const Octets input = hex(row.input);
    DerReader reader(view(input));
    EXPECT_EQ(reader.readBoolean(), row.value) << row.input;
  }
}

struct OidRow {
  const char* content;
  std::vector<std::uint32_t> arcs;  // empty: refused
};

void PrintTo(const OidRow& row, std::ostream* out) {
  *out << "content " << row.content;
}

class ObjectIdentifierTest : public ::testing::TestWithParam<OidRow> {};

TEST_P(ObjectIdentifierTest, SplitsIntoArcs) {
  const OidRow& row = GetParam();
  const Octets input = testing::der(0x06, hex(row.content));
  DerReader reader(view(input));
  const auto oid = reader.readObjectIdentifier();
  if (row.arcs.empty()) {
    EXPECT_FALSE(oid.has_value()) << "content " << row.content;
  } else {
    ASSERT_TRUE(oid.has_value()) << "content " << row.content;
    EXPECT_EQ(oid->arcs, row.arcs) << "content " << row.content;

    // The comparison without building arcs agrees, and tells one arc more, one fewer or one
    // changed.
    const Octets content = hex(row.content);
    EXPECT_TRUE(hasArcs(view(content), row.arcs)) << "content " << row.content;
    std::vector<std::uint32_t> longer = row.arcs;
    longer.push_back(0);
    EXPECT_FALSE(hasArcs(view(content), longer)) << "content " << row.content;
    const std::vector<std::uint32_t> shorter(row.arcs.begin(), row.arcs.end() - 1);
    EXPECT_FALSE(hasArcs(view(content), shorter)) << "content " << row.content;
    std::vector<std::uint32_t> changed = row.arcs;
    ++changed.back();
    EXPECT_FALSE(hasArcs(view(content), changed)) << "content " << row.content;
  }
}

INSTANTIATE_TEST_SUITE_P(
    DerReader, ObjectIdentifierTest,
    ::testing::Values(OidRow{"55 04 03", {2, 5, 4, 3}}, OidRow{"2A 86 48", {1, 2, 840}},
                      // The first sub-identifier from 80 on gives 2.(v - 80), also past one octet.
                      OidRow{"81 00", {2, 48}}, OidRow{"4F", {1, 39}}, OidRow{"50", {2, 0}},
                      OidRow{"FF FF FF 7F", {2, 268435375}},
                      // A leading 0x80 adds nothing.
                      OidRow{"80 01", {0, 1}}, OidRow{"55 80 04 03", {2, 5, 4, 3}},
                      // Four octets per sub-identifier at most.
                      OidRow{"2A FF FF FF 7F", {1, 2, 268435455}}, OidRow{"2A 81 80 80 80 00", {}},
                      OidRow{"FF FF FF FF 7F", {}},
                      // Empty, or ending inside a sub-identifier.
                      OidRow{"", {}}, OidRow{"2A 86", {}}, OidRow{"86", {}}));

TEST(DerReader, NestedReadersStopAtTheirContent) {
  // The inner SEQUENCE claims more than its parent holds although the input goes on.
  const Octets input = hex("30 02 30 05 02 01 00 00 00");
  DerReader outer(view(input));
  const auto content = outer.readContent(0x30);
  ASSERT_TRUE(content.has_value());
  DerReader inner(*content);
  EXPECT_FALSE(inner.readContent(0x30).has_value());
}

TEST(DerReader, ReadsNothingPastTheRangeOfAHeapCopy) {
  // Each prefix of a valid element lives in a buffer of exactly its size, so an overread
  // shows under AddressSanitizer even when it would give the right answer.
  const Octets element = testing::der(0x30, Octets(300, 0x01));
  for (std::size_t size = 0; size < element.size(); ++size) {
    const Octets prefix(element.begin(), element.begin() + static_cast<std::ptrdiff_t>(size));
    DerReader reader(view(prefix));
    EXPECT_FALSE(reader.readElement(0x30).has_value()) << "prefix of " << size << " octets";
  }
}

}  // namespace
}  // namespace certlist
