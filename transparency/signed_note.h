#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "basics/bytes.h"
#include "basics/result.h"

namespace certlist {

// One signature line of a signed note: "— NAME BASE64", the base64 decoded.
struct NoteSignature {
  std::string_view name;
  std::vector<std::uint8_t> keyId;      // the first 4 octets
  std::vector<std::uint8_t> signature;  // the octets after them
};

// A signed note (c2sp.org/signed-note): its text, views into the note, and its signature lines.
struct SignedNote {
  std::string_view text;  // up to and with the newline before the blank line
  std::vector<NoteSignature> signatures;
};

// Reads a signed note: UTF-8, no control character but newline, ending in a newline; the text,
// a blank line (the last one with a line after it), then signature lines "— NAME BASE64" (U+2014
// and a space, a name of no spaces, base64 of at least the 4 octets of a key ID). What the text
// holds and which signature counts are for the caller. The views point into note. Failures:
//   "checkpoint: not UTF-8 text"
//   "checkpoint: holds a control character other than newline"
//   "checkpoint: does not end with a newline"
//   "checkpoint: no blank line before the signatures"
//   "checkpoint: malformed signature line N" (N counts signature lines from 1)
// ("checkpoint": the one kind of note a log signs.)
[[nodiscard]] Result<SignedNote> readSignedNote(Bytes note);

}  // namespace certlist
