#include "gathering/input_gathering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "support/der_builder.h"
#include "support/gathering_in_memory.h"
#include "support/get_entries_builder.h"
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
// An attribute certificate choice, v2AttrCert [2].
const Octets kAttributeCertificate = hex("A2 03 02 01 01");

// What a DER input holds when it is no bundle of certificates. A PKCS#12 file: PFX ::=
// SEQUENCE { version 3, authSafe ContentInfo (data), macData }.
const Octets kPkcs12 = sequence({testing::integer(3),
                                 sequence({testing::oid("1.2.840.113549.1.7.1"),
                                           der(0xA0, testing::octetString(Octets(30, 0x30)))}),
                                 sequence({sequence({})})});
// PKCS#8 PrivateKeyInfo: version 0, an AlgorithmIdentifier (id-ecPublicKey, P-256), the key.
const Octets kPkcs8Key =
    sequence({testing::integer(0),
              sequence({testing::oid("1.2.840.10045.2.1"), testing::oid("1.2.840.10045.3.1.7")}),
              testing::octetString(Octets(36, 0x04))});
// PKCS#1 RSAPrivateKey: version 0, then the modulus and the other numbers.
const Octets kPkcs1Key = sequence({testing::integer(0), testing::integer(0x7FFFFFFF),
                                   testing::integer(65537), testing::integer(0x1234567)});
