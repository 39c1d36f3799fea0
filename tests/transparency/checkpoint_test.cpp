/*
 * Checks verifyCheckpoint against signed checkpoints from the test vectors and against altered
 * copies of them. Rows alter the note's text through replaced, or keep the text and build other
 * signature lines with partsOf and lineWith; checkRows then compares the exact failure text.
 * Nothing is signed anew here, so a change to the signed text can at best end in a signature
 * failure. Where a row expects another message, that check has to come before the signature's.
 */
#include "transparency/checkpoint.h"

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
using testing::cat;
using testing::hex;
using testing::Octets;
using testing::text;
using testing::toHex;
using testing::view;

// The dash takes three octets in UTF-8 and the space one. The rows that cut a signature line with
// substr(3) or substr(4) count on this: 3 removes the dash, 4 the dash and its space.
constexpr std::string_view kDash = "\u2014 ";

LogKey keyOf(const char* base64Key) {
  auto key = parseLogKey(base64Key);
  // EXPECT and not ASSERT, because gtest's fatal assertions work only in functions that return
  // void.
  EXPECT_TRUE(key.ok());
  return key.value();
}

// The note with the first from replaced by to.
std::string replaced(std::string note, std::string_view from, std::string_view to) {
  const std::size_t at = note.find(from);
  // A text that is not found fails the test; otherwise a row could go on with the unaltered note
  // and check nothing of what it names.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) note.replace(at, from.size(), to);
  return note;
}

// The note text and the signature lines of a checkpoint, apart.
struct NoteParts {
  std::string text;           // up to and with the blank line
  std::string signatureLine;  // the log's, with its newline
  Octets signature;           // its base64 decoded: key ID, timestamp, DigitallySigned
};

// Splits a note that has one signature line. The first blank line ends the text, and both its
// newlines stay with the text, so text + signatureLine gives the note again.
NoteParts partsOf(std::string_view note) {
  NoteParts parts;
  const std::size_t blank = note.find("\n\n");
  parts.text = note.substr(0, blank + 2);
  parts.signatureLine = note.substr(blank + 2);
  const std::string_view line(parts.signatureLine);
  const std::size_t lastSpace = line.rfind(' ');
  // The base64 runs from after the last space up to the final newline. With a line of 11 octets
  // whose last space is at 5, the length is 11 - 5 - 2 = 4, at positions 6 to 9, and the newline
  // at 10 is left out.
  const Octets characters = text(line.substr(lastSpace + 1, line.size() - lastSpace - 2));
  Base64Decoder decoder;
  std::uint8_t offending = 0;
  EXPECT_EQ(decoder.decode(view(characters), parts.signature, offending), Base64Status::kDecoded);
  return parts;
}

// A signature line of the log's name with these signature octets.
std::string lineWith(const Octets& signature) {
  return std::string(kDash) + testing::kCheckpointOrigin + " " + base64(signature) + "\n";
}

