/*
 * Cuts the window's octets into line pieces by searching the front for the nearer of LF and CR,
 * handing out a view up to it and taking those octets from the window. State kept between calls
 * carries a line over several pieces and a CR LF over two calls. Each search remembers its
 * progress as text offsets, which stay true while the front moves on.
 */
#include "gathering/text_lines.h"

#include <algorithm>
#include <cstring>

namespace certlist {

namespace {

constexpr std::uint8_t kLineFeed = '\n';
constexpr std::uint8_t kCarriageReturn = '\r';

}  // namespace

std::size_t TextLines::find(std::uint8_t octet, Scan& scan) const {
  const Bytes front = window_.front();
  const std::uint64_t start = window_.offset();
  const std::uint64_t end = start + front.size();
  // A hit beyond the lines taken since is reused: with a CR found at 90 and the front now starting
  // at 40, the answer is 50. Without this, a text with few CRs would be searched to the front's
  // end again for every line.
  if (scan.foundValid && scan.found >= start) {
    return static_cast<std::size_t>(scan.found - start);
  }
  const std::uint64_t from = std::max(start, scan.checkedTo);
  if (from < end) {
    const auto skip = static_cast<std::size_t>(from - start);
    const void* hit = std::memchr(front.data() + skip, octet, front.size() - skip);
    if (hit != nullptr) {
      const auto at =
          static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - front.data());
      scan.found = start + at;
      scan.foundValid = true;
      scan.checkedTo = scan.found + 1;
      return at;
    }
  }
  scan.foundValid = false;
  scan.checkedTo = std::max(from, end);
  return front.size();
}

Result<bool> TextLines::next(LinePiece& piece) {
  // The head of a new line, with room for its line end.
  const std::size_t wanted = atLineStart_ ? kLineHead + 2 : 1;
  if (window_.front().size() < wanted) {
    if (Check filled = window_.fill(wanted); !filled.ok()) return std::move(filled.failure());
  }
  // The LF is dropped here, not when its CR is taken, because it may not have been in the window
  // yet.
  if (lineFeedEndsLine_ && !window_.front().empty()) {
    lineFeedEndsLine_ = false;
    if (window_.front()[0] == kLineFeed) {
      window_.take(1);
      if (window_.front().size() < wanted) {
        if (Check filled = window_.fill(wanted); !filled.ok()) return std::move(filled.failure());
      }
    }
  }
  const Bytes front = window_.front();
  piece.lineStart = atLineStart_;
  piece.line = line_;
  if (front.empty()) {
    // The end of the text: it ends the line begun, if any.
    if (atLineStart_) return false;
    // The last piece had lineEnd false as the text could still go on, so an empty piece closes the
    // line.
    piece.octets = front;
    piece.lineEnd = true;
    atLineStart_ = true;
    ++line_;
    return true;
  }
  const std::size_t end =
      std::min(find(kLineFeed, lineFeeds_), find(kCarriageReturn, carriageReturns_));
  if (end < front.size()) {
    piece.octets = front.first(end);
    piece.lineEnd = true;
    lineFeedEndsLine_ = front[end] == kCarriageReturn;
    window_.take(end + 1);
    atLineStart_ = true;
    ++line_;
    return true;
  }
  // The rest of the line, or a piece of it when the text goes on.
  piece.octets = front;
  piece.lineEnd = window_.ended();
  window_.take(front.size());
  atLineStart_ = piece.lineEnd;
  if (piece.lineEnd) ++line_;
  return true;
}

}  // namespace certlist
