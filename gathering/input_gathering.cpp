#include "gathering/input_gathering.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "basics/base64_decoder.h"
#include "basics/hex.h"
#include "basics/whitespace.h"
#include "der/ber_stream_reader.h"
#include "der/der_reader.h"
#include "gathering/pem_blocks.h"
#include "gathering/pkcs7_certificates.h"
#include "gathering/text_lines.h"
#include "platform/json_get_entries.h"
#include "transparency/get_entries.h"

namespace certlist {

namespace {

constexpr const char* kNoCertificate = ": no certificate";
constexpr const char* kDerCutShort = "DER element cut short by the end of the input";
constexpr const char* kDerRefused = "no DER element: a header the DER element rules refuse";
constexpr const char* kDerNotSequence = "DER element that is not a SEQUENCE: identifier 0x";
constexpr const char* kDerIndefinite = "indefinite length outside a PKCS#7 message";
constexpr const char* kNotOneElement = " block that is not exactly one DER SEQUENCE";
constexpr const char* kNotTrustedCertificate =
    " block that is not a certificate followed by at most one element of trust settings";
constexpr const char* kAfterPkcs7 = " block with octets after its PKCS#7 ContentInfo";
constexpr const char* kEntry = "entry ";
constexpr const char* kLeafInputNotBase64 = ": leaf_input is not base64";
constexpr const char* kExtraDataNotBase64 = ": extra_data is not base64";

// A DER SEQUENCE whose content begins with an INTEGER, named by what follows the INTEGER.
constexpr const char* kPkcs12 =
    "PKCS#12 file (INTEGER 3, then a ContentInfo), not a certificate: export its certificates "
    "with openssl pkcs12 -in FILE -nokeys -out certs.pem";
constexpr const char* kPkcs8Key =
    "PKCS#8 private key (INTEGER 0, then an AlgorithmIdentifier), not a certificate: a key file "
    "holds no certificate; give the certificate's file instead";
constexpr const char* kPkcs1Key =
    "PKCS#1 private key (INTEGER 0, then an INTEGER), not a certificate: a key file holds no "
    "certificate; give the certificate's file instead";
constexpr const char* kSec1Key =
    "SEC1 private key (INTEGER 1, then an OCTET STRING), not a certificate: a key file holds no "
    "certificate; give the certificate's file instead";
constexpr const char* kIntegerFirst =
    "DER SEQUENCE that begins with an INTEGER, not a certificate (which begins with a SEQUENCE)";
// A version INTEGER of one content octet: 02 01 VV.
constexpr std::size_t kVersionSize = 3;
constexpr std::uint8_t kVersionContentLength = 1;
constexpr std::uint8_t kPkcs12Version = 3;
constexpr std::uint8_t kPkcs8Version = 0;  // PKCS#1's too
constexpr std::uint8_t kSec1Version = 1;

// What gatherDer looks at before it takes an element: its header, then a ContentInfo's content
// type, or a version INTEGER and the header and content type of the ContentInfo after it.
constexpr std::size_t kDerLookahead =
    kLargestElementHeader + kVersionSize + kLargestElementHeader + kPkcs7ContentTypeLookahead;

// What inputFormatOf looks at: a SEQUENCE's identifier, its length octet and the octet after;
// beyond them only while white space keeps a get-entries response's "{" from view.
constexpr std::size_t kFormatLookahead = 3;
static_assert(kJsonLookahead <= kLineHead + 2, "the smallest window holds the JSON lookahead");

// RFC 8259 2: begin-object.
constexpr std::uint8_t kBeginObject = '{';
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The labels of skipped blocks that a summary names; the rest are counted only.
constexpr std::size_t kNamedSkippedLabels = 4;

// A PEM block's PKCS#7 message is read through a window of its own.
constexpr std::size_t kBlockWindowSize = 16 * 1024;

// A fault of the input at an octet offset, or at the line of a PEM block's BEGIN.
StreamFailure fault(std::uint64_t at, std::string text) {
  return StreamFailure(Failure(std::move(text)), at);
}

// The first octet of start that is not white space, after a byte order mark; none when start
// holds nothing else (or part of a byte order mark only).
std::optional<std::uint8_t> firstOctetOfText(Bytes start) {
  const std::string_view text = asText(start);
  if (text.starts_with(kByteOrderMark)) {
    start = start.subspan(kByteOrderMark.size());
  } else if (kByteOrderMark.starts_with(text)) {
    return std::nullopt;
  }
  const auto first = std::find_if(start.begin(), start.end(),
                                  [](std::uint8_t octet) { return !isWhitespace(octet); });
  if (first == start.end()) return std::nullopt;
  return *first;
}

// The octets of a member's base64 into out; false when they are not base64 (RFC 4648 4, white
// space skipped).
bool decodeBase64(std::string_view characters, std::vector<std::uint8_t>& out) {
  out.clear();
  Base64Decoder decoder;
  std::uint8_t offending = 0;
  const Bytes octets(reinterpret_cast<const std::uint8_t*>(characters.data()), characters.size());
  return decoder.decode(octets, out, offending) == Base64Status::kDecoded &&
         decoder.finish() == Base64Status::kDecoded;
}

// The size of the SEQUENCE at the front of octets by the element rules, when one is there.
std::optional<std::uint64_t> sequenceSize(Bytes octets) {
  ElementHeader header;
  if (readElementHeader(octets, header) != HeaderRead::kComplete ||
      header.identifier != identifier::kSequence || header.elementSize() > octets.size()) {
    return std::nullopt;
  }
  return header.elementSize();
}

// Whether octets begin as a PKCS#7 ContentInfo.
bool isContentInfo(Bytes octets) {
  BerElementHeader header;
  return readBerElementHeader(octets, header) == HeaderRead::kComplete &&
         header.header.identifier == identifier::kSequence &&
         beginsWithPkcs7ContentType(octets.subspan(header.header.headerSize));
}

// The text an element is refused with whose content, seen as far as content goes, begins with
// an INTEGER.
const char* integerFirstText(Bytes content) {
  if (content.size() <= kVersionSize || content[1] != kVersionContentLength) return kIntegerFirst;
  const std::uint8_t version = content[2];
  const Bytes next = content.subspan(kVersionSize);
  // PFX ::= SEQUENCE { version INTEGER {v3(3)}, authSafe ContentInfo, macData MacData OPTIONAL }
  if (version == kPkcs12Version && isContentInfo(next)) return kPkcs12;
  // PrivateKeyInfo ::= SEQUENCE { version INTEGER, privateKeyAlgorithm AlgorithmIdentifier, ... }
  if (version == kPkcs8Version && next[0] == identifier::kSequence) return kPkcs8Key;
  // RSAPrivateKey ::= SEQUENCE { version INTEGER, modulus INTEGER, ... }
  if (version == kPkcs8Version && next[0] == identifier::kInteger) return kPkcs1Key;
  // ECPrivateKey ::= SEQUENCE { version INTEGER { ecPrivkeyVer1(1) }, privateKey OCTET STRING }
  if (version == kSec1Version && next[0] == identifier::kOctetString) return kSec1Key;
  return kIntegerFirst;
}

class InputGathering {
 public:
  InputGathering(OctetWindow& window, const std::string& name, CertificateSink& sink)
      : window_(window), name_(name), sink_(sink) {}

