#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 as RFC 3629 defines it: no overlong form, no surrogate code point (U+D800 to U+DFFF),
// nothing above U+10FFFF, no sequence cut short, no stray continuation octet. The one decoder
// of a sequence that the name validation, the escaping and the console's UTF-16 all use.

namespace certlist {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// What is known of a text's octets: any octets, to be read before they are taken for UTF-8, or
// well-formed UTF-8, checked already (a name's value that passed its string type's check), so
// that no later step checks it again.
enum class TextForm : bool { kAnyOctets, kUtf8 };

// One sequence decoded from a text.
struct Utf8Sequence {
  char32_t codePoint = kReplacementCharacter;  // U+FFFD unless well formed
  std::size_t length = 0;                      // octets taken
  bool wellFormed = false;
};

// Decodes the sequence that begins at `offset`. Well formed: its code point and length (1 to 4).
// Otherwise U+FFFD, and as length the maximal subpart (the longest start of a sequence that
// RFC 3629 allows, or else one octet) that Unicode's "U+FFFD substitution of maximal subparts"
// replaces. At or past the end: length 0, not well formed.
[[nodiscard]] Utf8Sequence decodeUtf8Sequence(std::string_view text, std::size_t offset);

// The length in octets (1 to 4) of the well-formed sequence that begins at `offset`, or 0 when
// none begins there (also when `offset` is at or past the end).
[[nodiscard]] std::size_t wellFormedSequenceLength(std::string_view text, std::size_t offset);

// Whether the whole text is a series of well-formed sequences; the empty text is.
[[nodiscard]] bool isWellFormedUtf8(std::string_view text);

// Appends the UTF-8 form of a code point up to U+10FFFF that is not a surrogate.
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace certlist
