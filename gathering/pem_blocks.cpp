#include "gathering/pem_blocks.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "basics/hex.h"
#include "basics/whitespace.h"

namespace certlist {

namespace {

constexpr std::string_view kBeginPrefix = "-----BEGIN ";
constexpr std::string_view kEndPrefix = "-----END ";
constexpr std::string_view kBoundarySuffix = "-----";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kHeaderSeparator = ':';

constexpr const char* kMalformedBegin = "malformed BEGIN line";
constexpr const char* kNoEndBeforeBegin = " block without an END line before the next BEGIN";
constexpr const char* kNoEndAtEnd = " block without an END line before the end of the input";
constexpr const char* kMalformedEnd = "malformed END line";
constexpr const char* kHeaderLines = " block with header lines";
constexpr const char* kBadPadding = " block with bad base64 padding";
constexpr const char* kDataAfterPadding = " block with data after its base64 padding";

bool startsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool isWhitespaceCharacter(char c) {
  return isWhitespace(static_cast<std::uint8_t>(c));
}

StreamFailure faultAtLine(std::uint64_t line, std::string text) {
  return StreamFailure(Failure(std::move(text)), line);
}

// RFC 7468 3: label = [ labelchar *( ["-" / SP] labelchar ) ], labelchar = %x21-2C / %x2E-7E:
// printable characters, single hyphens and spaces between them, the empty label too.
bool isLabel(std::string_view label) {
  bool afterLabelChar = false;
  for (const char c : label) {
    if (c >= 0x21 && c <= 0x7E && c != '-') {
      afterLabelChar = true;
    } else if ((c == '-' || c == ' ') && afterLabelChar) {
      afterLabelChar = false;
    } else {
      return false;
    }
  }
  return label.empty() || afterLabelChar;
}

// The label of a whole boundary line whose text after its leading whitespace begins with prefix,
// when the line is one. A line of more than kLineHead octets is none, however the text came in
// pieces.
std::optional<std::string_view> boundaryLabel(const LinePiece& piece, std::string_view line,
                                              std::string_view prefix) {
  if (!piece.lineEnd || piece.octets.size() > kLineHead) return std::nullopt;
  const std::size_t close = line.find(kBoundarySuffix, prefix.size());
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view label = line.substr(prefix.size(), close - prefix.size());
  const std::string_view after = line.substr(close + kBoundarySuffix.size());
  if (!isLabel(label) || !std::all_of(after.begin(), after.end(), isWhitespaceCharacter)) {
    return std::nullopt;
  }
  return label;
}

std::string quoted(std::string_view label) {
  std::string text(1, '\'');
  text.append(label);
  text.push_back('\'');
  return text;
}

// A character outside base64, named so a reader finds it.
std::string characterText(std::uint8_t character) {
  if (character > 0x20 && character < 0x7F) {
    return quoted(std::string_view(reinterpret_cast<const char*>(&character), 1));
  }
  return "octet 0x" + hexOctet(character, HexCase::kUpper);
}

}  // namespace

PemContent pemContentOf(std::string_view label) {
  constexpr std::array<std::string_view, 3> kCertificateLabels = {"CERTIFICATE", "X509 CERTIFICATE",
                                                                  "X.509 CERTIFICATE"};
  if (std::find(kCertificateLabels.begin(), kCertificateLabels.end(), label) !=
      kCertificateLabels.end()) {
    return PemContent::kCertificate;
  }
  if (label == "TRUSTED CERTIFICATE") return PemContent::kTrustedCertificate;
  if (label == "PKCS7" || label == "CMS") return PemContent::kPkcs7;
  return PemContent::kOther;
}

StreamCheck PemBlocks::decodePiece(const PemBlock& block, const LinePiece& piece) {
  // RFC 1421 headers ("Proc-Type: 4,ENCRYPTED") belong to encrypted keys, never certificates. A
  // header line holds a colon in its head, which every window holds whole, or where its base64
  // stops further on.
  const auto headerLines = [&block] {
    return faultAtLine(block.beginLine, block.label + kHeaderLines);
  };
  if (piece.lineStart &&
      asText(piece.octets).substr(0, kLineHead).find(kHeaderSeparator) != std::string_view::npos) {
    return headerLines();
  }
  std::uint8_t offending = 0;
  switch (decoder_.decode(piece.octets, decoded_, offending)) {
    case Base64Status::kDecoded:
      return {};
    case Base64Status::kOutsideAlphabet:
      if (offending == kHeaderSeparator) return headerLines();
      return faultAtLine(block.beginLine, block.label + " block with " + characterText(offending) +
                                              ", which is outside base64");
    case Base64Status::kBadPadding:
      return faultAtLine(block.beginLine, block.label + kBadPadding);
    case Base64Status::kDataAfterPadding:
      return faultAtLine(block.beginLine, block.label + kDataAfterPadding);
  }
  return {};
}

StreamResult<bool> PemBlocks::next(PemBlock& block) {
  bool inBlock = false;
  LinePiece piece;
  for (;;) {
    auto got = lines_.next(piece);
    if (!got.ok()) return StreamFailure(std::move(got.failure()));
    if (!got.value()) break;
    std::string_view text = asText(piece.octets);
    if (piece.lineStart && piece.line == 1 && startsWith(text, kByteOrderMark)) {
      text.remove_prefix(kByteOrderMark.size());
    }
    // RFC 7468 3's lax form: whitespace before a boundary, as in an indented YAML value.
    if (piece.lineStart) {
      text.remove_prefix(static_cast<std::size_t>(
          std::find_if_not(text.begin(), text.end(), isWhitespaceCharacter) - text.begin()));
    }
    const bool boundary = piece.lineStart && startsWith(text, kBoundarySuffix);

    if (!inBlock) {
      if (!boundary || !startsWith(text, kBeginPrefix)) continue;
      const auto label = boundaryLabel(piece, text, kBeginPrefix);
      if (!label) return faultAtLine(piece.line, kMalformedBegin);
      block.label = std::string(*label);
      block.content = pemContentOf(block.label);
      block.beginLine = piece.line;
      block.decoded = {};
      decoder_.reset();
      decoded_.clear();
      inBlock = true;
      continue;
    }

    if (boundary && startsWith(text, kBeginPrefix)) {
      return faultAtLine(block.beginLine, block.label + kNoEndBeforeBegin);
    }
    if (boundary && startsWith(text, kEndPrefix)) {
      const auto label = boundaryLabel(piece, text, kEndPrefix);
      if (!label) return faultAtLine(block.beginLine, kMalformedEnd);
      if (*label != block.label) {
        return faultAtLine(block.beginLine, "END label " + quoted(*label) +
                                                " differs from BEGIN label " + quoted(block.label));
      }
      if (block.content != PemContent::kOther && decoder_.finish() != Base64Status::kDecoded) {
        return faultAtLine(block.beginLine, block.label + kBadPadding);
      }
      block.decoded = Bytes(decoded_.data(), decoded_.size());
      return true;
    }
    if (block.content == PemContent::kOther) continue;
    if (StreamCheck decoded = decodePiece(block, piece); !decoded.ok()) {
      return std::move(decoded.failure());
    }
  }
  if (inBlock) return faultAtLine(block.beginLine, block.label + kNoEndAtEnd);
  return false;
}

}  // namespace certlist
