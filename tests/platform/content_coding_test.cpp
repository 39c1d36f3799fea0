/*
 * Tests how an HTTP body is decoded by its content coding and how the coding is chosen from a
 * header value. decodeBody works in place: it takes the body and a cap on the decoded octets,
 * leaves the decoded octets in the same vector, and returns how it ended with a reason. The table
 * covers complete streams, streams cut short, corrupt ones and sizes on both sides of the cap. The
 * second test maps header values to codings, with nullopt for those the client can't undo.
 */
#include "platform/content_coding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace certlist::testing {
namespace {

using End = DecodedBody::End;

// Reads two digits at a time, so an odd last digit is dropped; the cuts in the table below
// therefore count digits in pairs, two for each octet.
std::vector<std::uint8_t> fromHex(const std::string& hex) {
  std::vector<std::uint8_t> octets;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
    octets.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(at, 2), nullptr, 16)));
  }
  return octets;
}

std::vector<std::uint8_t> fromText(const std::string& text) {
  return {text.begin(), text.end()};
}

// "tile octets\n" compressed: gzip (RFC 1952, with its CRC-32 and length trailer) and the zlib
// format HTTP's deflate means (RFC 1950).
const std::string kGzip = "1f8b08000000000002032bc9cc4955c84f2e492d29e602007b9552170c000000";
const std::string kZlib = "789c2bc9cc4955c84f2e492d29e602001e43046b";
// "second\n", gzip.
const std::string kSecondGzip = "1f8b08000000000002032b4e4dcecf4be102007ec00f0607000000";
// 1000 and 1001 octets "z", gzip.
const std::string kAtCap = "1f8b0800000000000203abaa1a05a360140c7700006e66960ce8030000";
// Only 29 octets as sent, so a limit on the compressed size would not notice that it decodes to
// 1001.
const std::string kOverCap = "1f8b0800000000000203abaa1a05a360140c7b000096add4c8e9030000";

// One body and its expected outcome. A reason that ends in * is matched only up to the star,
// because what follows is the decompressor's own wording.
struct DecodeCase {
  std::string label;
  ContentCoding coding;
  std::vector<std::uint8_t> body;
  End end;
  std::string decoded;  // kDecoded
  std::string reason;   // kCorrupt
};

