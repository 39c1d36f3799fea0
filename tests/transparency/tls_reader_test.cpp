/*
 * Checks how TlsReader moves through a buffer: big-endian integers, length-prefixed content and
 * fixed-size fields. Each read starts where the last one stopped, so the order of calls in a test
 * matters. A refused read must leave the position alone, seen in the octets left or in a later
 * read that succeeds.
 */
#include "transparency/tls_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace certlist {
namespace {

using Octets = std::vector<std::uint8_t>;

TEST(TlsReader, ReadsIntegersBigEndian) {
  const Octets input = {0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0xff};
  TlsReader reader{Bytes(input)};
  // The widths 1, 2, 8 and 1 add up to the 12 octets of input, so a read of the wrong length
  // upsets the values after it or the final atEnd().
  EXPECT_EQ(reader.readUint(1), 0x01u);
  EXPECT_EQ(reader.readUint(2), 0x0203u);
  EXPECT_EQ(reader.readUint(8), 0x0100u);
  EXPECT_EQ(reader.readUint(1), 0xffu);
  EXPECT_TRUE(reader.atEnd());
}

// Each row: the input, the prefix size, the content read (or nothing), what is left after.
struct OpaqueCase {
  const char* what;
  Octets input;
  std::size_t prefixSize;
  std::optional<Octets> content;
  // For a refused read this is the whole input, prefix included: 4 for {0x00, 0x03, 0xaa, 0xbb},
  // not the 2 behind the prefix.
  std::size_t left;
};

TEST(TlsReader, ReadsOpaqueFieldsWithinTheRange) {
  const std::vector<OpaqueCase> cases = {
      {"empty content", {0x00}, 1, Octets{}, 0},
      {"one-octet length", {0x02, 0xaa, 0xbb, 0xcc}, 1, Octets{0xaa, 0xbb}, 1},
      {"two-octet length", {0x00, 0x01, 0xaa}, 2, Octets{0xaa}, 0},
      {"three-octet length", {0x00, 0x00, 0x02, 0xaa, 0xbb}, 3, Octets{0xaa, 0xbb}, 0},
      // A content one octet short of its length, and a length cut short: nothing moves.
      {"content one octet short", {0x00, 0x03, 0xaa, 0xbb}, 2, std::nullopt, 4},
      {"length cut short", {0x00, 0x00}, 3, std::nullopt, 2},
      {"no octets at all", {}, 1, std::nullopt, 0},
      {"largest three-octet length", {0xff, 0xff, 0xff, 0x00}, 3, std::nullopt, 4},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    TlsReader reader{Bytes(row.input)};
    const auto content = reader.readOpaque(row.prefixSize);
    // Must stop the test on a mismatch: *row.content below is valid only if both sides hold a
    // value. Later rows then do not run.
    ASSERT_EQ(content.has_value(), row.content.has_value());
    if (content) {
      EXPECT_EQ(Octets(content->begin(), content->end()), *row.content);
    }
    EXPECT_EQ(reader.rest().size(), row.left);
  }
}

TEST(TlsReader, RefusesFixedFieldsLongerThanTheRest) {
  const Octets input = {0x01, 0x02};
  TlsReader reader{Bytes(input)};
  EXPECT_FALSE(reader.readFixed(3));
  EXPECT_FALSE(reader.readUint(3));
  // Succeeds only if neither refused read of 3 consumed any of the 2 octets.
  ASSERT_TRUE(reader.readFixed(2));
  EXPECT_TRUE(reader.atEnd());
}

}  // namespace
}  // namespace certlist
