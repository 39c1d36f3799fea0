#include "gathering/pkcs7_certificates.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "der/ber_element_header.h"
#include "der/der_reader.h"
#include "der/object_identifier_text.h"

namespace certlist {

namespace {

// The content octets of the OBJECT IDENTIFIERs 1.2.840.113549.1.7 (its arc's first nine octets
// with the type's last arc) and 1.2.840.113549.1.7.2, signedData.
constexpr std::array<std::uint8_t, 8> kPkcs7Arc = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07};
constexpr std::uint8_t kSignedDataArc = 0x02;
constexpr std::size_t kContentTypeContentSize = kPkcs7Arc.size() + 1;
// Content types longer than this are no content type of PKCS#7 and are not read whole.
constexpr std::uint64_t kLongestContentType = 64;

constexpr std::uint8_t kExplicitContent = 0xA0;    // content [0] EXPLICIT
constexpr std::uint8_t kCertificatesField = 0xA0;  // certificates [0] IMPLICIT
constexpr std::uint8_t kCrlsField = 0xA1;          // crls [1] IMPLICIT
constexpr std::uint8_t kFirstOtherChoice = 0xA0;   // extendedCertificate [0] ...
constexpr std::uint8_t kLastOtherChoice = 0xA3;    // ... other [3]

constexpr const char* kCutShort = "PKCS#7: cut short by the end of the input";
constexpr const char* kMalformedContentInfo = "PKCS#7: malformed ContentInfo";
constexpr const char* kNotSignedData = " is not signedData (1.2.840.113549.1.7.2)";
constexpr const char* kMalformedSignedData = "PKCS#7: malformed SignedData";
constexpr const char* kMalformedCertificates = "PKCS#7: malformed certificates field";
constexpr const char* kMalformedCrls = "PKCS#7: malformed crls field";
constexpr const char* kMalformedCertificate =
    "PKCS#7: a certificate that is not one DER SEQUENCE by the element rules";
constexpr const char* kHasSigners = "PKCS#7: not certs-only: the SignedData has signers";

constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();

// A constructed element being read: its content ends at end, or, for an indefinite length, at
// its end-of-contents octets, within the end of what holds it.
struct Open {
  bool indefinite = false;
  std::uint64_t end = kUnbounded;
};

// The walk over one ContentInfo. Nesting is fixed by the message's structure; skipping an
// element of any depth counts open indefinite lengths, never recurses.
class Pkcs7Walk {
 public:
  Pkcs7Walk(OctetWindow& window, CertificateSink& sink, std::optional<std::uint64_t>& faultAt)
      : window_(window), sink_(sink), faultAt_(faultAt) {}

  Result<Pkcs7Contents> run();

 private:
  // A fault of the input at the element read last.
  Failure fault(std::string text) {
    faultAt_ = elementAt_;
    return Failure(std::move(text));
  }

  // Reads the header of the next element inside within, without taking it. Fails with
  // refusedText when the rules refuse it or it reaches beyond within's end.
  Check peekHeader(const Open& within, BerElementHeader& header, const char* refusedText);
  // Takes the header and opens the element's content.
  Open enter(const Open& within, const BerElementHeader& header);
  // Whether the next octets inside within are its end: its end offset, or its end-of-contents.
  Result<bool> atEnd(const Open& within);
  // Takes the end of within: nothing left before its end offset, or its end-of-contents octets.
  Check close(const Open& within, const char* failureText);
  // Takes the next element whole, unseen.
  Check skip(const Open& within, const BerElementHeader& header, const char* refusedText);
  Check skipOctets(std::uint64_t size);
  // Reads the contentType OBJECT IDENTIFIER: fails unless it is signedData.
  Check readContentType(const Open& contentInfo);
  // Reads certificates [0] IMPLICIT SET OF CertificateChoices.
  Check readCertificates(const Open& certificates);
  // Skips crls [1] IMPLICIT SET OF RevocationInfoChoice, counting its entries.
  Check skipCrls(const Open& crls);

