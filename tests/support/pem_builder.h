#pragma once

// Builds the inputs of a gather for tests: PEM text around octets, and PKCS#7 messages around
// certificates, definite or with BER indefinite lengths.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/der_builder.h"

namespace certlist::testing {

// The base64 of octets (RFC 4648 4), padded, on one line.
std::string base64(const Octets& octets);

// A PEM block: "-----BEGIN LABEL-----", the base64 of octets in lines of width characters,
// "-----END LABEL-----", each line ended by lineEnd.
std::string pem(std::string_view label, const Octets& octets, std::size_t width = 64,
                std::string_view lineEnd = "\n");

// ContentInfo { signedData, SignedData { version 1, digestAlgorithms {}, { data },
//   certificates [0] { choices } (left out when withCertificates is false), signerInfos } }:
// a certs-only message when signerInfos is empty. With indefinite, every constructed wrapper
// has an indefinite length and ends in 00 00.
struct Pkcs7Parts {
  std::vector<Octets> choices;
  bool withCertificates = true;
  Octets crls;  // the whole crls [1] element, or nothing
  Octets signerInfos = der(0x31, {});
  std::string contentType = "1.2.840.113549.1.7.2";
  bool indefinite = false;
};
Octets pkcs7(const Pkcs7Parts& parts);

// A certs-only message of these certificates.
Octets certsOnly(const std::vector<Octets>& certificates, bool indefinite = false);

// A certificate as certlist reads it, made distinct by its serial number.
Octets certificateWithSerial(std::int64_t serial);

}  // namespace certlist::testing