// SEC1 ECPrivateKey: version 1, the private key, [0] the curve.
const Octets kSec1Key = sequence({testing::integer(1), testing::octetString(Octets(32, 0x5A)),
                                  der(0xA0, testing::oid("1.2.840.10045.3.1.7"))});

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
        // RFC 7468's lax form: whitespace before the boundaries, as a YAML value is indented.
        GatherRow{"a block indented as in YAML",
                  pemText("tls:\n  certificate: |\n    -----BEGIN CERTIFICATE-----\n    " +
                          base64(kFirst) + "\n    -----END CERTIFICATE-----\n  key: none\n"),
                  kFirst, ""},
        GatherRow{"tabs, vertical tab and form feed before the boundaries",
                  pemText("\t\v\f-----BEGIN CERTIFICATE-----\n" + base64(kFirst) +
                          "\n\t-----END CERTIFICATE-----\n"),
                  kFirst, ""},
        GatherRow{"an indented key skipped, an indented block after it read",
                  pemText("  " + pem("PRIVATE KEY", kKey) + "  " + kBlock), kFirst, ""},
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
        GatherRow{"an indented BEGIN line without its dashes",
                  pemText("\n\n  -----BEGIN CERTIFICATE\n"),
                  {},
                  "in:3: malformed BEGIN line"},
        // Labels keep RFC 7468's grammar: printable characters, one hyphen or space between
        // two of them. A label that breaks it is reported, never skipped as another label.
        GatherRow{"two spaces before the label",
                  pemText("-----BEGIN  CERTIFICATE-----\n" + base64(kFirst) +
                          "\n-----END  CERTIFICATE-----\n"),
                  {},
                  "in:1: malformed BEGIN line"},
        GatherRow{"a space after the label",
                  pemText("-----BEGIN CERTIFICATE -----\n"),
                  {},
                  "in:1: malformed BEGIN line"},
        GatherRow{"two spaces inside the label",
                  pemText("-----BEGIN RSA  PRIVATE KEY-----\n"),
                  {},
                  "in:1: malformed BEGIN line"},
        GatherRow{"two hyphens inside the label",
                  pemText("-----BEGIN X--Y-----\n"),
                  {},
                  "in:1: malformed BEGIN line"},
        GatherRow{"a tab inside the label",
                  pemText("-----BEGIN X\tY-----\n"),
                  {},
                  "in:1: malformed BEGIN line"},
        GatherRow{"an octet outside ASCII in the label",
                  pemText("-----BEGIN CL\xC3\x89-----\n"),
                  {},
                  "in:1: malformed BEGIN line"},
        GatherRow{"a bad label on the END line",
                  pemText("-----BEGIN CERTIFICATE-----\n" + base64(kFirst) +
                          "\n-----END  CERTIFICATE-----\n"),
                  {},
                  "in:1: malformed END line"},
        GatherRow{"single hyphens and spaces, and the empty label, are labels",
                  pemText(pem("X-Y Z", kKey) + "-----BEGIN -----\n-----END -----\n" + kBlock),
                  kFirst, ""},
        // The base64: headers, characters outside it, padding.
        GatherRow{"header lines",
                  pemText("-----BEGIN CERTIFICATE-----\nProc-Type: 4,ENCRYPTED\n\n" +
                          base64(kFirst) + "\n-----END CERTIFICATE-----\n"),
                  {},
                  "in:1: CERTIFICATE block with header lines"},
        // A colon far into a line is a header line where the base64 stops at it, whatever the
        // window; a character outside base64 before it is named.
        GatherRow{"a colon far into a long line",
                  pemText("-----BEGIN CERTIFICATE-----\n" + std::string(400, 'A') + ":\n" +
                          "-----END CERTIFICATE-----\n"),
                  {},
                  "in:1: CERTIFICATE block with header lines"},
        GatherRow{"a colon after a character outside base64, far into a long line",
                  pemText("-----BEGIN CERTIFICATE-----\nMII*" + std::string(400, 'A') + ":\n" +
                          "-----END CERTIFICATE-----\n"),
                  {},
                  "in:1: CERTIFICATE block with '*', which is outside base64"},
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
        // A certificate whose content certlist refuses still frames: it is copied, unless it
        // begins with an INTEGER, which no certificate does.
        GatherRow{"a malformed certificate", hex("30 03 01 01 FF"), hex("30 03 01 01 FF"), ""},
        GatherRow{"an empty SEQUENCE", hex("30 00"), hex("30 00"), ""},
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
        // A first element that is an INTEGER: refused at its offset, named by what it looks like.
        GatherRow{"a PKCS#12 file",
                  kPkcs12,
                  {},
                  "in:0: PKCS#12 file (INTEGER 3, then a ContentInfo), not a certificate: export "
                  "its certificates with openssl pkcs12 -in FILE -nokeys -out certs.pem"},
        GatherRow{"a PKCS#12 file with indefinite lengths",
                  hex("30 80 02 01 03 30 80 06 09 2A 86 48 86 F7 0D 01 07 01 A0 80 24 80 04 01 00 "
                      "00 00 00 00 00 00 00 00"),
                  {},
                  "in:0: PKCS#12 file (INTEGER 3, then a ContentInfo), not a certificate: export "
                  "its certificates with openssl pkcs12 -in FILE -nokeys -out certs.pem"},
        GatherRow{"a PKCS#8 key after a certificate",
                  cat({kFirst, kPkcs8Key}),
                  {},
                  "in:" + kAfterFirst +
                      ": PKCS#8 private key (INTEGER 0, then an AlgorithmIdentifier), not a "
                      "certificate: a key file holds no certificate; give the certificate's file "
                      "instead"},
        GatherRow{"a PKCS#1 key",
                  kPkcs1Key,
                  {},
                  "in:0: PKCS#1 private key (INTEGER 0, then an INTEGER), not a certificate: a "
                  "key file holds no certificate; give the certificate's file instead"},
        GatherRow{"a SEC1 key",
                  kSec1Key,
                  {},
                  "in:0: SEC1 private key (INTEGER 1, then an OCTET STRING), not a certificate: a "
                  "key file holds no certificate; give the certificate's file instead"},
        // Versions and followers that fit none of them.
        GatherRow{"INTEGER 3 without a ContentInfo after it",
                  sequence({testing::integer(3), sequence({testing::integer(1)})}),
                  {},
                  "in:0: DER SEQUENCE that begins with an INTEGER, not a certificate (which "
                  "begins with a SEQUENCE)"},
        GatherRow{"INTEGER 1 then a SEQUENCE",
                  sequence({testing::integer(1), sequence({})}),
                  {},
                  "in:0: DER SEQUENCE that begins with an INTEGER, not a certificate (which "
                  "begins with a SEQUENCE)"},
        GatherRow{"an INTEGER alone",
                  hex("30 03 02 01 00"),
                  {},
                  "in:0: DER SEQUENCE that begins with an INTEGER, not a certificate (which "
                  "begins with a SEQUENCE)"},
        GatherRow{"a two-octet version",
                  sequence({hex("02 02 00 80"), sequence({})}),
                  {},
                  "in:0: DER SEQUENCE that begins with an INTEGER, not a certificate (which "
                  "begins with a SEQUENCE)"},
        // Only the element's own content is looked at: an INTEGER after an empty SEQUENCE is
        // the next element.
        GatherRow{"an empty SEQUENCE, then an INTEGER",
                  hex("30 00 02 01 00"),
                  {},
                  "in:2: DER element that is not a SEQUENCE: identifier 0x02"},
        // Text that begins with "0" is text.
        GatherRow{"text beginning with a zero digit", pemText("0\n" + kBlock), kFirst, ""}));

// A precertificate as submitted: its pre_certificate is what a get-entries response lists.
const Octets kPreCertificate = [] {
  testing::CertificateFields fields;
  fields.afterPublicKey =
      testing::extensionsField({testing::extension("1.3.6.1.4.1.11129.2.4.3", hex("05 00"), true)});
  return fields.certificate();
}();
const testing::GetEntry kX509Entry{testing::x509Leaf(kFirst), testing::certificateChain({kSecond})};
const testing::GetEntry kPrecertEntry{
    testing::precertLeaf(testing::CertificateFields().tbsCertificate()),
    testing::precertExtraData(kPreCertificate, {kSecond})};
const testing::GetEntry kSecondEntry{testing::x509Leaf(kSecond), testing::certificateChain({})};
const std::string kResponse = testing::getEntriesJson({kX509Entry, kPrecertEntry, kSecondEntry});

