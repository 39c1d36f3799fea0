#pragma once

#include <cstdint>
#include <vector>

#include "basics/bytes.h"

namespace certlist {

// What a Base64Decoder made of its characters.
enum class Base64Status {
  kDecoded,          // all of them decoded, or skipped as whitespace
  kOutsideAlphabet,  // a character neither of the alphabet, nor "=", nor whitespace
  kBadPadding,       // "=" where no quantum can end, or a last quantum left incomplete
  kDataAfterPadding  // a character of the alphabet after the padded last quantum
};

// Decodes base64 (RFC 4648 4) given in runs of characters, as the lines of a PEM block come: a
// quantum may run on from one call to the next. Whitespace (space, tab, line ends, vertical tab,
// form feed) is skipped wherever it stands. Padding is required: the characters end in whole
// quanta of four, the last one possibly padded with "=" or "==", after which nothing but
// whitespace and the padding itself may follow.
class Base64Decoder {
 public:
  // Appends the octets of characters to out. Stops at the first character at fault and sets
  // offending to it; the decoder must not be used again then, but reset.
  [[nodiscard]] Base64Status decode(Bytes characters, std::vector<std::uint8_t>& out,
                                    std::uint8_t& offending);

  // Whether the characters given so far end in a whole quantum: kDecoded or kBadPadding.
  [[nodiscard]] Base64Status finish() const;

  // Begins a new text.
  void reset() { *this = Base64Decoder(); }

 private:
  std::uint32_t bits_ = 0;  // the sextets of the current quantum, oldest highest
  unsigned sextets_ = 0;    // in the current quantum: 0 to 3
  unsigned padding_ = 0;    // "=" seen in the current quantum
  bool padded_ = false;     // the padded last quantum is complete
};

}  // namespace certlist
