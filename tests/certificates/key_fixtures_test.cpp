// Certificates that the openssl command line made (tests/fixtures/make-key-fixtures.sh): one per
// key type, and a CA and a leaf that carry every recognised extension. Every one must be read.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "certificates/certificate_reader.h"
#include "certificates/check_outcome.h"
#include "certificates/name_decoding.h"
#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::hex;
using testing::Octets;
using testing::outcome;
using testing::view;

Octets readFixture(const std::string& name) {
  const std::string path = std::string(CERTLIST_SOURCE_DIR) + "/tests/fixtures/keys/" + name;
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << "cannot open " << path;
  return Octets(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct FixtureRow {
  const char* file;
  const char* commonName;  // the subject's last attribute
};

// Names the row in the test output.
void PrintTo(const FixtureRow& row, std::ostream* os) {
  *os << row.file;
}

class KeyFixturesTest : public ::testing::TestWithParam<FixtureRow> {};

TEST_P(KeyFixturesTest, IsRead) {
  const Octets certificate = readFixture(GetParam().file);
  ASSERT_FALSE(certificate.empty()) << GetParam().file;
  const auto records = readCertificates(view(certificate));
  ASSERT_EQ(outcome(records), "accepted") << GetParam().file;
  ASSERT_EQ(records.value().size(), 1u) << GetParam().file;
  DecodedName subject;
  decodeCheckedName(records.value()[0].subject, subject);
  ASSERT_NE(subject.rdnCount(), 0u) << GetParam().file;
  ASSERT_FALSE(subject.rdn(subject.rdnCount() - 1).empty()) << GetParam().file;
  EXPECT_EQ(subject.rdn(subject.rdnCount() - 1).back().value, GetParam().commonName)
      << GetParam().file;
}

INSTANTIATE_TEST_SUITE_P(Openssl, KeyFixturesTest,
                         ::testing::Values(FixtureRow{"rsa-2048.der", "certlist rsa-2048"},
                                           FixtureRow{"ec-p224.der", "certlist ec-p224"},
                                           FixtureRow{"ec-p256.der", "certlist ec-p256"},
                                           FixtureRow{"ec-p384.der", "certlist ec-p384"},
                                           FixtureRow{"ec-p521.der", "certlist ec-p521"},
                                           FixtureRow{"ed25519.der", "certlist ed25519"},
                                           FixtureRow{"dsa-2048.der", "certlist dsa-2048"},
                                           FixtureRow{"extensions-ca.der",
                                                      "certlist extensions CA"},
                                           FixtureRow{"extensions-leaf.der", "www.example.com"}));

// The octets of fixture name with the first occurrence of from replaced by to (same length).
Octets patchedFixture(const std::string& name, const Octets& from, const Octets& to) {
  Octets certificate = readFixture(name);
  const auto found = std::search(certificate.begin(), certificate.end(), from.begin(), from.end());
  EXPECT_NE(found, certificate.end()) << name;
  if (found != certificate.end()) std::copy(to.begin(), to.end(), found);
  return certificate;
}

// The same certificates with their key spoilt fail at the key check: the checks do run on them.
TEST(KeyFixtures, SpoiltKeysAreRefused) {
  // The public exponent 65537 made negative.
  const Octets rsa = patchedFixture("rsa-2048.der", hex("02 03 01 00 01"), hex("02 03 81 00 01"));
  EXPECT_EQ(outcome(readCertificates(view(rsa))),
            "x509: RSA public exponent is not a positive number");
  // The uncompressed point's form octet made compressed.
  const Octets ec = patchedFixture("ec-p384.der", hex("03 62 00 04"), hex("03 62 00 02"));
  EXPECT_EQ(outcome(readCertificates(view(ec))), "x509: invalid elliptic curve public key");
}

TEST(KeyFixtures, AllBackToBack) {
  Octets input;
  for (const char* file :
       {"rsa-2048.der", "ec-p224.der", "ec-p256.der", "ec-p384.der", "ec-p521.der", "ed25519.der",
        "dsa-2048.der", "extensions-ca.der", "extensions-leaf.der"}) {
    const Octets certificate = readFixture(file);
    input.insert(input.end(), certificate.begin(), certificate.end());
  }
  const auto records = readCertificates(view(input));
  ASSERT_EQ(outcome(records), "accepted");
  EXPECT_EQ(records.value().size(), 9u);
}

}  // namespace
}  // namespace certlist
