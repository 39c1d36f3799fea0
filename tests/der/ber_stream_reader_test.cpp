#include "der/ber_stream_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/der_builder.h"
#include "support/shards_in_memory.h"

namespace certlist {
namespace {

using testing::hex;
using testing::Octets;
using testing::PieceSource;

// An element of an indefinite length: its header, its content, its end-of-contents octets.
Octets indefinite(std::uint8_t identifier, const Octets& content) {
  return testing::cat({{identifier, 0x80}, content, {0x00, 0x00}});
}

// What a read gave: "ok E at OFFSET" (E elements read, the stream's offset after them), or
// "TEXT at OFFSET", or "TEXT" for a failure of the source.
std::string outcome(const StreamCheck& read, std::uint64_t elements, const OctetWindow& window) {
  if (read.ok()) return "ok " + std::to_string(elements) + " at " + std::to_string(window.offset());
  const StreamFailure& failure = read.failure();
  if (!failure.at) return failure.failure.text;
  return failure.failure.text + " at " + std::to_string(*failure.at);
}

// A SEQUENCE, each element of its content skipped whole.
std::string readSequence(OctetWindow& window) {
  BerStreamReader reader(window, "cut short");
  std::uint64_t elements = 0;
  const StreamCheck read = reader.readConstructed(
      BerStreamReader::kWholeStream, 0x30, "malformed", [&](const BerContent& content) {
        return reader.readEach(content, "malformed inside", [&](const BerElement& element) {
          ++elements;
          return reader.skip(content, element, "malformed inside");
        });
      });
  return outcome(read, elements, window);
}

// A SEQUENCE of which one element is read, then its end.
std::string readFirstOnly(OctetWindow& window) {
  BerStreamReader reader(window, "cut short");
  const StreamCheck read = reader.readConstructed(
      BerStreamReader::kWholeStream, 0x30, "malformed", [&](const BerContent& content) {
        auto element = reader.peek(content, "malformed inside");
        if (!element.ok()) return StreamCheck(std::move(element.failure()));
        return reader.skip(content, element.value(), "malformed inside");
      });
  return outcome(read, 1, window);
}

using Read = std::string (*)(OctetWindow&);

struct BerRow {
  std::string label;
  Read read;
  Octets input;
  std::string outcome;
};

void PrintTo(const BerRow& row, std::ostream* out) {
  *out << row.label << ", input " << testing::toHex(testing::view(row.input)).substr(0, 96);
}

// Every row read in pieces of one octet and more, through a window that holds little more than
// a header and through one that holds it all.
std::string readInPieces(const BerRow& row, std::size_t piece, std::size_t windowSize) {
  PieceSource source(testing::view(row.input), piece);
  std::vector<std::uint8_t> buffer(windowSize);
  OctetWindow window(source, buffer);
  return row.read(window);
}

class BerStreamReaderTest : public ::testing::TestWithParam<BerRow> {};

TEST_P(BerStreamReaderTest, ReadsOrFailsAtTheElementAtFault) {
  const BerRow& row = GetParam();
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 16}) {
    for (const std::size_t windowSize : {kLargestElementHeader + 2, std::size_t{4096}}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece) + ", window of " +
                   std::to_string(windowSize));
      EXPECT_EQ(readInPieces(row, piece, windowSize), row.outcome);
    }
  }
}

const Octets kInteger = hex("02 01 05");
const Octets kEmptyOctets = hex("04 00");

