#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "basics/bytes.h"
#include "basics/octet_window.h"
#include "der/ber_element_header.h"

namespace certlist {

// The content of a constructed element as a BerStreamReader reads it: it ends at an offset of
// the stream (a definite length), or at its end-of-contents octets (an indefinite length), which
// stand before the end of what holds it.
struct BerContent {
  static constexpr std::uint64_t kNoEnd = std::numeric_limits<std::uint64_t>::max();

  bool indefinite = false;
  std::uint64_t end = kNoEnd;  // for an indefinite length, the end of what holds it
};

// The header of an element at the front of the stream, and the offset where the element begins.
struct BerElement {
  BerElementHeader header;
  std::uint64_t offset = 0;

  std::uint8_t identifier() const { return header.header.identifier; }
  bool indefinite() const { return header.indefinite; }
};

// Reads BER elements (X.690 8.1) one after the other as they stream through a window, never
// holding more than the window: the header of the next element inside a content, then that
// element entered, skipped or passed on whole, and a content's end. Definite lengths keep the
// element rules (readElementHeader); constructed elements may have indefinite lengths, whose
// nesting is counted, never recursed into.
//
// The texts are the caller's: each read that can find the input at fault takes the text it fails
// with, and cutShortText is the failure where the stream ends inside an element. A failure of
// the input names the offset of the element at fault (for close, of the octets where the end
// should be); a failure of the source or of a sink names none. After a failure the reader must
// not be used again.
class BerStreamReader {
 public:
  BerStreamReader(OctetWindow& window, const char* cutShortText)
      : window_(window), cutShortText_(cutShortText) {}

  // The stream as a whole: no end but the stream's.
  static constexpr BerContent kWholeStream{};

  // Reads the header of the next element inside within without taking it. Fails with
  // malformedText when the header rules refuse it or the element reaches beyond within's end
  // (an indefinite length by its header), and with cutShortText when the stream ends inside the
  // header before within ends.
  [[nodiscard]] StreamResult<BerElement> peek(const BerContent& within, const char* malformedText);

  // peek, failing with malformedText unless the element's identifier is expected.
  [[nodiscard]] StreamResult<BerElement> expect(const BerContent& within, std::uint8_t expected,
                                                const char* malformedText);

  // Takes the header of element, peeked last, and gives its content.
  [[nodiscard]] BerContent enter(const BerContent& within, const BerElement& element);

  // Whether content ends here: at its end offset, or at its end-of-contents octets. Fails with
  // the source's failure.
  [[nodiscard]] StreamResult<bool> atEnd(const BerContent& content);

  // Takes the end of content: nothing for a definite length, the end-of-contents octets for an
  // indefinite one. Fails with malformedText where anything else stands, and with cutShortText
  // when the stream ends first.
  [[nodiscard]] StreamCheck close(const BerContent& content, const char* malformedText);

  // Takes element, peeked last, whole and unseen. An indefinite length is followed element by
  // element to its end-of-contents, each header read as peek reads it inside within.
  [[nodiscard]] StreamCheck skip(const BerContent& within, const BerElement& element,
                                 const char* malformedText);

  // Hands element, peeked last and of a definite length, to sink whole and takes it. Fails with
  // cutShortText, or with the source's or the sink's failure.
  [[nodiscard]] StreamCheck pass(const BerElement& element, OctetSink& sink);

  // Takes element, peeked last, of a definite length and no larger than the window, and gives
  // its content octets, valid until the next read. Fails with cutShortText.
  [[nodiscard]] StreamResult<Bytes> readContent(const BerElement& element);

  // Reads the element of identifier expected inside within as expect does, enters it, reads its
  // content up to its end through read(content), then takes the end as close does;
  // malformedText for each fault.
  template <class Read>
  [[nodiscard]] StreamCheck readConstructed(const BerContent& within, std::uint8_t expected,
                                            const char* malformedText, Read read);

  // When the next element inside within (peeked with malformedText) has the identifier
  // expected, enters it, reads its content through read(content) and takes its end as close
  // does with contentText. Otherwise nothing moves.
  template <class Read>
  [[nodiscard]] StreamCheck readOptional(const BerContent& within, std::uint8_t expected,
                                         const char* malformedText, const char* contentText,
                                         Read read);

  // Reads the elements of content up to its end, each peeked with malformedText and then taken
  // by visit(element). The end itself is not taken.
  template <class Visit>
  [[nodiscard]] StreamCheck readEach(const BerContent& content, const char* malformedText,
                                     Visit visit);

  // The failure of the input at element, with text.
  [[nodiscard]] static StreamFailure faultAt(const BerElement& element, std::string text) {
    return StreamFailure(Failure(std::move(text)), element.offset);
  }

 private:
  [[nodiscard]] StreamFailure fault(std::uint64_t at, const char* text) const {
    return StreamFailure(Failure(text), at);
  }

  OctetWindow& window_;
  const char* cutShortText_;
};

template <class Read>
StreamCheck BerStreamReader::readConstructed(const BerContent& within, std::uint8_t expected,
                                             const char* malformedText, Read read) {
  auto element = expect(within, expected, malformedText);
  if (!element.ok()) return std::move(element.failure());
  const BerContent content = enter(within, element.value());
  if (StreamCheck readContent = read(content); !readContent.ok()) return readContent;
  return close(content, malformedText);
}

template <class Read>
StreamCheck BerStreamReader::readOptional(const BerContent& within, std::uint8_t expected,
                                          const char* malformedText, const char* contentText,
                                          Read read) {
  auto element = peek(within, malformedText);
  if (!element.ok()) return std::move(element.failure());
  if (element.value().identifier() != expected) return {};
  const BerContent content = enter(within, element.value());
  if (StreamCheck readContent = read(content); !readContent.ok()) return readContent;
  return close(content, contentText);
}

template <class Visit>
StreamCheck BerStreamReader::readEach(const BerContent& content, const char* malformedText,
                                      Visit visit) {
  for (;;) {
    auto ended = atEnd(content);
    if (!ended.ok()) return std::move(ended.failure());
    if (ended.value()) return {};
    auto element = peek(content, malformedText);
    if (!element.ok()) return std::move(element.failure());
    if (StreamCheck visited = visit(element.value()); !visited.ok()) return visited;
  }
}

}  // namespace certlist
