/*
 * Feeds readSignedNote whole notes built as strings and checks both outcomes: the text and
 * signatures it splits out, or the exact failure message. The notes share one well-formed
 * signature line, so a malformed note differs from a good one in a single place.
 */
#include "transparency/signed_note.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace certlist {
namespace {

Bytes view(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// "— NAME " and base64 of 01 02 03 04 05 06: key ID 01020304, signature 0506.
const std::string kLine = "\u2014 a.example AQIDBAUG\n";

TEST(SignedNote, SplitsTheTextFromItsSignatures) {
  // AAAAAA== decodes to four octets, just enough for a key ID, so the second signature is empty
  // and still accepted.
  const std::string note = "origin\n5\nhash\n\n" + kLine + "\u2014 b.example/x AAAAAA==\n";
  const auto read = readSignedNote(view(note));
  ASSERT_TRUE(read.ok()) << read.failure().text;
  EXPECT_EQ(read.value().text, "origin\n5\nhash\n");
  // An assertion, as the indexing below needs both entries to exist.
  ASSERT_EQ(read.value().signatures.size(), 2u);
  EXPECT_EQ(read.value().signatures[0].name, "a.example");
  EXPECT_EQ(read.value().signatures[0].keyId, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(read.value().signatures[0].signature, (std::vector<std::uint8_t>{5, 6}));
  EXPECT_EQ(read.value().signatures[1].name, "b.example/x");
  EXPECT_TRUE(read.value().signatures[1].signature.empty());

  // The last blank line ends the text: what stands before it is the text's, blank or not.
  const std::string blankInText = "origin\n\n5\n\n" + kLine;
  const auto withBlank = readSignedNote(view(blankInText));
  ASSERT_TRUE(withBlank.ok()) << withBlank.failure().text;
  // The text keeps its own final newline; only the blank line that separates it from the
  // signatures is dropped.
  EXPECT_EQ(withBlank.value().text, "origin\n\n5\n");
  EXPECT_EQ(withBlank.value().signatures.size(), 1u);
}

TEST(SignedNote, RefusesMalformedNotes) {
  const struct {
    const char* what;
    std::string note;
    const char* failure;
  } rows[] = {
      {"no blank line", "origin\n" + kLine, "checkpoint: no blank line before the signatures"},
      {"no final newline", "origin\n\n" + kLine.substr(0, kLine.size() - 1),
       "checkpoint: does not end with a newline"},
      // Signature lines: the dash, a name, a space, base64 of a key ID at least.
      {"a hyphen for the dash", "origin\n\n- a.example AQIDBAUG\n",
       "checkpoint: malformed signature line 1"},
      {"no name", "origin\n\n\u2014  AQIDBAUG\n", "checkpoint: malformed signature line 1"},
      {"no signature", "origin\n\n" + kLine + "\u2014 a.example\n",
       "checkpoint: malformed signature line 2"},
      {"three octets, no key ID", "origin\n\n\u2014 a.example AQID\n",
       "checkpoint: malformed signature line 1"},
  };
  for (const auto& row : rows) {
    const auto read = readSignedNote(view(row.note));
    // failure() is read only once the note is known to be refused; a note wrongly accepted ends
    // the test here.
    ASSERT_FALSE(read.ok()) << row.what;
    EXPECT_EQ(read.failure().text, row.failure) << row.what;
  }
}

}  // namespace
}  // namespace certlist