// Each note is verified under the key that signed it. The tree of size 0 must pass like the
// others, so a size of zero is no sign of a missing value.
TEST(Checkpoint, VerifiesTheLogsSignature) {
  const struct {
    const char* what;
    const char* note;
    const char* key;
    std::uint64_t treeSize;
    const char* rootHash;
  } rows[] = {
      {"ECDSA", testing::kEcdsaCheckpoint, testing::kEcdsaKeyBase64, 70000,
       testing::kCheckpointRootHash},
      {"RSA", testing::kRsaCheckpoint, testing::kRsaKeyBase64, 70000, testing::kCheckpointRootHash},
      {"the empty tree", testing::kEcdsaEmptyTreeCheckpoint, testing::kEcdsaKeyBase64, 0,
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
  };
  for (const auto& row : rows) {
    const Octets note = text(row.note);
    const auto checkpoint = verifyCheckpoint(view(note), keyOf(row.key));
    // ASSERT ends the test here, so value() is read only of a checkpoint that verified.
    ASSERT_TRUE(checkpoint.ok()) << row.what << ": " << checkpoint.failure().text;
    EXPECT_EQ(checkpoint.value().origin, "log.example/2025h1") << row.what;
    EXPECT_EQ(checkpoint.value().treeSize, row.treeSize) << row.what;
    EXPECT_EQ(toHex(checkpoint.value().rootHash), row.rootHash) << row.what;
    EXPECT_EQ(checkpoint.value().timestamp, 1735689600000u) << row.what;
  }
}

// Each row: a checkpoint, and the failure expected under the ECDSA key (empty: verified).
struct NoteRow {
  std::string what;
  std::string note;
  std::string failure;
};

// A verified note counts as the empty text, so one comparison serves for rows that must pass and
// rows that must fail. EXPECT lets the remaining rows run after a mismatch.
void checkRows(const std::vector<NoteRow>& rows, const LogKey& key) {
  for (const NoteRow& row : rows) {
    const Octets note = text(row.note);
    const auto checkpoint = verifyCheckpoint(view(note), key);
    EXPECT_EQ(checkpoint.ok() ? "" : checkpoint.failure().text, row.failure) << row.what << ":\n"
                                                                             << row.note;
  }
}

TEST(Checkpoint, ReadsTheNoteText) {
  const std::string note = testing::kEcdsaCheckpoint;
  // This has to be the root hash line of the note as it stands, since the rows find the place for
  // their change by it.
  const std::string hash = "plrAYJ7uivk6SpRH42aYcu5dNVCrhxuy3uPbH7Oe1XQ=";
  // Expected where the altered text is still well formed: it was read to its end, and only the
  // signature gives the change away.
  const std::string badSignature = "checkpoint: the log's signature does not verify";
  // The two limits have separate messages. 18446744073709551615 still fits in 64 bits and is
  // refused as above 2^40; one more, 2^64, does not fit and is refused as no number at all.
  const std::string badSize = "checkpoint: the tree size is not a decimal number below 2^64";
  // The rows of 31, 32 and 33 octets are all 44 characters of base64, with two, one and no padding
  // signs, so the length of the line cannot tell them apart; the decoded length must.
  const std::string badHash = "checkpoint: the root hash is not base64 of 32 octets";
  const std::string extensions =
      "checkpoint: extension lines after the root hash, which a static-ct-api checkpoint has none "
      "of";
  // Replacements carry the newlines around a line so that they hit that whole line: the origin
  // followed by a newline is found in the text, not in the signature line, where a space follows
  // the name. That is why another origin ends in "no signature": the signature line still has the
  // old name. The zero octet needs a std::string with its length, 11, or the text would end at the
  // zero. In the row that is not UTF-8, E9 opens a sequence of three octets, and the "m" after it
  // cannot continue one.
  const std::vector<NoteRow> rows = {
      // Extension lines are refused: a static-ct-api checkpoint has none.
      {"an extension line", replaced(note, hash + "\n", hash + "\nextension\n"), extensions},
      {"two extension lines", replaced(note, hash + "\n", hash + "\nx\n\u2014 y\n"), extensions},
      // What the signature covers.
      {"another tree size", replaced(note, "\n70000\n", "\n70001\n"), badSignature},
      {"another root hash", replaced(note, "plrAY", "plrAZ"), badSignature},
      {"another origin", replaced(note, "log.example/2025h1\n", "log.example/2025h2\n"),
       "checkpoint: no signature by the log's key"},
      // The tree size: decimal, no leading zero, at most 2^40 (leaf_index is a uint40), refused
      // above that before the signature is looked at.
      {"2^40", replaced(note, "\n70000\n", "\n1099511627776\n"), badSignature},
      {"2^40 + 1", replaced(note, "\n70000\n", "\n1099511627777\n"),
       "checkpoint: the tree size 1099511627777 is above 2^40, more entries than a static-ct-api "
       "log holds"},
      {"2^62", replaced(note, "\n70000\n", "\n4611686018427387904\n"),
       "checkpoint: the tree size 4611686018427387904 is above 2^40, more entries than a "
       "static-ct-api log holds"},
      {"the largest tree size", replaced(note, "\n70000\n", "\n18446744073709551615\n"),
       "checkpoint: the tree size 18446744073709551615 is above 2^40, more entries than a "
       "static-ct-api log holds"},
      {"2^64", replaced(note, "\n70000\n", "\n18446744073709551616\n"), badSize},
      {"a leading zero", replaced(note, "\n70000\n", "\n070000\n"), badSize},
      {"a sign", replaced(note, "\n70000\n", "\n+70000\n"), badSize},
      {"a space", replaced(note, "\n70000\n", "\n70000 \n"), badSize},
      {"empty", replaced(note, "\n70000\n", "\n\n"), badSize},
      {"hexadecimal", replaced(note, "\n70000\n", "\n0x11170\n"), badSize},
      // The root hash: base64 of 32 octets.
      {"31 octets", replaced(note, hash, "plrAYJ7uivk6SpRH42aYcu5dNVCrhxuy3uPbH7Oe1Q=="), badHash},
      {"33 octets", replaced(note, hash, "plrAYJ7uivk6SpRH42aYcu5dNVCrhxuy3uPbH7Oe1XQA"), badHash},
      {"unpadded", replaced(note, hash, "plrAYJ7uivk6SpRH42aYcu5dNVCrhxuy3uPbH7Oe1XQ"), badHash},
      {"a space inside", replaced(note, hash, "plrAYJ7uivk6SpRH42aYcu5d NVCrhxuy3uPbH7Oe1XQ="),
       badHash},
      {"base64url", replaced(note, hash, "plrAYJ7uivk6SpRH42aYcu5dNVCrhxuy3uPbH7Oe1XQ_"), badHash},
      {"no root hash line", replaced(note, hash + "\n", ""), badHash},
      // The note's form.
      {"empty origin", "\n" + note, "checkpoint: no origin line"},
      {"no blank line", replaced(note, "\n\n", "\n"),
       "checkpoint: no blank line before the signatures"},
      {"no final newline", note.substr(0, note.size() - 1),
       "checkpoint: does not end with a newline"},
      {"nothing", "", "checkpoint: does not end with a newline"},
      {"CR LF line ends", replaced(note, "70000\n", "70000\r\n"),
       "checkpoint: holds a control character other than newline"},
      {"a tab in an extension line", replaced(note, hash + "\n", hash + "\na\tb\n"),
       "checkpoint: holds a control character other than newline"},
      {"a zero octet", replaced(note, "log.example", std::string("log\0example", 11)),
       "checkpoint: holds a control character other than newline"},
      {"not UTF-8", replaced(note, "log.example/2025h1\n", "log.ex\xE9mple\n"),
       "checkpoint: not UTF-8 text"},
  };
  checkRows(rows, keyOf(testing::kEcdsaKeyBase64));
}

// The signed text stays the same in these rows, so the outcome depends on the signature lines
// alone. A line counts as the log's only if both its name and its key ID match.
TEST(Checkpoint, FindsTheLogsSignatureLine) {
  const std::string note = testing::kEcdsaCheckpoint;
  const NoteParts parts = partsOf(note);
  const Octets& signature = parts.signature;
  // The signature octets after the key ID: timestamp (8), hash (1), signature algorithm (1),
  // the signature's length (2) and octets.
  const Octets keyId(signature.begin(), signature.begin() + 4);
  const Octets timestamp(signature.begin() + 4, signature.begin() + 12);
  // The DER signature starts at 16: 4 octets of key ID, 8 of timestamp, 2 of algorithms and 2 of
  // length.
  const Octets derSignature(signature.begin() + 16, signature.end());
  // Leaves the length and the signature to the caller, so that a row can make them disagree.
  const auto body = [&](const Octets& algorithms, const Octets& rest) {
    return cat({keyId, timestamp, algorithms, rest});
  };
  // Big-endian, high octet first: 71 octets give 00 47. It keeps the length of the unchanged
  // signature, so the rows that add or drop an octet contradict it and fail on their form, before
  // any verifying.
  const Octets length = {static_cast<std::uint8_t>(derSignature.size() >> 8),
                         static_cast<std::uint8_t>(derSignature.size())};
  // The last octet belongs to the second integer of the ECDSA signature, so the DER stays well
  // formed and the failure is one of verifying, not of parsing.
  Octets lastOctetChanged = derSignature;
  lastOctetChanged.back() ^= 0x01;
  // One bit is enough to make the line another key's: it is then passed over and not reported as a
  // bad signature.
  Octets otherKeyId = signature;
  otherKeyId[0] ^= 0x80;
  // Well formed as a line, with a key ID of 4 octets and 64 more, but of another name and key ID.
  // Its octets are no tree head signature, which must not matter.
  const std::string witness = std::string(kDash) + "witness.example/w1 " +
                              base64(cat({hex("01020304"), Octets(64, 7)})) + "\n";
  // Expected for a line that is the log's by name and key ID but whose remaining octets have the
  // wrong form or algorithms. The key ID alone comes this far, while three octets, too few for a
  // key ID, make the line itself malformed.
  const std::string notTreeHead =
      "checkpoint: the log's signature is not an RFC 6962 tree head signature";
  const std::string badSignature = "checkpoint: the log's signature does not verify";
  const std::string noSignature = "checkpoint: no signature by the log's key";

  const std::vector<NoteRow> rows = {
      {"rebuilt as it was", parts.text + lineWith(body(hex("04 03"), cat({length, derSignature}))),
       ""},
      // Lines of other keys are passed over, whatever they hold.
      {"a witness before it", parts.text + witness + parts.signatureLine, ""},
      {"a witness after it", parts.text + parts.signatureLine + witness, ""},
      {"the log's line twice", parts.text + parts.signatureLine + parts.signatureLine, ""},
      {"a witness alone", parts.text + witness, noSignature},
      {"the log's name, another key ID", parts.text + lineWith(otherKeyId), noSignature},
      {"the log's name, another key ID, beside the log's line",
       parts.text + lineWith(otherKeyId) + parts.signatureLine, ""},
      {"the log's key ID under another name",
       parts.text + std::string(kDash) + "log.example/2025h2 " + base64(signature) + "\n",
       noSignature},
      {"no signature lines", parts.text, noSignature},
      // The RFC6962NoteSignature.
      {"the last octet changed",
       parts.text + lineWith(body(hex("04 03"), cat({length, lastOctetChanged}))), badSignature},
      {"a bad line beside a good one",
       parts.text + parts.signatureLine +
           lineWith(body(hex("04 03"), cat({length, lastOctetChanged}))),
       badSignature},
      {"SHA-1", parts.text + lineWith(body(hex("02 03"), cat({length, derSignature}))),
       notTreeHead},
      {"RSA for an ECDSA key",
       parts.text + lineWith(body(hex("04 01"), cat({length, derSignature}))), notTreeHead},
      {"an octet after the signature",
       parts.text + lineWith(body(hex("04 03"), cat({length, derSignature, hex("00")}))),
       notTreeHead},
      {"the signature one octet short",
       parts.text + lineWith(body(hex("04 03"), cat({length, Octets(derSignature.begin(),
                                                                    derSignature.end() - 1)}))),
       notTreeHead},
      {"the key ID alone", parts.text + lineWith(keyId), notTreeHead},
      // The line's form: "— NAME BASE64".
      {"a hyphen for the dash", parts.text + "-" + parts.signatureLine.substr(3),
       "checkpoint: malformed signature line 1"},
      {"no space after the dash", parts.text + "\u2014" + parts.signatureLine.substr(4),
       "checkpoint: malformed signature line 1"},
      {"an empty name", parts.text + std::string(kDash) + " " + base64(signature) + "\n",
       "checkpoint: malformed signature line 1"},
      {"no signature", parts.text + std::string(kDash) + testing::kCheckpointOrigin + "\n",
       "checkpoint: malformed signature line 1"},
      {"a name with a space",
       parts.text + std::string(kDash) + "log example " + base64(signature) + "\n",
       "checkpoint: malformed signature line 1"},
      {"three octets", parts.text + lineWith(hex("01 02 03")),
       "checkpoint: malformed signature line 1"},
      {"not base64", parts.text + std::string(kDash) + "w !!!!\n",
       "checkpoint: malformed signature line 1"},
      {"a blank line after it", parts.text + parts.signatureLine + "\n",
       "checkpoint: malformed signature line 2"},
      {"a malformed witness after it",
       parts.text + parts.signatureLine + std::string(kDash) + "w\n",
       "checkpoint: malformed signature line 2"},
  };
  checkRows(rows, keyOf(testing::kEcdsaKeyBase64));
}

// A wrong key is told by its key ID, so the failure is the one for a missing signature line, not
// for a bad signature. The last row has two keys of the same algorithm, which shows that the key
// itself counts and not just its type.
TEST(Checkpoint, NeedsTheKeyThatSigned) {
  const struct {
    const char* what;
    const char* note;
    const char* key;
  } rows[] = {
      {"ECDSA checkpoint, RSA key", testing::kEcdsaCheckpoint, testing::kRsaKeyBase64},
      {"RSA checkpoint, ECDSA key", testing::kRsaCheckpoint, testing::kEcdsaKeyBase64},
      {"ECDSA checkpoint, another ECDSA key", testing::kEcdsaCheckpoint,
       "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEaxfR8uEsQkf4vOblY6RA8ncDfYEt6zOg9KE5RdiYwpZP40Li/hp/"
       "m47n60p8D54WK84zV2sxXs7LtkBoN79R9Q=="},
  };
  for (const auto& row : rows) {
    const Octets note = text(row.note);
    const auto checkpoint = verifyCheckpoint(view(note), keyOf(row.key));
    // ASSERT ends the test here, so failure() is read only of a result that failed.
    ASSERT_FALSE(checkpoint.ok()) << row.what;
    EXPECT_EQ(checkpoint.failure().text, "checkpoint: no signature by the log's key") << row.what;
  }
}

}  // namespace
}  // namespace certlist
