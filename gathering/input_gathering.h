#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "basics/bytes.h"
#include "basics/octet_window.h"
#include "basics/result.h"
#include "gathering/certificate_sink.h"

namespace certlist {

// How an input holds its certificates, as its first octets tell.
enum class InputFormat {
  kDer,             // DER elements back to back: certificates, and PKCS#7 ContentInfos
  kPem,             // text with PEM blocks
  kGetEntriesJson,  // an RFC 6962 get-entries response
};

// The most octets inputFormatOf looks at for the "{" of a get-entries response: the smallest
// window the gatherer reads through holds them, so every window tells the same.
inline constexpr std::size_t kJsonLookahead = 256;

// DER when the input begins with a SEQUENCE identifier (0x30) and a length octet that no text
// has there: a long or indefinite form (0x80 to 0x84, never a UTF-8 octet after "0") or a
// control character other than tab, line ends, vertical tab and form feed; or when a short
// length is followed by such a control character, the identifier of a first inner element (a
// small key's INTEGER, say). A get-entries response when the first octet other than white space
// (after a UTF-8 byte order mark, if any) among the first kJsonLookahead is "{", which no PEM
// text has there. Anything else, the empty input included, is read as text. start holds the
// input's first octets: all of them, or at least the first that is not white space, or
// kJsonLookahead.
[[nodiscard]] InputFormat inputFormatOf(Bytes start);

// What one input held.
struct InputSummary {
  InputFormat format = InputFormat::kPem;
  std::uint64_t certificates = 0;
  std::uint64_t pkcs7Messages = 0;
  std::uint64_t skippedBlocks = 0;         // PEM blocks of other labels
  std::vector<std::string> skippedLabels;  // their labels, the first few
  std::uint64_t skippedChoices = 0;        // PKCS#7 CertificateChoices other than certificates
  std::uint64_t skippedCrls = 0;           // entries of PKCS#7 crls fields
  std::uint64_t skippedTrustSettings = 0;  // of TRUSTED CERTIFICATE blocks
};

// One line of what an input held, for --verbose, naming each kind of thing skipped: "3
// certificates from PEM; skipped 1 block (PRIVATE KEY)", or "3 certificates from a get-entries
// response (not verified: a file holds no proof)".
[[nodiscard]] std::string summaryText(const InputSummary& summary);

// Reads the input that window streams, recognised by its content, and hands the octets of its
// certificates to sink in order, each exactly as it stands in the input or its base64. Holds at
// most the window and one decoded PEM block.
//
// A DER element whose content begins with an INTEGER is no certificate (whose content begins
// with its TBSCertificate SEQUENCE) and is refused, named as the PKCS#12 file or private key it
// looks like where that is plain.
//
// A get-entries response gives each entry's certificate in order: an x509_entry's certificate,
// a precert_entry's pre_certificate; read one entry at a time, never verified.
//
// Fails with "NAME:LINE: TEXT" (PEM: the line of the block's BEGIN), "NAME:OFFSET: TEXT" (DER:
// the octet offset of the element at fault), "NAME: TEXT" (get-entries: the text names the
// entry, "entry 4: ...", or the octet, "JSON syntax error at octet 812"), "NAME: no
// certificate" when the input holds none, or with the failure of the source or the sink.
// Certificates handed on before a failure stay with the sink.
[[nodiscard]] Result<InputSummary> gatherInput(OctetWindow& window, const std::string& name,
                                               CertificateSink& sink);

}  // namespace certlist
