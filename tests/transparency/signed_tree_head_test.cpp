/*
 * Checks that a log's get-sth answer, a tree head in JSON, is verified against the log's key, and
 * that a bad answer gives the exact failure text expected. The signatures are cut out of the
 * signature lines of ready-made checkpoints, so both forms of tree head are held to the same
 * signed content. sthJson puts a signature into an answer, a table row pairs that answer with a
 * key and an outcome, and one parameterised test runs the rows. Two separate tests cover the bound
 * on an answer's size and the parsing of a base64 root hash.
 */
#include "transparency/signed_tree_head.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "basics/base64_decoder.h"
#include "support/der_builder.h"
#include "support/pem_builder.h"
#include "transparency/log_test_vectors.h"

namespace certlist {
namespace {

using testing::base64;
using testing::hex;
using testing::Octets;
using testing::text;
using testing::toHex;
using testing::view;

LogKey keyOf(const char* base64Key) {
  auto key = parseLogKey(base64Key);
  // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a function returning a
  // LogKey cannot do.
  EXPECT_TRUE(key.ok());
  return key.value();
}

// The DigitallySigned of a checkpoint's signature line: its base64 decoded, less the key ID (4
// octets) and the timestamp (8). A get-sth answer signs the same TreeHeadSignature with it.
Octets digitallySignedOf(std::string_view note) {
  // Base64 has no space among its characters, so the last space in the note stands right before
  // the signature's.
  const std::size_t lastSpace = note.rfind(' ');
  // The count is one less than what follows the space, which leaves out the note's last character,
  // its line end.
  const Octets characters = text(note.substr(lastSpace + 1, note.size() - lastSpace - 2));
  Octets decoded;
  Base64Decoder decoder;
  std::uint8_t offending = 0;
  EXPECT_EQ(decoder.decode(view(characters), decoded, offending), Base64Status::kDecoded);
  return Octets(decoded.begin() + 12, decoded.end());
}

constexpr const char* kRootBase64 = "plrAYJ7uivk6SpRH42aYcu5dNVCrhxuy3uPbH7Oe1XQ=";

// The size and the time go in as raw JSON text, without quotes added, so a row can pass "-1" or a
// quoted string to get a member of the wrong form. The root and the signature are put between
// quotes unescaped.
std::string sthJson(std::string_view treeSize, std::string_view timestamp,
                    std::string_view rootHash, std::string_view signature) {
  return "{\"tree_size\":" + std::string(treeSize) + ",\"timestamp\":" + std::string(timestamp) +
         ",\"sha256_root_hash\":\"" + std::string(rootHash) + "\",\"tree_head_signature\":\"" +
         std::string(signature) + "\"}";
}

struct SthRow {
  std::string label;
  const char* key;
  std::string json;
  std::string failure;  // empty: verifies
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label for a failing
// row, where it would otherwise dump the struct's bytes.
void PrintTo(const SthRow& row, std::ostream* out) {
  *out << row.label;
}

class VerifyGetSth : public ::testing::TestWithParam<SthRow> {};

// Every row that verifies describes the same tree, so the expected values are fixed here and not
// held in the row. A row that changes a signed value can therefore only be a failing one.
TEST_P(VerifyGetSth, VerifiesTheTreeHeadAsACheckpointsSignatureLine) {
  const SthRow& row = GetParam();
  const Octets answer = text(row.json);
  auto tree = verifyGetSth(view(answer), keyOf(row.key));
  if (row.failure.empty()) {
    ASSERT_TRUE(tree.ok()) << tree.failure().text;
    EXPECT_EQ(tree.value().treeSize, 70000u);
    EXPECT_EQ(tree.value().timestamp, 1735689600000u);
    EXPECT_EQ(toHex(tree.value().rootHash), testing::kCheckpointRootHash);
    // A get-sth answer has no member for the log's origin, so it stays empty.
    EXPECT_EQ(tree.value().origin, "");
  } else {
    ASSERT_FALSE(tree.ok());
    // The whole text is compared, so rewording a message means changing its rows too.
    EXPECT_EQ(tree.failure().text, row.failure);
  }
}

const std::string kEcdsa = base64(digitallySignedOf(testing::kEcdsaCheckpoint));
const std::string kRsa = base64(digitallySignedOf(testing::kRsaCheckpoint));
// For a signature of the right form that does not match the content or the key. One of the wrong
// form, such as an ECDSA signature offered to an RSA key or one with an octet after it, gets the
// "not an RFC 6962 tree head signature" text instead.
const std::string kNotVerify = "get-sth: the log's signature does not verify";

// The rows on either side of a limit differ in how far they get: 18446744073709551615 (2^64 - 1)
// is read as a number and fails only at the signature, while one more is refused as a number.
// Roots of 31 and 33 octets close in on the 32 required in the same way.
INSTANTIATE_TEST_SUITE_P(
    Rows, VerifyGetSth,
    ::testing::Values(
        // The tree of 70,000 entries, signed by either key; members in any order, others beside.
        SthRow{"ECDSA", testing::kEcdsaKeyBase64,
               sthJson("70000", "1735689600000", kRootBase64, kEcdsa), ""},
        SthRow{"RSA", testing::kRsaKeyBase64, sthJson("70000", "1735689600000", kRootBase64, kRsa),
               ""},
        SthRow{"members in another order, and an unknown one", testing::kEcdsaKeyBase64,
               "{\"tree_head_signature\":\"" + kEcdsa + "\",\"extra\":[1,{}]," +
                   "\"sha256_root_hash\":\"" + kRootBase64 +
                   "\",\"timestamp\":1735689600000,\"tree_size\":70000}",
               ""},
        // Anything signed changed, or another key: the size, the time, the root.
        SthRow{"another key", testing::kRsaKeyBase64,
               sthJson("70000", "1735689600000", kRootBase64, kEcdsa),
               "get-sth: the log's signature is not an RFC 6962 tree head signature"},
        SthRow{"another size", testing::kEcdsaKeyBase64,
               sthJson("70001", "1735689600000", kRootBase64, kEcdsa), kNotVerify},
        SthRow{"a size of 2^64 - 1", testing::kEcdsaKeyBase64,
               sthJson("18446744073709551615", "1735689600000", kRootBase64, kEcdsa), kNotVerify},
        SthRow{"another time", testing::kEcdsaKeyBase64,
               sthJson("70000", "1735689600001", kRootBase64, kEcdsa), kNotVerify},
        SthRow{"another root", testing::kEcdsaKeyBase64,
               sthJson("70000", "1735689600000",
                       "47SHJpz0IBGy+/JSlO+3KGnpNeJms7SDsOFLP9sZiXX=", kEcdsa),
               kNotVerify},
        // The members' forms.
        SthRow{"a root of 31 octets", testing::kEcdsaKeyBase64,
               sthJson("70000", "1735689600000", base64(Octets(31, 0)), kEcdsa),
               "get-sth: sha256_root_hash is not base64 of 32 octets"},
        SthRow{"a root of 33 octets", testing::kEcdsaKeyBase64,
               sthJson("70000", "1735689600000", base64(Octets(33, 0)), kEcdsa),
               "get-sth: sha256_root_hash is not base64 of 32 octets"},
        SthRow{"a signature not base64", testing::kEcdsaKeyBase64,
               sthJson("70000", "1735689600000", kRootBase64, "BAMAR*=="),
               "get-sth: tree_head_signature is not base64"},
        SthRow{"a signature with octets after it", testing::kEcdsaKeyBase64,
               sthJson("70000", "1735689600000", kRootBase64,
                       base64(testing::cat({digitallySignedOf(testing::kEcdsaCheckpoint),
                                            hex("00")}))),
               "get-sth: the log's signature is not an RFC 6962 tree head signature"},
        SthRow{"a negative size", testing::kEcdsaKeyBase64,
               sthJson("-1", "1735689600000", kRootBase64, kEcdsa),
               "get-sth: tree_size is not a whole number below 2^64"},
        SthRow{"a size of 2^64", testing::kEcdsaKeyBase64,
               sthJson("18446744073709551616", "1735689600000", kRootBase64, kEcdsa),
               "get-sth: tree_size is not a whole number below 2^64"},
        SthRow{"a time as a string", testing::kEcdsaKeyBase64,
               sthJson("70000", "\"1735689600000\"", kRootBase64, kEcdsa),
               "get-sth: timestamp is not a whole number below 2^64"},
        SthRow{"no signature", testing::kEcdsaKeyBase64,
               "{\"tree_size\":70000,\"timestamp\":1,\"sha256_root_hash\":\"\"}",
               "get-sth: no tree_head_signature"},
        SthRow{"a list", testing::kEcdsaKeyBase64, "[]", "get-sth: not a JSON object"},
        SthRow{"cut short", testing::kEcdsaKeyBase64, "{\"tree_size\":70000",
               "get-sth: not a JSON object"},
        SthRow{"an HTML page", testing::kEcdsaKeyBase64, "<html>404</html>",
               "get-sth: not a JSON object"}));

// An answer is read whole only up to its bound, so a server cannot make the reading hold more.
TEST(VerifyGetSthBound, RefusesALargerAnswerUnread) {
  const std::string json = sthJson("70000", "1735689600000", kRootBase64, kEcdsa);
  // The closing brace is taken off and an unknown member added: size - 1 octets, 8 for the
  // member's name and opening quote, 65536 - size - 9 of filler and 2 to close, which makes 65536.
  const std::string padded = json.substr(0, json.size() - 1) + ",\"pad\":\"" +
                             std::string(65536 - json.size() - 9, 'x') + "\"}";
  ASSERT_EQ(padded.size(), 65536u);
  const Octets fits = text(padded);
  EXPECT_TRUE(verifyGetSth(view(fits), keyOf(testing::kEcdsaKeyBase64)).ok());
  // A space after the object is still valid JSON, so at 65537 octets only the size can be the
  // reason for the refusal.
  const Octets over = text(padded + " ");
  auto tree = verifyGetSth(view(over), keyOf(testing::kEcdsaKeyBase64));
  ASSERT_FALSE(tree.ok());
  EXPECT_EQ(tree.failure().text, "get-sth: an answer of more than 65536 octets");
}

TEST(HashFromBase64, TakesExactly32OctetsWithoutWhiteSpace) {
  // The same 32 octets are then offered with a space in front and without the closing "=", so only
  // the way they are written is at fault.
  EXPECT_TRUE(hashFromBase64(kRootBase64).has_value());
  EXPECT_FALSE(hashFromBase64(" plrAYJ7uivk6SpRH42aYcu5dNVCrhxuy3uPbH7Oe1XQ=").has_value());
  EXPECT_FALSE(hashFromBase64("plrAYJ7uivk6SpRH42aYcu5dNVCrhxuy3uPbH7Oe1XQ").has_value());
  EXPECT_FALSE(hashFromBase64("").has_value());
}

}  // namespace
}  // namespace certlist
