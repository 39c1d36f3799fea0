/*
 * Builds test inputs from the inside out as octet strings, each layer wrapping the finished one
 * below it. The PKCS#7 functions end in pkcs7, which passes each optional wrapper through one
 * helper that picks the length form; pem turns any octets into text through base64.
 */
#include "support/pem_builder.h"

#include <algorithm>

namespace certlist::testing {

namespace {

// A constructed element, definite or with an indefinite length and its end-of-contents.
Octets wrapper(std::uint8_t identifier, const Octets& content, bool indefinite) {
  if (!indefinite) return der(identifier, content);
  // 0x80 as the length octet means indefinite, so the content must be closed by two zero octets.
  Octets out{identifier, 0x80};
  out.insert(out.end(), content.begin(), content.end());
  out.push_back(0x00);
  out.push_back(0x00);
  return out;
}

}  // namespace

std::string base64(const Octets& octets) {
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t at = 0; at < octets.size(); at += 3) {
    const std::size_t n = std::min<std::size_t>(3, octets.size() - at);
    std::uint32_t quantum = 0;
    // Missing octets count as zero, and n octets yield n + 1 characters before the padding. The
    // single octet 0x4D makes 0x4D0000, whose first two groups are 19 and 16, giving "TQ==".
    for (std::size_t i = 0; i < 3; ++i) quantum = quantum << 8 | (i < n ? octets[at + i] : 0);
    for (std::size_t i = 0; i < 4; ++i) {
      text.push_back(i <= n ? kAlphabet[(quantum >> (18 - 6 * i)) & 0x3F] : '=');
    }
  }
  return text;
}

std::string pem(std::string_view label, const Octets& octets, std::size_t width,
                std::string_view lineEnd) {
  std::string text = "-----BEGIN " + std::string(label) + "-----" + std::string(lineEnd);
  const std::string encoded = base64(octets);
  // width must be above zero for the loop to advance. 100 octets encode to 136 characters, in
  // lines of 64, 64 and 8.
  for (std::size_t at = 0; at < encoded.size(); at += width) {
    text += encoded.substr(at, width) + std::string(lineEnd);
  }
  return text + "-----END " + std::string(label) + "-----" + std::string(lineEnd);
}

Octets pkcs7(const Pkcs7Parts& parts) {
  const bool indefinite = parts.indefinite;
  Octets choices;
  for (const Octets& choice : parts.choices)
    choices.insert(choices.end(), choice.begin(), choice.end());
  Octets signedData =
      cat({integer(1), der(0x31, {}), wrapper(0x30, oid("1.2.840.113549.1.7.1"), indefinite)});
  if (parts.withCertificates) signedData = cat({signedData, wrapper(0xA0, choices, indefinite)});
  // The order of these parts is fixed by SignedData; an empty crls adds no octets.
  signedData = cat({signedData, parts.crls, parts.signerInfos});
  return wrapper(0x30,
                 cat({oid(parts.contentType),
                      wrapper(0xA0, wrapper(0x30, signedData, indefinite), indefinite)}),
                 indefinite);
}

Octets certsOnly(const std::vector<Octets>& certificates, bool indefinite) {
  Pkcs7Parts parts;
  parts.choices = certificates;
  parts.indefinite = indefinite;
  return pkcs7(parts);
}

Octets certificateWithSerial(std::int64_t serial) {
  CertificateFields fields;
  fields.serialNumber = integer(serial);
  return fields.certificate();
}

}  // namespace certlist::testing