INSTANTIATE_TEST_SUITE_P(
    Structures, BerStreamReaderTest,
    ::testing::Values(
        // Empty contents, definite and indefinite.
        BerRow{"empty", readSequence, hex("30 00"), "ok 0 at 2"},
        BerRow{"empty, indefinite", readSequence, hex("30 80 00 00"), "ok 0 at 4"},
        BerRow{"definite", readSequence, testing::der(0x30, testing::cat({kInteger, kEmptyOctets})),
               "ok 2 at 7"},
        // Indefinite lengths nested in the elements skipped, and definite ones inside them.
        BerRow{"nested indefinite lengths skipped", readSequence,
               indefinite(0x30,
                          testing::cat({kInteger, indefinite(0x31, indefinite(0xA0, kEmptyOctets)),
                                        kEmptyOctets})),
               "ok 3 at 19"},
        BerRow{"indefinite inside definite inside indefinite", readSequence,
               indefinite(0x30, testing::der(0x31, indefinite(0x30, kInteger))), "ok 1 at 13"},
        BerRow{"indefinite inside definite", readSequence,
               testing::der(0x30, testing::cat({indefinite(0xA1, kInteger), kInteger})),
               "ok 2 at 12"},
        // An end-of-contents with a length is an element like any other; the octets after the
        // SEQUENCE are not looked at.
        BerRow{"00 01 is no end-of-contents", readSequence, indefinite(0x30, hex("00 01 00")),
               "ok 1 at 7"},
        BerRow{"octets after", readSequence, testing::cat({hex("30 00"), kInteger}), "ok 0 at 2"},
        // End-of-contents in the wrong place: missing, where a definite length ends, left open
        // at the end of what holds it, at the top where an element is due.
        BerRow{"end-of-contents missing at the end", readSequence,
               testing::cat({hex("30 80"), kInteger}), "cut short at 5"},
        BerRow{"indefinite length left open inside a definite one", readSequence,
               testing::cat({testing::der(0x30, testing::cat({hex("31 80"), kInteger})),
                             hex("00 00")}),
               "malformed inside at 7"},
        BerRow{"end-of-contents where the SEQUENCE is due", readSequence, hex("00 00"),
               "malformed at 0"},
        BerRow{"an element after the one read, before the end-of-contents", readFirstOnly,
               indefinite(0x30, testing::cat({kInteger, kInteger})), "malformed at 5"},
        BerRow{"an element after the one read, before the definite end", readFirstOnly,
               testing::der(0x30, testing::cat({kInteger, kInteger})), "malformed at 5"},
        // Elements that reach beyond what holds them, whether read or skipped; headers the
        // rules refuse.
        BerRow{"beyond the definite end", readSequence, hex("30 03 02 02 05 06"),
               "malformed inside at 2"},
        BerRow{"beyond it inside an element skipped", readSequence,
               hex("30 05 31 80 02 05 00 00 00 00 00"), "malformed inside at 4"},
        BerRow{"an indefinite header beyond the definite end", readSequence,
               hex("30 01 30 80 00 00"), "malformed inside at 2"},
        BerRow{"a primitive element of an indefinite length", readSequence,
               indefinite(0x30, hex("04 80 00 00")), "malformed inside at 2"},
        BerRow{"a header cut short where the definite content ends", readSequence,
               hex("30 02 02 81"), "malformed inside at 2"},
        BerRow{"not a SEQUENCE", readSequence, kInteger, "malformed at 0"},
        BerRow{"nothing", readSequence, {}, "cut short at 0"}));

// Cut at every octet, a message fails as cut short, at or before the cut: never malformed, never
// read past its end.
TEST(BerStreamReaderTest, EveryTruncationIsCutShort) {
  const std::vector<Octets> messages = {
      indefinite(0x30, testing::cat({kInteger, indefinite(0x31, indefinite(0xA0, kEmptyOctets)),
                                     testing::der(0x30, indefinite(0x30, kInteger))})),
      testing::der(
          0x30, testing::cat({indefinite(0xA1, kInteger), testing::der(0x04, Octets(300, 0xEE))})),
  };
  for (const Octets& message : messages) {
    ASSERT_EQ(readInPieces(BerRow{"whole", readSequence, message, ""}, 1, 64).substr(0, 3), "ok ");
    for (std::size_t cut = 0; cut < message.size(); ++cut) {
      const Octets prefix(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(cut));
      const std::string got = readInPieces(BerRow{"", readSequence, prefix, ""}, 2, 64);
      SCOPED_TRACE("cut at " + std::to_string(cut) + ", input " +
                   testing::toHex(testing::view(prefix)));
      ASSERT_EQ(got.substr(0, 13), "cut short at ");
      EXPECT_LE(std::stoull(got.substr(13)), cut);
    }
  }
}

// Indefinite lengths nested a million deep are skipped with a count, not a recursion that the
// input's depth would take down; left open at the deepest level, the skip is cut short.
TEST(BerStreamReaderTest, SkipsAnyDepthWithoutRecursion) {
  constexpr std::size_t kDepth = 1'000'000;
  Octets deep = hex("30 80");
  for (std::size_t level = 0; level < kDepth; ++level) deep.insert(deep.end(), {0x30, 0x80});
  deep.insert(deep.end(), kInteger.begin(), kInteger.end());
  const std::size_t open = deep.size();
  for (std::size_t level = 0; level <= kDepth; ++level) deep.insert(deep.end(), {0x00, 0x00});
  EXPECT_EQ(readInPieces(BerRow{"", readSequence, deep, ""}, 1 << 16, 4096),
            "ok 1 at " + std::to_string(deep.size()));
  deep.resize(open);
  EXPECT_EQ(readInPieces(BerRow{"", readSequence, deep, ""}, 1 << 16, 4096),
            "cut short at " + std::to_string(open));
}