TEST(ContentCoding, UndoesGzipAndDeflateAndTellsAStreamCutShort) {
  std::vector<std::uint8_t> corrupt = fromHex(kGzip);
  // A gzip header without optional fields takes 10 octets, so index 12 lies inside the compressed
  // data.
  corrupt[12] ^= 0xff;
  std::vector<std::uint8_t> wrongCrc = fromHex(kGzip);
  // The trailer is 8 octets, a 4-octet CRC-32 and then a 4-octet length. The sixth from the end is
  // thus in the CRC-32, and the data before it still decompresses.
  wrongCrc[wrongCrc.size() - 6] ^= 0x01;
  const std::vector<DecodeCase> cases = {
      // As sent.
      {"identity", ContentCoding::kIdentity, fromText("tile octets\n"), End::kDecoded,
       "tile octets\n", ""},
      {"identity, empty", ContentCoding::kIdentity, {}, End::kDecoded, "", ""},
      {"gzip", ContentCoding::kGzip, fromHex(kGzip), End::kDecoded, "tile octets\n", ""},
      {"deflate", ContentCoding::kDeflate, fromHex(kZlib), End::kDecoded, "tile octets\n", ""},
      {"gzip, two members", ContentCoding::kGzip, fromHex(kGzip + kSecondGzip), End::kDecoded,
       "tile octets\nsecond\n", ""},
      // Cut short: anywhere, the trailer's last octet and the whole trailer included; nothing.
      {"gzip, half", ContentCoding::kGzip, fromHex(kGzip.substr(0, 32)), End::kCorrupt, "",
       "compressed content cut short"},
      {"gzip, one octet short", ContentCoding::kGzip, fromHex(kGzip.substr(0, kGzip.size() - 2)),
       End::kCorrupt, "", "compressed content cut short"},
      {"gzip, no trailer", ContentCoding::kGzip, fromHex(kGzip.substr(0, kGzip.size() - 16)),
       End::kCorrupt, "", "compressed content cut short"},
      {"gzip, second member cut short", ContentCoding::kGzip,
       fromHex(kGzip + kSecondGzip.substr(0, 20)), End::kCorrupt, "",
       "compressed content cut short"},
      {"deflate, one octet short", ContentCoding::kDeflate,
       fromHex(kZlib.substr(0, kZlib.size() - 2)), End::kCorrupt, "",
       "compressed content cut short"},
      {"gzip, empty", ContentCoding::kGzip, {}, End::kCorrupt, "", "compressed content cut short"},
      // Corrupt.
      {"gzip, a changed octet", ContentCoding::kGzip, corrupt, End::kCorrupt, "",
       "content does not decode: *"},
      {"gzip, wrong CRC-32", ContentCoding::kGzip, wrongCrc, End::kCorrupt, "",
       "content does not decode: *"},
      {"gzip, garbage after it", ContentCoding::kGzip, fromHex(kGzip + "0000"), End::kCorrupt, "",
       "content does not decode: *"},
      {"deflate, octets after it", ContentCoding::kDeflate, fromHex(kZlib + "00"), End::kCorrupt,
       "", "content does not decode: octets after the end of the stream"},
      {"not gzip", ContentCoding::kGzip, fromText("<html>"), End::kCorrupt, "",
       "content does not decode: *"},
      // The cap is on the decoded octets: at it, and one beyond.
      {"gzip at the cap", ContentCoding::kGzip, fromHex(kAtCap), End::kDecoded,
       std::string(1000, 'z'), ""},
      {"gzip over the cap", ContentCoding::kGzip, fromHex(kOverCap), End::kTooLarge, "", ""},
      {"identity at the cap", ContentCoding::kIdentity, fromText(std::string(1000, 'c')),
       End::kDecoded, std::string(1000, 'c'), ""},
      {"identity over the cap", ContentCoding::kIdentity, fromText(std::string(1001, 'c')),
       End::kTooLarge, "", ""},
  };
  for (const DecodeCase& row : cases) {
    SCOPED_TRACE(row.label);
    // A copy, because decodeBody rewrites the body it is given and the row is const.
    std::vector<std::uint8_t> body = row.body;
    const DecodedBody decoded = decodeBody(row.coding, body, 1000);
    EXPECT_EQ(decoded.end, row.end);
    // The body is checked only after success; what a failed decoding leaves in it is not pinned
    // down here.
    if (row.end == End::kDecoded) {
      EXPECT_EQ(std::string(body.begin(), body.end()), row.decoded);
    }
    if (row.reason.ends_with("*")) {
      const std::string begins = row.reason.substr(0, row.reason.size() - 1);
      // Longer than the fixed beginning, so that an empty explanation after the colon fails.
      EXPECT_TRUE(decoded.reason.starts_with(begins) && decoded.reason.size() > begins.size())
          << decoded.reason;
    } else {
      // Also checks that the reason stays empty when the body is decoded or is too large.
      EXPECT_EQ(decoded.reason, row.reason);
    }
  }
}

// An empty value counts as identity, letter case and surrounding blanks don't matter, and x-gzip
// is another name for gzip. The whole value has to match: gzipx is refused, and so is a list such
// as "gzip, gzip", since a single coding is undone.
TEST(ContentCoding, NamesTheCodingsItUndoes) {
  const std::vector<std::pair<std::string, std::optional<ContentCoding>>> cases = {
      {"", ContentCoding::kIdentity},
      {"identity", ContentCoding::kIdentity},
      {"gzip", ContentCoding::kGzip},
      {" GZip\t", ContentCoding::kGzip},
      {"x-gzip", ContentCoding::kGzip},
      {"deflate", ContentCoding::kDeflate},
      {"br", std::nullopt},
      {"zstd", std::nullopt},
      {"gzip, gzip", std::nullopt},
      {"gzipx", std::nullopt},
  };
  for (const auto& [value, coding] : cases) {
    EXPECT_EQ(contentCodingOf(value), coding) << "'" << value << "'";
  }
}

}  // namespace
}  // namespace certlist::testing
