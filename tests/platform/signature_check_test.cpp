/*
 * Runs the ECDSA P-256 and RSA PKCS #1 v1.5 checks, both with SHA-256, over tables of inputs. Each
 * table starts from a known good signature and alters the key, the message or the signature
 * values; a loop turns each row into octets and compares the verdict. Together the rows fix how
 * lengths are treated: r, s, the modulus and the exponent are numbers, so zero octets in front do
 * not matter, while an RSA signature has one permitted length.
 */
#include "platform/signature_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "certificates/curve_points.h"
#include "support/der_builder.h"
#include "transparency/log_test_vectors.h"

namespace certlist {
namespace {

using testing::hex;
using testing::Octets;
using testing::text;
using testing::view;

// The P-256 group order n.
constexpr const char* kP256Order =
    "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551";

// Each row: the key's point, the message, r and s (hexadecimal), whether it verifies.
struct EcdsaRow {
  const char* what;
  std::string point;
  // Taken as text, unlike the hexadecimal fields around it, so appending "." makes the message
  // exactly one octet longer.
  std::string message;
  std::string r;
  std::string s;
  bool verifies;
};

TEST(SignatureCheck, EcdsaP256Sha256) {
  const std::string point = testing::kEcdsaPoint;
  const std::string message = testing::kSignedMessage;
  const std::string r = testing::kEcdsaR;
  const std::string s = testing::kEcdsaS;
  // Two hexadecimal digits are one octet. r itself begins with c1, so its top bit is set and a DER
  // INTEGER needs a 00 in front to keep it positive; this drops that 00.
  const std::string rWithoutSignOctet = r.substr(2);
  // The first row is the control: the refusals below mean something only while it verifies. Length
  // alone must not decide: r with two more zero octets is 35 octets long and passes, while r + n
  // has 33 and is refused for its value.
  const std::vector<EcdsaRow> rows = {
      {"as signed", point, message, r, s, true},
      {"r without its sign octet", point, message, rWithoutSignOctet, s, true},
      {"r with two more zero octets", point, message, "0000" + r, s, true},
      // (r, n - s) verifies as well: ECDSA signatures come in such pairs.
      {"s replaced by n - s", point, message, r,
       "09fb99f8490df1f9a9da23c622740ce8e61433d437454287332866260e2a2e84", true},
      // The wrong message, key or value.
      {"message one octet longer", point, message + ".", r, s, false},
      {"message empty", point, "", r, s, false},
      {"r and s swapped", point, message, s, r, false},
      {"another key (the generator)", testing::kP256Generator, message, r, s, false},
      {"s one higher", point, message, r,
       "00f6046606b6f20e075625dc39dd8bf316d6d2c6d96fd25bfdc091649cee38f6ce", false},
      // Values outside 1 to n - 1 are no signature values, even when congruent to one.
      {"r + n", point, message,
       "01c1f85215a47de038d21a6a46ff7a6f2ea61a798fb51b309d632b463d7b6e00e9", s, false},
      {"r = n", point, message, kP256Order, s, false},
      {"r = 0", point, message, "00", s, false},
      {"s = 0", point, message, r, "0000", false},
      {"r empty", point, message, "", s, false},
      // Points not in the uncompressed form of P-256.
      {"point without its form octet", point.substr(2), message, r, s, false},
      {"point compressed", "03" + point.substr(2, 64), message, r, s, false},
      {"point empty", "", message, r, s, false},
  };
  for (const EcdsaRow& row : rows) {
    const Octets pointOctets = hex(row.point);
    const Octets messageOctets = text(row.message);
    const Octets rOctets = hex(row.r);
    const Octets sOctets = hex(row.s);
    // Malformed input gives the same plain false as a wrong signature. A mismatch does not end the
    // loop, so one run shows every row that fails.
    EXPECT_EQ(
        verifyEcdsaP256Sha256(view(pointOctets), view(messageOctets), view(rOctets), view(sOctets)),
        row.verifies)
        << row.what << ": r " << row.r << ", s " << row.s;
  }
}

// Each row: the modulus, exponent, message and signature, whether it verifies.
struct RsaRow {
  const char* what;
  std::string modulus;
  std::string exponent;
  std::string message;
  std::string signature;
  bool verifies;
};

TEST(SignatureCheck, RsaPkcs1Sha256) {
  const std::string modulus = testing::kRsaModulus;
  const std::string message = testing::kSignedMessage;
  const std::string signature = testing::kRsaSignature;
  // The replacement differs from the last octet whatever that is: one ending in the digit 0
  // becomes 01 (a0 to 01), any other becomes 00 (3f to 00). The length stays the same, so the row
  // does not fail for its length.
  const std::string lastOctetFlipped =
      signature.substr(0, signature.size() - 2) + (signature.back() == '0' ? "01" : "00");
  // A zero octet in front of the modulus does not count towards its length, as the same signature
  // still verifies with it. The same octet in front of the signature makes it too long, though its
  // value as a number is unchanged.
  const std::vector<RsaRow> rows = {
      {"as signed", modulus, "010001", message, signature, true},
      {"modulus and exponent with a zero octet in front", "00" + modulus, "00010001", message,
       signature, true},
      // The wrong message, hash, key or value.
      {"message one octet longer", modulus, "010001", message + ".", signature, false},
      {"signed with SHA-1", modulus, "010001", message, testing::kRsaSha1Signature, false},
      {"exponent 3", modulus, "03", message, signature, false},
      {"last octet changed", modulus, "010001", message, lastOctetFlipped, false},
      // RFC 8017 8.2.2 step 1: exactly as long as the modulus, and below it.
      {"signature with a zero octet in front", modulus, "010001", message, "00" + signature, false},
      {"signature one octet short", modulus, "010001", message,
       signature.substr(0, signature.size() - 2), false},
      {"signature equal to the modulus", modulus, "010001", message, modulus, false},
      {"signature empty", modulus, "010001", message, "", false},
      {"modulus empty", "", "010001", message, signature, false},
      {"exponent zero", modulus, "00", message, signature, false},
  };
  for (const RsaRow& row : rows) {
    const Octets modulusOctets = hex(row.modulus);
    const Octets exponentOctets = hex(row.exponent);
    const Octets messageOctets = text(row.message);
    const Octets signatureOctets = hex(row.signature);
    EXPECT_EQ(verifyRsaPkcs1Sha256(view(modulusOctets), view(exponentOctets), view(messageOctets),
                                   view(signatureOctets)),
              row.verifies)
        << row.what << ": signature " << row.signature;
  }
}

}  // namespace
}  // namespace certlist