// Keeps what is passed.
class KeepingSink final : public OctetSink {
 public:
  Check append(Bytes octets) override {
    kept.insert(kept.end(), octets.begin(), octets.end());
    return {};
  }
  Octets kept;
};

TEST(BerStreamReaderTest, PassesAndReadsWholeElements) {
  const Octets certificate = testing::der(0x30, Octets(100, 0x5A));
  const Octets oid = hex("06 03 2A 03 04");
  const Octets input = testing::cat({certificate, oid});
  PieceSource source(testing::view(input), 7);
  std::vector<std::uint8_t> buffer(16);
  OctetWindow window(source, buffer);
  BerStreamReader reader(window, "cut short");
  KeepingSink sink;

  auto element = reader.peek(BerStreamReader::kWholeStream, "malformed");
  ASSERT_TRUE(element.ok());
  EXPECT_EQ(element.value().offset, 0u);
  ASSERT_TRUE(reader.pass(element.value(), sink).ok());
  EXPECT_EQ(sink.kept, certificate);

  element = reader.expect(BerStreamReader::kWholeStream, 0x06, "malformed");
  ASSERT_TRUE(element.ok());
  EXPECT_EQ(element.value().offset, certificate.size());
  auto content = reader.readContent(element.value());
  ASSERT_TRUE(content.ok());
  EXPECT_EQ(Octets(content.value().begin(), content.value().end()), hex("2A 03 04"));
  EXPECT_EQ(window.offset(), input.size());
}

// An element whose content the stream cuts short, passed on or read, fails at its offset.
TEST(BerStreamReaderTest, PassAndReadContentFailAsCutShort) {
  for (const bool pass : {true, false}) {
    const Octets input = pass ? hex("30 05 01 02") : hex("06 03 2A");
    SCOPED_TRACE("input " + testing::toHex(testing::view(input)));
    PieceSource source(testing::view(input), 1);
    std::vector<std::uint8_t> buffer(16);
    OctetWindow window(source, buffer);
    BerStreamReader reader(window, "cut short");
    auto element = reader.peek(BerStreamReader::kWholeStream, "malformed");
    ASSERT_TRUE(element.ok());
    KeepingSink sink;
    if (pass) {
      EXPECT_EQ(outcome(reader.pass(element.value(), sink), 0, window), "cut short at 0");
      EXPECT_EQ(sink.kept, input);
    } else {
      auto content = reader.readContent(element.value());
      ASSERT_FALSE(content.ok());
      EXPECT_EQ(content.failure().failure.text, "cut short");
      EXPECT_EQ(content.failure().at, std::optional<std::uint64_t>(0));
    }
  }
}

// An optional element that is absent moves nothing; one that is there is entered and read.
TEST(BerStreamReaderTest, ReadsAnOptionalElementOnlyWhenThere) {
  const Octets input = testing::der(0x30, testing::cat({testing::der(0xA1, kInteger), kInteger}));
  PieceSource source(testing::view(input), 1);
  std::vector<std::uint8_t> buffer(16);
  OctetWindow window(source, buffer);
  BerStreamReader reader(window, "cut short");
  std::vector<std::string> read;
  const StreamCheck whole = reader.readConstructed(
      BerStreamReader::kWholeStream, 0x30, "malformed", [&](const BerContent& content) {
        for (const std::uint8_t optional :
             {std::uint8_t{0xA0}, std::uint8_t{0xA1}, std::uint8_t{0xA2}}) {
          const std::uint64_t before = window.offset();
          StreamCheck field = reader.readOptional(
              content, optional, "malformed", "malformed inside", [&](const BerContent& inside) {
                read.push_back(std::to_string(optional) + " at " + std::to_string(before));
                return reader.readEach(inside, "malformed", [&](const BerElement& element) {
                  return reader.skip(inside, element, "malformed");
                });
              });
          if (!field.ok()) return field;
        }
        auto last = reader.expect(content, 0x02, "malformed");
        if (!last.ok()) return StreamCheck(std::move(last.failure()));
        return reader.skip(content, last.value(), "malformed");
      });
  EXPECT_EQ(outcome(whole, 0, window), "ok 0 at 10");
  EXPECT_EQ(read, std::vector<std::string>{"161 at 2"});
}

// The source's failure has no offset.
TEST(BerStreamReaderTest, FailsWithTheSourcesFailure) {
  const Octets input = indefinite(0x30, kInteger);
  PieceSource source(testing::view(input), 1, 3);
  std::vector<std::uint8_t> buffer(16);
  OctetWindow window(source, buffer);
  EXPECT_EQ(readSequence(window), "read bundle: Input/output error");
}

}  // namespace
}  // namespace certlist