  OctetWindow& window_;
  CertificateSink& sink_;
  std::optional<std::uint64_t>& faultAt_;
  std::uint64_t elementAt_ = 0;
  Pkcs7Contents contents_;
};

Check Pkcs7Walk::peekHeader(const Open& within, BerElementHeader& header, const char* refusedText) {
  elementAt_ = window_.offset();
  if (Check filled = window_.fill(kLargestElementHeader); !filled.ok()) return filled;
  switch (readBerElementHeader(window_.front(), header)) {
    case HeaderRead::kComplete:
      break;
    case HeaderRead::kNeedMore: {
      // The stream has ended inside the header: inside what holds it, or with that cut short.
      const bool heldWhole =
          within.end != kUnbounded && within.end - elementAt_ <= window_.front().size();
      return fault(heldWhole ? refusedText : kCutShort);
    }
    case HeaderRead::kRefused:
      return fault(refusedText);
  }
  const std::uint64_t room = within.end == kUnbounded ? kUnbounded : within.end - elementAt_;
  const std::uint64_t size =
      header.indefinite ? header.header.headerSize : header.header.elementSize();
  if (size > room) return fault(refusedText);
  return {};
}

Open Pkcs7Walk::enter(const Open& within, const BerElementHeader& header) {
  window_.take(header.header.headerSize);
  if (header.indefinite) return Open{true, within.end};
  return Open{false, window_.offset() + header.header.contentLength};
}

Result<bool> Pkcs7Walk::atEnd(const Open& within) {
  if (!within.indefinite) return window_.offset() == within.end;
  if (Check filled = window_.fill(2); !filled.ok()) return std::move(filled.failure());
  const Bytes front = window_.front();
  return front.size() >= 2 && front[0] == 0x00 && front[1] == 0x00;
}

Check Pkcs7Walk::close(const Open& within, const char* failureText) {
  elementAt_ = window_.offset();
  auto ended = atEnd(within);
  if (!ended.ok()) return std::move(ended.failure());
  if (!ended.value()) {
    if (window_.front().size() < 2 && window_.ended()) return fault(kCutShort);
    return fault(failureText);
  }
  if (within.indefinite) window_.take(2);
  return {};
}

Check Pkcs7Walk::skipOctets(std::uint64_t size) {
  auto skipped = certlist::skipOctets(window_, size);
  if (!skipped.ok()) return std::move(skipped.failure());
  if (skipped.value() == Passed::kCutShort) return fault(kCutShort);
  return {};
}

Check Pkcs7Walk::skip(const Open& within, const BerElementHeader& header, const char* refusedText) {
  if (!header.indefinite) return skipOctets(header.header.elementSize());
  window_.take(header.header.headerSize);
  // Indefinite lengths still open inside the element skipped, this one included.
  std::uint64_t open = 1;
  while (open > 0) {
    BerElementHeader inner;
    if (Check read = peekHeader(within, inner, refusedText); !read.ok()) return read;
    if (isEndOfContents(inner)) {
      window_.take(inner.header.headerSize);
      --open;
    } else if (inner.indefinite) {
      window_.take(inner.header.headerSize);
      ++open;
    } else if (Check skipped = skipOctets(inner.header.elementSize()); !skipped.ok()) {
      return skipped;
    }
  }
  return {};
}

Check Pkcs7Walk::readContentType(const Open& contentInfo) {
  // contentType ContentType  -- OBJECT IDENTIFIER
  BerElementHeader header;
  if (Check read = peekHeader(contentInfo, header, kMalformedContentInfo); !read.ok()) return read;
  if (header.header.identifier != identifier::kObjectIdentifier ||
      header.header.contentLength > kLongestContentType) {
    return fault(kMalformedContentInfo);
  }
  const auto size = static_cast<std::size_t>(header.header.elementSize());
  if (Check filled = window_.fill(size); !filled.ok()) return filled;
  if (window_.front().size() < size) return fault(kCutShort);
  const Bytes content = window_.front().subspan(
      header.header.headerSize, static_cast<std::size_t>(header.header.contentLength));
  const auto type = parseObjectIdentifierContent(content);
  if (!type) return fault(kMalformedContentInfo);
  const bool signedData = content.size() == kContentTypeContentSize &&
                          std::equal(kPkcs7Arc.begin(), kPkcs7Arc.end(), content.begin()) &&
                          content.back() == kSignedDataArc;
  if (!signedData) {
    return fault("PKCS#7: content type " + objectIdentifierText(*type) + kNotSignedData);
  }
  window_.take(size);
  return {};
}

Check Pkcs7Walk::readCertificates(const Open& certificates) {
  for (;;) {
    auto ended = atEnd(certificates);
    if (!ended.ok()) return std::move(ended.failure());
    if (ended.value()) break;
    // CertificateChoices ::= CHOICE { certificate Certificate, extendedCertificate [0],
    //   v1AttrCert [1], v2AttrCert [2], other [3] }
    BerElementHeader choice;
    if (Check read = peekHeader(certificates, choice, kMalformedCertificates); !read.ok()) {
      return read;
    }
    const std::uint8_t identifier = choice.header.identifier;
    if (identifier == identifier::kSequence) {
      if (choice.indefinite) return fault(kMalformedCertificate);
      auto passed = passOctets(window_, choice.header.elementSize(), sink_);
      if (!passed.ok()) return std::move(passed.failure());
      if (passed.value() == Passed::kCutShort) return fault(kCutShort);
      ++contents_.certificates;
    } else if (identifier >= kFirstOtherChoice && identifier <= kLastOtherChoice) {
      if (Check skipped = skip(certificates, choice, kMalformedCertificates); !skipped.ok()) {
        return skipped;
      }
      ++contents_.otherChoices;
    } else {
      return fault(kMalformedCertificates);
    }
  }
  return close(certificates, kMalformedCertificates);
}

Check Pkcs7Walk::skipCrls(const Open& crls) {
  for (;;) {
    auto ended = atEnd(crls);
    if (!ended.ok()) return std::move(ended.failure());
    if (ended.value()) break;
    // RevocationInfoChoice ::= CHOICE { crl CertificateList, other [1] IMPLICIT ... }: whatever
    // it is, --verbose names it as skipped.
    BerElementHeader entry;
    if (Check read = peekHeader(crls, entry, kMalformedCrls); !read.ok()) return read;
    if (Check skipped = skip(crls, entry, kMalformedCrls); !skipped.ok()) return skipped;
    ++contents_.crls;
  }
  return close(crls, kMalformedCrls);
}

Result<Pkcs7Contents> Pkcs7Walk::run() {
  const Open stream;
  // ContentInfo ::= SEQUENCE { contentType ContentType, content [0] EXPLICIT ANY OPTIONAL }
  BerElementHeader header;
  if (Check read = peekHeader(stream, header, kMalformedContentInfo); !read.ok()) {
    return std::move(read.failure());
  }
  if (header.header.identifier != identifier::kSequence) return fault(kMalformedContentInfo);
  const Open contentInfo = enter(stream, header);
  if (Check type = readContentType(contentInfo); !type.ok()) return std::move(type.failure());
  if (Check read = peekHeader(contentInfo, header, kMalformedContentInfo); !read.ok()) {
    return std::move(read.failure());
  }
  if (header.header.identifier != kExplicitContent) return fault(kMalformedContentInfo);
  const Open explicitContent = enter(contentInfo, header);

  // SignedData ::= SEQUENCE { version, digestAlgorithms SET, encapContentInfo SEQUENCE,
  //   certificates [0] IMPLICIT OPTIONAL, crls [1] IMPLICIT OPTIONAL, signerInfos SET }
  if (Check read = peekHeader(explicitContent, header, kMalformedSignedData); !read.ok()) {
    return std::move(read.failure());
  }
  if (header.header.identifier != identifier::kSequence) return fault(kMalformedSignedData);
  const Open signedData = enter(explicitContent, header);
  for (const std::uint8_t expected :
       {identifier::kInteger, identifier::kSet, identifier::kSequence}) {
    if (Check read = peekHeader(signedData, header, kMalformedSignedData); !read.ok()) {
      return std::move(read.failure());
    }
    if (header.header.identifier != expected) return fault(kMalformedSignedData);
    if (Check skipped = skip(signedData, header, kMalformedSignedData); !skipped.ok()) {
      return std::move(skipped.failure());
    }
  }
  if (Check read = peekHeader(signedData, header, kMalformedSignedData); !read.ok()) {
    return std::move(read.failure());
  }
  if (header.header.identifier == kCertificatesField) {
    const Open certificates = enter(signedData, header);
    if (Check read = readCertificates(certificates); !read.ok()) return std::move(read.failure());
    if (Check next = peekHeader(signedData, header, kMalformedSignedData); !next.ok()) {
      return std::move(next.failure());
    }
  }
  if (header.header.identifier == kCrlsField) {
    const Open crls = enter(signedData, header);
    if (Check skipped = skipCrls(crls); !skipped.ok()) return std::move(skipped.failure());
    if (Check next = peekHeader(signedData, header, kMalformedSignedData); !next.ok()) {
      return std::move(next.failure());
    }
  }
  // signerInfos SET OF SignerInfo: empty in a certs-only message.
  if (header.header.identifier != identifier::kSet) return fault(kMalformedSignedData);
  const Open signerInfos = enter(signedData, header);
  auto noSigners = atEnd(signerInfos);
  if (!noSigners.ok()) return std::move(noSigners.failure());
  if (!noSigners.value()) return fault(kHasSigners);
  for (const auto& [open, text] :
       {std::pair{signerInfos, kMalformedSignedData}, std::pair{signedData, kMalformedSignedData},
        std::pair{explicitContent, kMalformedContentInfo},
        std::pair{contentInfo, kMalformedContentInfo}}) {
    if (Check closed = close(open, text); !closed.ok()) return std::move(closed.failure());
  }
  return contents_;
}

}  // namespace

bool beginsWithPkcs7ContentType(Bytes contentStart) {
  // contentType OBJECT IDENTIFIER of nine content octets under 1.2.840.113549.1.7.
  constexpr std::array<std::uint8_t, 2> kHeader = {identifier::kObjectIdentifier,
                                                   kContentTypeContentSize};
  if (contentStart.size() < kPkcs7ContentTypeLookahead) return false;
  return std::equal(kHeader.begin(), kHeader.end(), contentStart.begin()) &&
         std::equal(kPkcs7Arc.begin(), kPkcs7Arc.end(), contentStart.begin() + kHeader.size());
}

Result<Pkcs7Contents> readPkcs7Certificates(OctetWindow& window, CertificateSink& sink,
                                            std::optional<std::uint64_t>& faultAt) {
  faultAt.reset();
  return Pkcs7Walk(window, sink, faultAt).run();
}

}  // namespace certlist
