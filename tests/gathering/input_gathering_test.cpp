#include "gathering/input_gathering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "gathering/gathering_test_support.h"
#include "support/der_builder.h"
#include "support/pem_builder.h"

namespace certlist {
namespace {

using testing::base64;
using testing::cat;
using testing::certificateWithSerial;
using testing::certsOnly;
using testing::der;
using testing::gatherInMemory;
using testing::hex;
using testing::kPieceSizes;
using testing::kWindowSizes;
using testing::Octets;
using testing::pem;
using testing::pkcs7;
using testing::Pkcs7Parts;
using testing::sequence;
using testing::text;
using testing::toHex;
using testing::view;

const Octets kFirst = certificateWithSerial(1);
// Larger than the first: a DER-sorted SET OF would put it second.
const Octets kSecond = certificateWithSerial(0x123456789);
const Octets kBoth = cat({kFirst, kSecond});
// Trust settings as `openssl x509 -trustout` appends them: SEQUENCE { SEQUENCE { serverAuth } }.
const Octets kTrust = sequence({sequence({testing::oid("1.3.6.1.5.5.7.3.1")})});
const Octets kKey = der(0x30, Octets(40, 0x07));

Octets withoutCertificates() {
  Pkcs7Parts parts;
  parts.withCertificates = false;
  return pkcs7(parts);
}

Octets pemText(const std::string& characters) {
  return text(characters);
}

struct GatherRow {
  std::string label;
  Octets input;
  Octets expected;      // when failure is empty
  std::string failure;  // the whole text, written out
};

void PrintTo(const GatherRow& row, std::ostream* out) {
  *out << row.label;
}

class InputGatheringTest : public ::testing::TestWithParam<GatherRow> {};

TEST_P(InputGatheringTest, GathersExactOctetsOrFailsWithItsText) {
  const GatherRow& row = GetParam();
  for (const std::size_t window : kWindowSizes) {
    for (const std::size_t piece : kPieceSizes) {
      SCOPED_TRACE(row.label + ", window " + std::to_string(window) + ", pieces of " +
                   std::to_string(piece) + ", input " + toHex(view(row.input)).substr(0, 96));
      const auto gathered = gatherInMemory(row.input, piece, window);
      if (row.failure.empty()) {
        ASSERT_TRUE(gathered.ok) << gathered.failure;
        EXPECT_EQ(gathered.octets, row.expected);
      } else {
        ASSERT_FALSE(gathered.ok);
        EXPECT_EQ(gathered.failure, row.failure);
      }
    }
  }
}

const std::string kBlock = pem("CERTIFICATE", kFirst);

INSTANTIATE_TEST_SUITE_P(
    Pem, InputGatheringTest,
    ::testing::Values(
        // Line ends, line widths and whitespace inside the base64.
        GatherRow{"LF", pemText(kBlock), kFirst, ""},
        GatherRow{"CR LF", pemText(pem("CERTIFICATE", kFirst, 64, "\r\n")), kFirst, ""},
        GatherRow{"CR", pemText(pem("CERTIFICATE", kFirst, 76, "\r")), kFirst, ""},
        GatherRow{"one line of base64", pemText(pem("CERTIFICATE", kFirst, 100000)), kFirst, ""},
        GatherRow{"lines of one character", pemText(pem("CERTIFICATE", kFirst, 1)), kFirst, ""},
        GatherRow{"no line end after END", pemText(kBlock.substr(0, kBlock.size() - 1)), kFirst,
                  ""},
        GatherRow{"spaces and tabs inside the base64",
                  pemText("-----BEGIN CERTIFICATE-----\n " + base64(kFirst).insert(8, " \t ") +
                          "\t\n\n-----END CERTIFICATE-----  \t\n"),
                  kFirst, ""},
        // Text before, between and after blocks; a byte order mark.
        GatherRow{"text around blocks",
                  pemText("## curl's bundle\n===\nGlobalSign Root\n" + kBlock +
                          "-----BEGINNING is not a boundary\n\nsecond\n" +
                          pem("CERTIFICATE", kSecond) + "trailing text"),
                  kBoth, ""},
        GatherRow{"byte order mark", pemText("\xEF\xBB\xBF" + kBlock), kFirst, ""},
        // Labels: the legacy ones, trust settings dropped, other blocks skipped.
        GatherRow{"X509 CERTIFICATE", pemText(pem("X509 CERTIFICATE", kFirst)), kFirst, ""},
        GatherRow{"X.509 CERTIFICATE", pemText(pem("X.509 CERTIFICATE", kFirst)), kFirst, ""},
        GatherRow{"TRUSTED CERTIFICATE", pemText(pem("TRUSTED CERTIFICATE", cat({kFirst, kTrust}))),
                  kFirst, ""},
        GatherRow{"TRUSTED CERTIFICATE without trust settings",
                  pemText(pem("TRUSTED CERTIFICATE", kFirst)), kFirst, ""},
        GatherRow{"a key beside the chain",
                  pemText(pem("PRIVATE KEY", kKey) + kBlock + pem("CERTIFICATE", kSecond)), kBoth,
                  ""},
        GatherRow{"an encrypted key with headers, and a CRL",
                  pemText("-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\n"
                          "DEK-Info: AES-128-CBC,00\n\n!!not base64!!\n"
                          "-----END RSA PRIVATE KEY-----\n" +
                          pem("X509 CRL", kKey) + kBlock),
                  kFirst, ""},
        // PKCS#7 under its labels and under CERTIFICATE, in stored order.
        GatherRow{"PKCS7", pemText(pem("PKCS7", certsOnly({kSecond, kFirst}))),
                  cat({kSecond, kFirst}), ""},
        GatherRow{"CMS", pemText(pem("CMS", certsOnly({kFirst}))), kFirst, ""},
        GatherRow{"CERTIFICATE holding PKCS#7",
                  pemText(pem("CERTIFICATE", certsOnly({kFirst, kSecond}, true))), kBoth, ""},
        // Boundaries: a block never swallows the next; labels match.
        GatherRow{"BEGIN before END",
                  pemText("text\n-----BEGIN CERTIFICATE-----\nMIIB\n" + kBlock),
                  {},
                  "in:2: CERTIFICATE block without an END line before the next BEGIN"},
        GatherRow{"no END",
                  pemText(kBlock + "\r\n\r\n" + kBlock.substr(0, 80)),
                  {},
                  "in:" + std::to_string(std::count(kBlock.begin(), kBlock.end(), '\n') + 3) +
                      ": CERTIFICATE block without an END line before the end of the input"},
        GatherRow{"END label differs",
                  pemText("-----BEGIN CERTIFICATE-----\n" + base64(kFirst) +
                          "\n-----END X509 CRL-----\n"),
                  {},
                  "in:1: END label 'X509 CRL' differs from BEGIN label 'CERTIFICATE'"},
        GatherRow{"END line with text after it",
                  pemText("-----BEGIN CERTIFICATE-----\n" + base64(kFirst) +
                          "\n-----END CERTIFICATE----- x\n"),
                  {},
                  "in:1: malformed END line"},
        // A boundary line is read whole whatever the window: at most 256 octets.
        GatherRow{"BEGIN line longer than 256 octets",
                  pemText("-----BEGIN " + std::string(241, 'A') + "-----\n"),
                  {},
                  "in:1: malformed BEGIN line"},
        GatherRow{"BEGIN line of 256 octets",
                  pemText("-----BEGIN " + std::string(240, 'A') + "-----\nMAA=\n-----END " +
                          std::string(240, 'A') + "-----\n" + kBlock),
                  kFirst, ""},
        GatherRow{"BEGIN line without its dashes",
                  pemText("\n-----BEGIN CERTIFICATE\n"),
                  {},
                  "in:2: malformed BEGIN line"},
        // The base64: headers, characters outside it, padding.
        GatherRow{"header lines",
                  pemText("-----BEGIN CERTIFICATE-----\nProc-Type: 4,ENCRYPTED\n\n" +
                          base64(kFirst) + "\n-----END CERTIFICATE-----\n"),
                  {},
                  "in:1: CERTIFICATE block with header lines"},
        GatherRow{"a character outside base64",
                  pemText("-----BEGIN CERTIFICATE-----\nMII*\n-----END CERTIFICATE-----\n"),
                  {},
                  "in:1: CERTIFICATE block with '*', which is outside base64"},
        GatherRow{"a control character",
                  pemText("-----BEGIN CERTIFICATE-----\nMI\x01I\n-----END CERTIFICATE-----\n"),
                  {},
                  "in:1: CERTIFICATE block with octet 0x01, which is outside base64"},
        GatherRow{"missing padding",
                  pemText("-----BEGIN CERTIFICATE-----\nMAA\n-----END CERTIFICATE-----\n"),
                  {},
                  "in:1: CERTIFICATE block with bad base64 padding"},
        GatherRow{"padding after one sextet",
                  pemText("-----BEGIN CERTIFICATE-----\nMAAAM===\n-----END CERTIFICATE-----\n"),
                  {},
                  "in:1: CERTIFICATE block with bad base64 padding"},
        GatherRow{"a sextet inside the padding",
                  pemText("-----BEGIN CERTIFICATE-----\nMA=A\n-----END CERTIFICATE-----\n"),
                  {},
                  "in:1: CERTIFICATE block with bad base64 padding"},
        GatherRow{"data after padding",
                  pemText("-----BEGIN CERTIFICATE-----\nMAA=\nMAAA\n-----END CERTIFICATE-----\n"),
                  {},
                  "in:1: CERTIFICATE block with data after its base64 padding"},
        // What a block decodes to.
        GatherRow{"two elements in a CERTIFICATE block",
                  pemText(pem("CERTIFICATE", kBoth)),
                  {},
                  "in:1: CERTIFICATE block that is not exactly one DER SEQUENCE"},
        GatherRow{"an empty CERTIFICATE block",
                  pemText("-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n"),
                  {},
                  "in:1: CERTIFICATE block that is not exactly one DER SEQUENCE"},
        GatherRow{"a certificate cut short",
                  pemText(pem("CERTIFICATE", Octets(kFirst.begin(), kFirst.end() - 1))),
                  {},
                  "in:1: CERTIFICATE block that is not exactly one DER SEQUENCE"},
        GatherRow{"a CERTIFICATE block holding an INTEGER",
                  pemText(pem("CERTIFICATE", hex("02 01 00"))),
                  {},
                  "in:1: CERTIFICATE block that is not exactly one DER SEQUENCE"},
        GatherRow{"trust settings followed by more",
                  pemText(pem("TRUSTED CERTIFICATE", cat({kFirst, kTrust, hex("05 00")}))),
                  {},
                  "in:1: TRUSTED CERTIFICATE block that is not a certificate followed by at most "
                  "one element of trust settings"},
        GatherRow{"octets after a PKCS#7 message",
                  pemText(pem("PKCS7", cat({certsOnly({kFirst}), hex("00")}))),
                  {},
                  "in:1: PKCS7 block with octets after its PKCS#7 ContentInfo"},
        // Nothing to gather.
        GatherRow{"empty input", {}, {}, "in: no certificate"},
        GatherRow{"text only", pemText("just text\n"), {}, "in: no certificate"},
        GatherRow{"a key only", pemText(pem("PRIVATE KEY", kKey)), {}, "in: no certificate"},
        GatherRow{"a PKCS#7 without certificates",
                  pemText(pem("PKCS7", withoutCertificates())),
                  {},
                  "in: no certificate"}));

// Where the elements of the DER rows lie: kFirst's size is the offset of what follows it.
const std::string kAfterFirst = std::to_string(kFirst.size());

INSTANTIATE_TEST_SUITE_P(
    Der, InputGatheringTest,
    ::testing::Values(
        GatherRow{"certificates back to back", kBoth, kBoth, ""},
        // A certificate whose content certlist refuses still frames: it is copied.
        GatherRow{"a malformed certificate", hex("30 03 02 01 00"), hex("30 03 02 01 00"), ""},
        GatherRow{"PKCS#7, definite", certsOnly({kSecond, kFirst}), cat({kSecond, kFirst}), ""},
        GatherRow{"PKCS#7, indefinite", certsOnly({kSecond, kFirst}, true), cat({kSecond, kFirst}),
                  ""},
        GatherRow{"a certificate and a PKCS#7", cat({kFirst, certsOnly({kSecond})}), kBoth, ""},
        GatherRow{"a zero octet after a certificate",
                  cat({kFirst, hex("00")}),
                  {},
                  "in:" + kAfterFirst + ": DER element that is not a SEQUENCE: identifier 0x00"},
        GatherRow{"a header the rules refuse",
                  cat({kFirst, hex("30 81 05 00 00 00 00 00")}),
                  {},
                  "in:" + kAfterFirst + ": no DER element: a header the DER element rules refuse"},
        GatherRow{"a certificate cut short",
                  Octets(kBoth.begin(), kBoth.end() - 1),
                  {},
                  "in:" + kAfterFirst + ": DER element cut short by the end of the input"},
        GatherRow{"a header cut short",
                  cat({kFirst, hex("30 82 01")}),
                  {},
                  "in:" + kAfterFirst + ": DER element cut short by the end of the input"},
        GatherRow{"an indefinite length outside PKCS#7",
                  cat({kFirst, hex("30 80 00 00")}),
                  {},
                  "in:" + kAfterFirst + ": indefinite length outside a PKCS#7 message"},
        // Text that begins with "0" is text.
        GatherRow{"text beginning with a zero digit", pemText("0\n" + kBlock), kFirst, ""}));

}  // namespace
}  // namespace certlist