INSTANTIATE_TEST_SUITE_P(
    GetEntries, InputGatheringTest,
    ::testing::Values(
        // Each entry's certificate in order: the x509 certificate, the pre_certificate.
        GatherRow{"a get-entries response", text(kResponse),
                  cat({kFirst, kPreCertificate, kSecond}), ""},
        GatherRow{"white space and a byte order mark before it",
                  text("\xEF\xBB\xBF \r\n\t" + kResponse), cat({kFirst, kPreCertificate, kSecond}),
                  ""},
        // The "{" is looked for among the first 256 octets, whatever the window.
        GatherRow{"its brace at octet 255", text(std::string(255, ' ') + kResponse),
                  cat({kFirst, kPreCertificate, kSecond}), ""},
        GatherRow{"its brace at octet 256, read as text",
                  text(std::string(256, ' ') + kResponse),
                  {},
                  "in: no certificate"},
        GatherRow{"solidi escaped in the base64",
                  text("{\"entries\": [{\"leaf_input\": \"" + base64(kSecondEntry.leafInput) +
                       "\", \"extra_data\": \"AAAA\", \"x\": \"\\/\"}]}"),
                  kSecond, ""},
        // Nothing to gather, or not a response.
        GatherRow{"no entries", text(R"({"entries": []})"), {}, "in: no certificate"},
        GatherRow{"a JSON object without entries",
                  text(R"({"error": "rate limited"})"),
                  {},
                  "in: not a JSON object with \"entries\""},
        // Faults named by the entry, or by the octet for the JSON's syntax.
        GatherRow{
            "an entry of version 1",
            text(testing::getEntriesJson(
                {kX509Entry, {testing::x509Leaf(kSecond, 1), testing::certificateChain({})}})),
            {},
            "in: entry 1: leaf_input: MerkleTreeLeaf version 1, not 0"},
        GatherRow{"leaf_input not base64",
                  text(R"({"entries": [{"leaf_input": "AA*A", "extra_data": ""}]})"),
                  {},
                  "in: entry 0: leaf_input is not base64"},
        GatherRow{"extra_data without its padding",
                  text("{\"entries\": [{\"leaf_input\": \"" + base64(kSecondEntry.leafInput) +
                       "\", \"extra_data\": \"AAA\"}]}"),
                  {},
                  "in: entry 0: extra_data is not base64"},
        GatherRow{"no extra_data",
                  text(R"({"entries": [{"leaf_input": ""}]})"),
                  {},
                  "in: entry 0: no extra_data"},
        GatherRow{"a response cut short",
                  text(kResponse.substr(0, 812)),
                  {},
                  "in: JSON syntax error at octet 812"}));

// --verbose names every kind of thing an input held besides its certificates.
TEST(InputSummaryTest, NamesEverythingSkipped) {
  Pkcs7Parts withCrls;
  withCrls.choices = {kAttributeCertificate, kFirst};
  withCrls.crls = der(0xA1, cat({sequence({hex("02 01 01")}), sequence({hex("02 01 02")})}));
  const struct {
    std::string label;
    Octets input;
    std::string summary;
  } rows[] = {
      {"certificates only", pemText(kBlock + pem("CERTIFICATE", kSecond)),
       "2 certificates from PEM"},
      {"a key and a CRL",
       pemText(pem("PRIVATE KEY", kKey) + kBlock + pem("X509 CRL", kKey) + pem("X509 CRL", kKey)),
       "1 certificate from PEM; skipped 3 blocks (PRIVATE KEY, X509 CRL)"},
      {"more labels than are named",
       pemText(pem("A", kKey) + pem("B", kKey) + pem("C", kKey) + pem("D", kKey) + pem("E", kKey) +
               kBlock),
       "1 certificate from PEM; skipped 5 blocks (A, B, C, D, ...)"},
      {"PKCS#7 with an attribute certificate and two CRLs", pkcs7(withCrls),
       "1 certificate from DER, 1 PKCS#7 message; skipped 1 PKCS#7 certificate choice other than "
       "certificates; skipped 2 PKCS#7 CRLs"},
      {"PKCS#7 in PEM with one CRL", pemText(pem("PKCS7", pkcs7([] {
                                                   Pkcs7Parts parts;
                                                   parts.choices = {kFirst};
                                                   parts.crls =
                                                       der(0xA1, sequence({hex("02 01 01")}));
                                                   return parts;
                                                 }()))),
       "1 certificate from PEM, 1 PKCS#7 message; skipped 1 PKCS#7 CRL"},
      {"trust settings", pemText(pem("TRUSTED CERTIFICATE", cat({kFirst, kTrust})) + kBlock),
       "2 certificates from PEM; skipped the trust settings of 1 certificate"},
      {"a get-entries response", text(kResponse),
       "3 certificates from a get-entries response (not verified: a file holds no proof)"},
      {"a get-entries response of one entry", text(testing::getEntriesJson({kSecondEntry})),
       "1 certificate from a get-entries response (not verified: a file holds no proof)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const auto gathered = gatherInMemory(row.input, 64, kWindowSizes.front());
    ASSERT_TRUE(gathered.ok) << gathered.failure;
    EXPECT_EQ(summaryText(gathered.summary), row.summary);
  }
}

}  // namespace
}  // namespace certlist
