/*
 * Walks BER elements at the front of a sliding octet window. A peek decodes a header and leaves
 * the window's position alone; the caller then enters, skips, passes on or reads that same
 * element, and this moves the position. Such a call takes its sizes from the peeked header and
 * does not check it against the window, so no other read may come between. The end offsets of
 * contents and the window's offset share one scale, the stream's, which is how an element is held
 * to what encloses it.
 */
#include "der/ber_stream_reader.h"

namespace certlist {

namespace {

constexpr std::size_t kEndOfContentsSize = 2;

}  // namespace

StreamResult<BerElement> BerStreamReader::peek(const BerContent& within,
                                               const char* malformedText) {
  // Faults name this offset, where the element begins, however far into the header the trouble
  // lies.
  const std::uint64_t at = window_.offset();
  if (StreamCheck filled = streamCheck(window_.fill(kLargestElementHeader)); !filled.ok()) {
    return std::move(filled.failure());
  }
  BerElement element{{}, at};
  switch (readBerElementHeader(window_.front(), element.header)) {
    case HeaderRead::kComplete:
      break;
    case HeaderRead::kNeedMore: {
      // The stream has ended inside the header: inside what holds it, or with that cut short.
      const bool heldWhole =
          within.end != BerContent::kNoEnd && within.end - at <= window_.front().size();
      // With within.end at 10, the element at 9 and one octet left, the enclosing content is all
      // here and has no room for a header, so the input is malformed; with within.end at 50 the
      // stream stopped early.
      return fault(at, heldWhole ? malformedText : cutShortText_);
    }
    case HeaderRead::kRefused:
      return fault(at, malformedText);
  }
  const ElementHeader& header = element.header.header;
  // Unsigned subtraction: it relies on the position not having passed within.end. Without an end,
  // room is the largest value, so no size exceeds it.
  const std::uint64_t room =
      within.end == BerContent::kNoEnd ? BerContent::kNoEnd : within.end - at;
  // An indefinite length tells nothing of the content's size, so just its header is held to the
  // room here.
  const std::uint64_t size = element.indefinite() ? header.headerSize : header.elementSize();
  if (size > room) return fault(at, malformedText);
  return element;
}

StreamResult<BerElement> BerStreamReader::expect(const BerContent& within, std::uint8_t expected,
                                                 const char* malformedText) {
  auto element = peek(within, malformedText);
  if (element.ok() && element.value().identifier() != expected) {
    return fault(element.value().offset, malformedText);
  }
  return element;
}

BerContent BerStreamReader::enter(const BerContent& within, const BerElement& element) {
  // The header goes first, so that offset() below is where the content starts: an element at 100
  // with a 4-octet header and 500 content octets ends at 604.
  window_.take(element.header.header.headerSize);
  // The enclosing end is handed down, so elements nested in indefinite lengths stay bounded by the
  // nearest definite one.
  if (element.indefinite()) return BerContent{true, within.end};
  return BerContent{false, window_.offset() + element.header.header.contentLength};
}

StreamResult<bool> BerStreamReader::atEnd(const BerContent& content) {
  if (!content.indefinite) return window_.offset() == content.end;
  if (StreamCheck filled = streamCheck(window_.fill(kEndOfContentsSize)); !filled.ok()) {
    return std::move(filled.failure());
  }
  const Bytes front = window_.front();
  // Fewer than two octets left counts as not ended, not as a failure; the caller's next peek or
  // close reports it.
  return front.size() >= kEndOfContentsSize && front[0] == 0x00 && front[1] == 0x00;
}

StreamCheck BerStreamReader::close(const BerContent& content, const char* malformedText) {
  const std::uint64_t at = window_.offset();
  auto ended = atEnd(content);
  if (!ended.ok()) return std::move(ended.failure());
  if (!ended.value()) {
    const bool cutShort = window_.front().size() < kEndOfContentsSize && window_.ended();
    return fault(at, cutShort ? cutShortText_ : malformedText);
  }
  if (content.indefinite) window_.take(kEndOfContentsSize);
  return {};
}

StreamCheck BerStreamReader::skip(const BerContent& within, const BerElement& element,
                                  const char* malformedText) {
  // One element of a definite length, whole.
  const auto skipWhole = [this](const BerElement& whole) -> StreamCheck {
    auto skipped = skipOctets(window_, whole.header.header.elementSize());
    if (!skipped.ok()) return StreamFailure(std::move(skipped.failure()));
    if (skipped.value() == Passed::kCutShort) return fault(whole.offset, cutShortText_);
    return {};
  };
  if (!element.indefinite()) return skipWhole(element);
  window_.take(element.header.header.headerSize);
  // Indefinite lengths still open inside the element skipped, this one included.
  std::uint64_t open = 1;
  while (open > 0) {
    auto inner = peek(within, malformedText);
    if (!inner.ok()) return std::move(inner.failure());
    // Tested before the definite case, which would take 00 00 as an empty element and leave open
    // unchanged. For 30 80 30 80 00 00 00 00, open goes 1, 2, 1, 0.
    if (isEndOfContents(inner.value().header)) {
      window_.take(kEndOfContentsSize);
      --open;
    } else if (inner.value().indefinite()) {
      window_.take(inner.value().header.header.headerSize);
      ++open;
    } else if (StreamCheck skipped = skipWhole(inner.value()); !skipped.ok()) {
      return skipped;
    }
  }
  return {};
}

StreamCheck BerStreamReader::pass(const BerElement& element, OctetSink& sink) {
  auto passed = passOctets(window_, element.header.header.elementSize(), sink);
  if (!passed.ok()) return StreamFailure(std::move(passed.failure()));
  if (passed.value() == Passed::kCutShort) return fault(element.offset, cutShortText_);
  return {};
}

StreamResult<Bytes> BerStreamReader::readContent(const BerElement& element) {
  const ElementHeader& header = element.header.header;
  const auto size = static_cast<std::size_t>(header.elementSize());
  if (StreamCheck filled = streamCheck(window_.fill(size)); !filled.ok()) {
    return std::move(filled.failure());
  }
  // A fill that succeeds can still leave fewer octets than asked for when the stream ends.
  if (window_.front().size() < size) return fault(element.offset, cutShortText_);
  // The view is cut before the take, which moves the front past this element.
  const Bytes content =
      window_.front().subspan(header.headerSize, static_cast<std::size_t>(header.contentLength));
  window_.take(size);
  return content;
}

}  // namespace certlist
