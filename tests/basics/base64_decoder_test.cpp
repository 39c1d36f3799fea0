#include "basics/base64_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::hex;
using testing::Octets;
using testing::text;
using testing::toHex;
using testing::view;

struct Base64Row {
  std::vector<std::string> runs;  // given one call each, as lines come
  Base64Status status;            // of the call that fails, or of finish
  std::string octets;             // hexadecimal, when decoded
  char offending;                 // when a call fails
};

void PrintTo(const Base64Row& row, std::ostream* out) {
  for (const std::string& run : row.runs) *out << "[" << run << "]";
}

class Base64DecoderTest : public ::testing::TestWithParam<Base64Row> {};

TEST_P(Base64DecoderTest, DecodesOrNamesTheFault) {
  const Base64Row& row = GetParam();
  Base64Decoder decoder;
  std::vector<std::uint8_t> out;
  Base64Status status = Base64Status::kDecoded;
  std::uint8_t offending = 0;
  for (const std::string& run : row.runs) {
    status = decoder.decode(view(text(run)), out, offending);
    if (status != Base64Status::kDecoded) break;
  }
  if (status == Base64Status::kDecoded) status = decoder.finish();
  ASSERT_EQ(status, row.status);
  if (status == Base64Status::kDecoded) {
    EXPECT_EQ(toHex(view(out)), toHex(view(hex(row.octets))));
  } else if (row.offending != 0) {
    EXPECT_EQ(offending, static_cast<std::uint8_t>(row.offending));
  }
}

constexpr auto kDecoded = Base64Status::kDecoded;
constexpr auto kOutside = Base64Status::kOutsideAlphabet;
constexpr auto kBadPadding = Base64Status::kBadPadding;
constexpr auto kAfterPadding = Base64Status::kDataAfterPadding;

INSTANTIATE_TEST_SUITE_P(
    Rfc4648, Base64DecoderTest,
    ::testing::Values(
        // The test vectors of RFC 4648 10, whole quanta and padded ones.
        Base64Row{{""}, kDecoded, "", 0}, Base64Row{{"Zg=="}, kDecoded, "66", 0},
        Base64Row{{"Zm8="}, kDecoded, "66 6F", 0}, Base64Row{{"Zm9v"}, kDecoded, "66 6F 6F", 0},
        Base64Row{{"Zm9vYmFy"}, kDecoded, "66 6F 6F 62 61 72", 0},
        Base64Row{{"+/+/"}, kDecoded, "FB FF BF", 0},
        // Quanta that run on from one call to the next, whitespace anywhere.
        Base64Row{{"Zm", "9v", "YmE", "="}, kDecoded, "66 6F 6F 62 61", 0},
        Base64Row{{" Z m\t9\r\nv \f\v"}, kDecoded, "66 6F 6F", 0},
        Base64Row{{"Zg=", "="}, kDecoded, "66", 0}, Base64Row{{"Zg==", "  "}, kDecoded, "66", 0},
        // Outside the alphabet: the URL-safe alphabet too.
        Base64Row{{"Zm9v", "YmF*"}, kOutside, "", '*'}, Base64Row{{"Zm9-"}, kOutside, "", '-'},
        Base64Row{{"Zm9_"}, kOutside, "", '_'}, Base64Row{{"Zm:v"}, kOutside, "", ':'},
        // Padding: required, and only where a quantum can end.
        Base64Row{{"Zm9"}, kBadPadding, "", 0}, Base64Row{{"Z"}, kBadPadding, "", 0},
        Base64Row{{"Zg="}, kBadPadding, "", 0}, Base64Row{{"Z==="}, kBadPadding, "", '='},
        Base64Row{{"===="}, kBadPadding, "", '='}, Base64Row{{"Zg=a"}, kBadPadding, "", 'a'},
        Base64Row{{"Zg==="}, kBadPadding, "", '='},
        // Nothing but whitespace after the padded quantum.
        Base64Row{{"Zg==", "Zm9v"}, kAfterPadding, "", 'Z'},
        Base64Row{{"Zm8=Zg=="}, kAfterPadding, "", 'Z'}));

}  // namespace
}  // namespace certlist
