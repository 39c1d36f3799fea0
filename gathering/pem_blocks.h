#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "basics/base64_decoder.h"
#include "basics/bytes.h"
#include "basics/octet_window.h"
#include "basics/result.h"
#include "gathering/text_lines.h"

namespace certlist {

// What the label of a PEM block says its content is.
enum class PemContent {
  kCertificate,         // CERTIFICATE, X509 CERTIFICATE, X.509 CERTIFICATE
  kTrustedCertificate,  // TRUSTED CERTIFICATE: a certificate and its trust settings
  kPkcs7,               // PKCS7, CMS
  kOther,               // keys, CRLs, requests, ...: not decoded
};

// The content a label stands for.
[[nodiscard]] PemContent pemContentOf(std::string_view label);

// One PEM block (RFC 7468 2) as read.
struct PemBlock {
  std::string label;
  PemContent content = PemContent::kOther;
  std::uint64_t beginLine = 0;  // the line of its BEGIN, from 1
  Bytes decoded;                // the octets of its base64, unless kOther; valid until the
                                // next read
};

// Reads the PEM blocks of a text as it streams through a window, holding one block's octets at
// a time. Text before, between and after blocks is not looked at, and a UTF-8 byte order mark at
// the start of the text is passed over. A boundary line is "-----BEGIN LABEL-----" or
// "-----END LABEL-----", whitespace before and after it allowed (RFC 7468 3, the lax form), the
// whole line at most kLineHead octets; LABEL keeps RFC 7468's grammar.
class PemBlocks {
 public:
  explicit PemBlocks(OctetWindow& window) : lines_(window) {}

  // The next block; false after the last. Fails with a text at the line of the BEGIN of the
  // block at fault: a BEGIN line that is not one (a label outside the grammar too), a block
  // without its END line before the next BEGIN or the end of the text, an END label that is not
  // the BEGIN label, and in a block that is decoded, header lines, characters outside base64 and
  // bad padding. Fails with the source's failure, which has no
  // line.
  [[nodiscard]] StreamResult<bool> next(PemBlock& block);

 private:
  // Decodes a piece of a line of a block's base64; fails as next.
  StreamCheck decodePiece(const PemBlock& block, const LinePiece& piece);

  TextLines lines_;
  Base64Decoder decoder_;
  std::vector<std::uint8_t> decoded_;
};

}  // namespace certlist
