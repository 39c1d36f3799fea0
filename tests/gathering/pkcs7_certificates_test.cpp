/*
 * Runs readPkcs7Certificates over a table of encoded messages and checks what it hands on, what it
 * counts as skipped, and where it stops. Rows get their input from certsOnly, from with, which
 * alters a default message, or from plain hex. Each input passes from a PieceSource through an
 * OctetWindow to the reader, which writes certificates to an OctetsSink. An empty failure text in
 * the row selects the success checks; otherwise the text and the offset of the fault must both
 * match.
 */
#include "gathering/pkcs7_certificates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "support/der_builder.h"
#include "support/gathering_in_memory.h"
#include "support/pem_builder.h"

namespace certlist {
namespace {

using testing::cat;
using testing::certificateWithSerial;
using testing::certsOnly;
using testing::der;
using testing::hex;
using testing::Octets;
using testing::OctetsSink;
using testing::PieceSource;
using testing::pkcs7;
using testing::Pkcs7Parts;
using testing::toHex;
using testing::view;

// The two serials make the certificates differ, so a swapped order shows in the joined octets.
const Octets kFirst = certificateWithSerial(7);
const Octets kSecond = certificateWithSerial(-300);
// An attribute certificate choice, v2AttrCert [2], with an indefinite length inside.
const Octets kAttributeCertificate = hex("A2 80 30 80 02 01 01 00 00 04 01 AA 00 00");

struct Pkcs7Row {
  std::string label;
  Octets input;
  Octets certificates;   // when failure is empty
  std::uint64_t others;  // choices skipped
  std::string failure;
  // Rows that succeed put 0 here, and the test does not read it.
  std::uint64_t faultAt;   // when failure is not empty
  // Entries count whatever their identifier: 30 03 02 01 01, then 30 00, then A1 01 00 give 3,
  // while the empty field A1 00 gives 0. Being last with a default, it can be left out of rows
  // without CRLs.
  std::uint64_t crls = 0;  // crls entries skipped
};

// GoogleTest finds this by argument type and prints the label instead of the raw bytes of the row.
void PrintTo(const Pkcs7Row& row, std::ostream* out) {
  *out << row.label;
}

// The change runs after the defaults are set and before encoding, so it can replace the single
// certificate or any other part. It is a plain function pointer, so the lambdas passed in cannot
// capture anything.
Octets with(void (*change)(Pkcs7Parts&), bool indefinite = false) {
  Pkcs7Parts parts;
  parts.choices = {kFirst};
  parts.indefinite = indefinite;
  change(parts);
  return pkcs7(parts);
}

class Pkcs7CertificatesTest : public ::testing::TestWithParam<Pkcs7Row> {};

TEST_P(Pkcs7CertificatesTest, HandsOnCertificatesOrFails) {
  const Pkcs7Row& row = GetParam();
  // Pieces of one octet split every header and length across reads, and five cut at other places.
  // The result must not depend on the piece size.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{1} << 16}) {
    SCOPED_TRACE(row.label + ", pieces of " + std::to_string(piece) + ", input " +
                 toHex(view(row.input)).substr(0, 96));
    PieceSource source(view(row.input), piece);
    // The window holds little more than the largest element header, so a longer message has to
    // pass through it in parts.
    std::vector<std::uint8_t> buffer(kLargestElementHeader + 64);
    OctetWindow window(source, buffer);
    OctetsSink sink;
    auto contents = readPkcs7Certificates(window, sink);
    if (row.failure.empty()) {
      // ASSERT leaves the test here on a failure, before value() is called on a result that has
      // none.
      ASSERT_TRUE(contents.ok()) << contents.failure().failure.text << " at "
                                 << contents.failure().at.value_or(0);
      EXPECT_EQ(sink.octets(), row.certificates);
      EXPECT_EQ(contents.value().otherChoices, row.others);
      EXPECT_EQ(contents.value().crls, row.crls);
      // The message taken whole, and nothing after it.
      EXPECT_EQ(window.offset(), row.input.size());
    } else {
      ASSERT_FALSE(contents.ok());
      EXPECT_EQ(contents.failure().failure.text, row.failure);
      // The expected offset is wrapped in an optional, so a failure that carries no offset does
      // not pass for one at 0.
      EXPECT_EQ(contents.failure().at, std::optional<std::uint64_t>(row.faultAt));
    }
  }
}

// Where needle first stands in input: the offset a failure names.
std::uint64_t offsetOf(const Octets& input, const Octets& needle) {
  // When needle is absent, the search returns the end, and the result is the input's length. An
  // empty needle matches at 0, which serves the row with empty input.
  return static_cast<std::uint64_t>(
      std::search(input.begin(), input.end(), needle.begin(), needle.end()) - input.begin());
}

// A row that fails at the first place where needle stands.
Pkcs7Row failing(std::string label, Octets input, std::string failure, const Octets& needle) {
  // The offset must be found before the next statement moves input away.
  const std::uint64_t at = offsetOf(input, needle);
  return Pkcs7Row{std::move(label), std::move(input), {}, 0, std::move(failure), at};
}

// Faults are expected at the start of the offending element, not at the octet where reading ran
// out. In A1 03 30 05 02 the field holds three octets, but its entry claims five and has one, so
// the fault is at 30. For signers it is the whole set, at 31.
INSTANTIATE_TEST_SUITE_P(
    Messages, Pkcs7CertificatesTest,
    ::testing::Values(
        // Stored order, not DER order; definite and indefinite wrappers.
        Pkcs7Row{"definite", certsOnly({kSecond, kFirst}), cat({kSecond, kFirst}), 0, "", 0},
        Pkcs7Row{"indefinite", certsOnly({kSecond, kFirst}, true), cat({kSecond, kFirst}), 0, "",
                 0},
        Pkcs7Row{"other choices skipped", with([](Pkcs7Parts& p) {
                   // Skipping the first choice has to follow nested indefinite lengths: its first
                   // 00 00 closes only the inner 30 80, and 04 01 AA still follows before the
                   // outer end. With the A1 choice after the certificate, two are skipped.
                   p.choices = {kAttributeCertificate, kFirst, hex("A1 02 05 00")};
                 }),
                 kFirst, 2, "", 0},
        Pkcs7Row{"CRLs skipped",
                 with([](Pkcs7Parts& p) { p.crls = hex("A1 80 30 80 00 00 00 00"); }, true), kFirst,
                 0, "", 0, 1},
        Pkcs7Row{"CRLs and another revocation choice skipped, counted",
                 with([](Pkcs7Parts& p) { p.crls = hex("A1 0A 30 03 02 01 01 30 00 A1 01 00"); }),
                 kFirst, 0, "", 0, 3},
        Pkcs7Row{"an empty crls field", with([](Pkcs7Parts& p) { p.crls = hex("A1 00"); }), kFirst,
                 0, "", 0, 0},
        Pkcs7Row{"no certificates field",
                 with([](Pkcs7Parts& p) { p.withCertificates = false; }),
                 {},
                 0,
                 "",
                 0},
        Pkcs7Row{"signerInfos empty, indefinite",
                 with([](Pkcs7Parts& p) { p.signerInfos = hex("31 80 00 00"); }), kFirst, 0, "", 0},
        // Refused, at the element at fault.
        failing("data, not signedData",
                with([](Pkcs7Parts& p) { p.contentType = "1.2.840.113549.1.7.1"; }),
                "PKCS#7: content type 1.2.840.113549.1.7.1 is not signedData "
                "(1.2.840.113549.1.7.2)",
                testing::oid("1.2.840.113549.1.7.1")),
        failing("signers",
                with([](Pkcs7Parts& p) { p.signerInfos = der(0x31, der(0x30, hex("02 01 01"))); }),
                "PKCS#7: not certs-only: the SignedData has signers", hex("31 05 30 03")),
        failing("a certificate with an indefinite length",
                with([](Pkcs7Parts& p) { p.choices = {hex("30 80 02 01 01 00 00")}; }, true),
                "PKCS#7: a certificate that is not one DER SEQUENCE by the element rules",
                hex("30 80 02 01 01 00 00")),
        failing("a choice of another identifier",
                with([](Pkcs7Parts& p) { p.choices = {hex("02 01 09")}; }),
                "PKCS#7: malformed certificates field", hex("02 01 09")),
        failing("a CRL reaching past its field",
                with([](Pkcs7Parts& p) { p.crls = hex("A1 03 30 05 02"); }),
                "PKCS#7: malformed crls field", hex("30 05 02")),
        failing("a certificate reaching past its field",
                with([](Pkcs7Parts& p) { p.choices = {hex("30 05 02 01 01")}; }),
                "PKCS#7: malformed certificates field", hex("30 05 02 01 01")),
        // The last end-of-contents missing: the message ends where it should be.
        failing(
            "no end-of-contents",
            [] {
              // An indefinite message closes with 00 00, so dropping two octets removes just the
              // outermost end mark and leaves the certificate whole.
              Octets message = certsOnly({kFirst}, true);
              message.resize(message.size() - 2);
              return message;
            }(),
            "PKCS#7: cut short by the end of the input", hex("FF")),
        failing("not a ContentInfo", hex("02 01 00"), "PKCS#7: malformed ContentInfo",
                hex("02 01 00")),
        failing("empty", {}, "PKCS#7: cut short by the end of the input", {})));

}  // namespace
}  // namespace certlist
