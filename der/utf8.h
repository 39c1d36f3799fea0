#pragma once

#include <cstddef>
#include <string_view>

namespace certlist {

// UTF-8 well-formedness as RFC 3629 defines it: no overlong form, no surrogate code point
// (U+D800 to U+DFFF), nothing above U+10FFFF, no sequence cut short, no stray continuation octet.

// The length in octets (1 to 4) of the well-formed sequence that begins at `offset`, or 0 when
// none begins there (also when `offset` is at or past the end).
std::size_t wellFormedSequenceLength(std::string_view text, std::size_t offset);

// Whether the whole text is a series of well-formed sequences; the empty text is.
bool isWellFormedUtf8(std::string_view text);

}  // namespace certlist