  Result<InputSummary> run();

 private:
  StreamCheck gatherDer();
  StreamCheck gatherPem();
  StreamCheck gatherGetEntries();
  StreamCheck gatherBlock(const PemBlock& block);
  // Hands on the certificates of the PKCS#7 message that fills a block.
  StreamCheck gatherPkcs7Block(const PemBlock& block);
  // Counts what a PKCS#7 message held.
  void count(const Pkcs7Contents& contents) {
    ++summary_.pkcs7Messages;
    summary_.certificates += contents.certificates;
    summary_.skippedChoices += contents.otherChoices;
    summary_.skippedCrls += contents.crls;
  }
  StreamCheck append(Bytes certificate) {
    ++summary_.certificates;
    return streamCheck(sink_.append(certificate));
  }

  OctetWindow& window_;
  const std::string& name_;
  CertificateSink& sink_;
  InputSummary summary_;
};

StreamCheck InputGathering::gatherDer() {
  BerStreamReader elements(window_, kDerCutShort);
  for (;;) {
    if (StreamCheck filled = streamCheck(window_.fill(kDerLookahead)); !filled.ok()) return filled;
    const Bytes front = window_.front();
    if (front.empty()) return {};
    if (front[0] != identifier::kSequence) {
      return fault(window_.offset(), kDerNotSequence + hexOctet(front[0], HexCase::kUpper));
    }
    // The header stands in the lookahead: the peek reads nothing more, and front stays valid.
    auto element = elements.peek(BerStreamReader::kWholeStream, kDerRefused);
    if (!element.ok()) return std::move(element.failure());
    const BerElementHeader& header = element.value().header;
    if (beginsWithPkcs7ContentType(front.subspan(header.header.headerSize))) {
      auto contents = readPkcs7Certificates(window_, sink_);
      if (!contents.ok()) return std::move(contents.failure());
      count(contents.value());
      continue;
    }
    // Certificate ::= SEQUENCE { tbsCertificate TBSCertificate, ... }: a SEQUENCE comes first.
    Bytes content = front.subspan(header.header.headerSize);
    if (!header.indefinite && header.header.contentLength < content.size()) {
      content = content.first(static_cast<std::size_t>(header.header.contentLength));
    }
    if (!content.empty() && content[0] == identifier::kInteger) {
      return BerStreamReader::faultAt(element.value(), integerFirstText(content));
    }
    if (header.indefinite) return BerStreamReader::faultAt(element.value(), kDerIndefinite);
    // Passed on as it stands, however large, the rest of its content unread.
    if (StreamCheck passed = elements.pass(element.value(), sink_); !passed.ok()) return passed;
    ++summary_.certificates;
  }
}

StreamCheck InputGathering::gatherPkcs7Block(const PemBlock& block) {
  MemorySource source(block.decoded);
  std::vector<std::uint8_t> buffer(kBlockWindowSize);
  OctetWindow window(source, buffer);
  auto contents = readPkcs7Certificates(window, sink_);
  if (!contents.ok()) {
    // A fault inside a block is named by the line of its BEGIN.
    StreamFailure failure = std::move(contents.failure());
    if (failure.at) failure.at = block.beginLine;
    return failure;
  }
  if (StreamCheck filled = streamCheck(window.fill(1)); !filled.ok()) return filled;
  if (!window.front().empty()) return fault(block.beginLine, block.label + kAfterPkcs7);
  count(contents.value());
  return {};
}

StreamCheck InputGathering::gatherBlock(const PemBlock& block) {
  const Bytes decoded = block.decoded;
  switch (block.content) {
    case PemContent::kOther:
      ++summary_.skippedBlocks;
      if (summary_.skippedLabels.size() < kNamedSkippedLabels &&
          std::find(summary_.skippedLabels.begin(), summary_.skippedLabels.end(), block.label) ==
              summary_.skippedLabels.end()) {
        summary_.skippedLabels.push_back(block.label);
      }
      return {};
    case PemContent::kPkcs7:
      return gatherPkcs7Block(block);
    case PemContent::kCertificate: {
      // Some CAs deliver a chain as PKCS#7 under this label.
      if (isContentInfo(decoded)) return gatherPkcs7Block(block);
      const auto size = sequenceSize(decoded);
      if (!size || *size != decoded.size()) {
        return fault(block.beginLine, block.label + kNotOneElement);
      }
      return append(decoded);
    }
    case PemContent::kTrustedCertificate: {
      // The certificate, then the trust settings (one element, of any identifier), dropped.
      const auto size = sequenceSize(decoded);
      ElementHeader trust;
      const Bytes rest = size ? decoded.subspan(static_cast<std::size_t>(*size)) : Bytes();
      const bool trustFrames =
          rest.empty() || (readElementHeader(rest, trust) == HeaderRead::kComplete &&
                           trust.elementSize() == rest.size());
      if (!size || !trustFrames) {
        return fault(block.beginLine, block.label + kNotTrustedCertificate);
      }
      if (!rest.empty()) ++summary_.skippedTrustSettings;
      return append(decoded.first(static_cast<std::size_t>(*size)));
    }
  }
  return {};
}

StreamCheck InputGathering::gatherPem() {
  PemBlocks blocks(window_);
  PemBlock block;
  for (;;) {
    auto got = blocks.next(block);
    if (!got.ok()) return std::move(got.failure());
    if (!got.value()) return {};
    if (StreamCheck gathered = gatherBlock(block); !gathered.ok()) return gathered;
  }
}

StreamCheck InputGathering::gatherGetEntries() {
  // The decoded members of one entry at a time.
  std::vector<std::uint8_t> leafInput;
  std::vector<std::uint8_t> extraData;
  auto read = readGetEntriesJson(window_, [&](const GetEntriesElement& element) -> StreamCheck {
    const std::string entry = kEntry + std::to_string(element.index);
    if (!decodeBase64(element.leafInput, leafInput)) {
      return fault(window_.offset(), entry + kLeafInputNotBase64);
    }
    if (!decodeBase64(element.extraData, extraData)) {
      return fault(window_.offset(), entry + kExtraDataNotBase64);
    }
    auto listed = listedCertificate(leafInput, extraData);
    if (!listed.ok()) return fault(window_.offset(), entry + ": " + listed.failure().text);
    return append(listed.value().certificate);
  });
  if (!read.ok()) return std::move(read.failure());
  return {};
}

Result<InputSummary> InputGathering::run() {
  if (Check filled = window_.fill(kFormatLookahead); !filled.ok()) {
    return std::move(filled.failure());
  }
  // White space at the start: read on until an octet tells, so that every window tells alike.
  while (!firstOctetOfText(window_.front()) && !window_.ended() &&
         window_.front().size() < std::min(kJsonLookahead, window_.capacity())) {
    if (Check filled = window_.fill(window_.front().size() + 1); !filled.ok()) {
      return std::move(filled.failure());
    }
  }
  summary_.format = inputFormatOf(window_.front());
  StreamCheck gathered;
  switch (summary_.format) {
    case InputFormat::kDer:
      gathered = gatherDer();
      break;
    case InputFormat::kPem:
      gathered = gatherPem();
      break;
    case InputFormat::kGetEntriesJson:
      gathered = gatherGetEntries();
      break;
  }
  if (!gathered.ok()) {
    // "NAME:PLACE: TEXT" for a fault of the input, or "NAME: TEXT" where the text names its
    // place (an entry or an octet of a get-entries response); the source's or the sink's
    // failure as it is.
    const StreamFailure& failure = gathered.failure();
    if (!failure.at) return failure.failure;
    if (summary_.format == InputFormat::kGetEntriesJson) {
      return Failure(name_ + ": " + failure.failure.text);
    }
    return Failure(name_ + ":" + std::to_string(*failure.at) + ": " + failure.failure.text);
  }
  if (summary_.certificates == 0) return Failure(name_ + kNoCertificate);
  return summary_;
}

}  // namespace

InputFormat inputFormatOf(Bytes start) {
  const auto first = firstOctetOfText(start.first(std::min(start.size(), kJsonLookahead)));
  if (first && *first == kBeginObject) return InputFormat::kGetEntriesJson;
  if (start.size() < 2 || start[0] != identifier::kSequence) return InputFormat::kPem;
  const auto isControl = [](std::uint8_t octet) { return octet < 0x20 && !isWhitespace(octet); };
  const std::uint8_t length = start[1];
  const bool longOrIndefinite = length >= 0x80 && length <= 0x84;
  const bool shortWithInnerElement = length < 0x80 && start.size() > 2 && isControl(start[2]);
  return longOrIndefinite || isControl(length) || shortWithInnerElement ? InputFormat::kDer
                                                                        : InputFormat::kPem;
}

std::string summaryText(const InputSummary& summary) {
  if (summary.format == InputFormat::kGetEntriesJson) {
    return std::to_string(summary.certificates) +
           (summary.certificates == 1 ? " certificate" : " certificates") +
           " from a get-entries response (not verified: a file holds no proof)";
  }
  std::string text = std::to_string(summary.certificates) +
                     (summary.certificates == 1 ? " certificate" : " certificates") + " from " +
                     (summary.format == InputFormat::kDer ? "DER" : "PEM");
  if (summary.pkcs7Messages != 0) {
    text += ", " + std::to_string(summary.pkcs7Messages) + " PKCS#7 message" +
            (summary.pkcs7Messages == 1 ? "" : "s");
  }
  if (summary.skippedBlocks != 0) {
    text += "; skipped " + std::to_string(summary.skippedBlocks) +
            (summary.skippedBlocks == 1 ? " block (" : " blocks (");
    for (std::size_t i = 0; i < summary.skippedLabels.size(); ++i) {
      text += (i == 0 ? "" : ", ") + summary.skippedLabels[i];
    }
    if (summary.skippedLabels.size() == kNamedSkippedLabels) text += ", ...";
    text += ")";
  }
  if (summary.skippedChoices != 0) {
    text += "; skipped " + std::to_string(summary.skippedChoices) + " PKCS#7 certificate choice" +
            (summary.skippedChoices == 1 ? "" : "s") + " other than certificates";
  }
  if (summary.skippedCrls != 0) {
    text += "; skipped " + std::to_string(summary.skippedCrls) + " PKCS#7 CRL" +
            (summary.skippedCrls == 1 ? "" : "s");
  }
  if (summary.skippedTrustSettings != 0) {
    text += "; skipped the trust settings of " + std::to_string(summary.skippedTrustSettings) +
            (summary.skippedTrustSettings == 1 ? " certificate" : " certificates");
  }
  return text;
}

Result<InputSummary> gatherInput(OctetWindow& window, const std::string& name,
                                 CertificateSink& sink) {
  return InputGathering(window, name, sink).run();
}

}  // namespace certlist
