#pragma once

#include <cstddef>
#include <cstdint>

#include "basics/bytes.h"
#include "basics/octet_window.h"
#include "basics/result.h"

namespace certlist {

// How much of a line's start the first piece of a line holds at least, unless the line is
// shorter: enough for any PEM boundary line.
inline constexpr std::size_t kLineHead = 256;

// A piece of one line of text, without the line end.
struct LinePiece {
  Bytes octets;
  bool lineStart = false;  // the piece begins its line and holds its first kLineHead octets, or
                           // the whole line when it is shorter
  bool lineEnd = false;    // the line ends after it, at a line end or at the end of the text
  std::uint64_t line = 0;  // the line's number, from 1
};

// Cuts a text into lines as it streams through a window, a line of any length in pieces: lines
// end in LF, CR LF or CR. A text that ends without a line end still ends its last line; one that
// ends right after a line end has no empty line after it.
class TextLines {
 public:
  // window's buffer holds more than kLineHead octets.
  explicit TextLines(OctetWindow& window) : window_(window) {}

  // The next piece; false at the end of the text. Fails with the source's failure.
  [[nodiscard]] Result<bool> next(LinePiece& piece);

 private:
  // Where the next octet value stands in the front, from at: an offset from the front, or the
  // front's size when it is not there. The scans remember how far they looked, so a long line
  // seen piece by piece is looked at once.
  struct Scan {
    std::uint64_t checkedTo = 0;  // the octet is nowhere in [.., checkedTo) beyond found
    std::uint64_t found = 0;      // valid when foundValid
    bool foundValid = false;
  };
  std::size_t find(std::uint8_t octet, Scan& scan) const;

  OctetWindow& window_;
  std::uint64_t line_ = 1;
  bool atLineStart_ = true;
  bool lineFeedEndsLine_ = false;  // the last line ended in CR: a LF right after it is its end
  Scan lineFeeds_;
  Scan carriageReturns_;
};

}  // namespace certlist
