#include "transparency/get_entries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/der_builder.h"
#include "support/get_entries_builder.h"

namespace certlist::testing {
namespace {

// The fields the rows put together by hand.
const Octets kTimestamp = tlsUint(8, 1700000000000);
const Octets kIssuerKeyHash(32, 0x1F);
const Octets kNoExtensions = tlsOpaque(2, {});

const Octets kCertificate = certificateWithSerial(7);
const Octets kIssuer = certificateWithSerial(8);
const Octets kRoot = certificateWithSerial(9);
// A precertificate: the certificate with the poison extension; its TBS without it.
const Octets kPreCertificate = [] {
  CertificateFields fields;
  fields.afterPublicKey =
      extensionsField({extension("1.3.6.1.4.1.11129.2.4.3", hex("05 00"), true)});
  return fields.certificate();
}();
const Octets kTbsCertificate = CertificateFields().tbsCertificate();
// Longer than 2^16 octets: its length takes all three octets of its prefix.
const Octets kLargeCertificate = der(0x30, cat({kCertificate, Octets(70000, 0x5A)}));

struct EntryRow {
  std::string label;
  Octets leafInput;
  Octets extraData;
  Octets certificate;   // when failure is empty
  bool precertificate;  // when failure is empty
  std::string failure;  // the whole text
};

void PrintTo(const EntryRow& row, std::ostream* out) {
  *out << row.label;
}

class GetEntriesTest : public ::testing::TestWithParam<EntryRow> {};

bool within(Bytes part, const Octets& whole) {
  return !part.empty() && part.data() >= whole.data() &&
         part.data() + part.size() <= whole.data() + whole.size();
}

TEST_P(GetEntriesTest, ListsTheEntrysCertificateOrSaysWhatIsWrong) {
  const EntryRow& row = GetParam();
  SCOPED_TRACE("leaf_input " + toHex(view(row.leafInput)).substr(0, 200) + ", extra_data " +
               toHex(view(row.extraData)).substr(0, 200));
  const auto listed = listedCertificate(view(row.leafInput), view(row.extraData));
  if (!row.failure.empty()) {
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.failure().text, row.failure);
    return;
  }
  ASSERT_TRUE(listed.ok()) << listed.failure().text;
  const Bytes certificate = listed.value().certificate;
  EXPECT_EQ(Octets(certificate.begin(), certificate.end()), row.certificate);
  EXPECT_EQ(listed.value().precertificate, row.precertificate);
  // A view into what was given, never a copy.
  EXPECT_TRUE(within(certificate, row.precertificate ? row.extraData : row.leafInput));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, GetEntriesTest,
    ::testing::Values(
        // x509_entry: the certificate from the leaf; extra_data its chain, which is not listed.
        EntryRow{"x509 without a chain", x509Leaf(kCertificate), certificateChain({}), kCertificate,
                 false, ""},
        EntryRow{"x509 with a chain", x509Leaf(kCertificate), certificateChain({kIssuer, kRoot}),
                 kCertificate, false, ""},
        EntryRow{"x509 with extensions",
                 cat({{0, 0},
                      kTimestamp,
                      tlsUint(2, 0),
                      tlsOpaque(3, kCertificate),
                      tlsOpaque(2, hex("00 00 05 00 00 00 00 2A"))}),
                 certificateChain({}), kCertificate, false, ""},
        EntryRow{"x509 certificate of more than 2^16 octets", x509Leaf(kLargeCertificate),
                 certificateChain({}), kLargeCertificate, false, ""},
        // precert_entry: the pre_certificate from extra_data, not the leaf's tbs_certificate.
        EntryRow{"precert without a chain", precertLeaf(kTbsCertificate),
                 cat({tlsOpaque(3, kPreCertificate), certificateChain({})}), kPreCertificate, true,
                 ""},
        EntryRow{"precert with a chain", precertLeaf(kTbsCertificate),
                 cat({tlsOpaque(3, kPreCertificate), certificateChain({kIssuer, kRoot})}),
                 kPreCertificate, true, ""},
        // The MerkleTreeLeaf.
        EntryRow{"a leaf of version 1",
                 x509Leaf(kCertificate, 1),
                 certificateChain({}),
                 {},
                 false,
                 "leaf_input: MerkleTreeLeaf version 1, not 0"},
        EntryRow{"a wrong leaf_type",
                 x509Leaf(kCertificate, 0, 1),
                 certificateChain({}),
                 {},
                 false,
                 "leaf_input: leaf_type 1, not timestamped_entry (0)"},
        EntryRow{
            "entry type 2",
            cat({{0, 0}, kTimestamp, tlsUint(2, 2), tlsOpaque(3, kCertificate), kNoExtensions}),
            certificateChain({}),
            {},
            false,
            "leaf_input: entry type 2 is neither x509_entry nor precert_entry"},
        EntryRow{
            "entry type 256, both octets read",
            cat({{0, 0}, kTimestamp, tlsUint(2, 256), tlsOpaque(3, kCertificate), kNoExtensions}),
            certificateChain({}),
            {},
            false,
            "leaf_input: entry type 256 is neither x509_entry nor precert_entry"},
        EntryRow{"an empty leaf_input",
                 {},
                 certificateChain({}),
                 {},
                 false,
                 "leaf_input: MerkleTreeLeaf cut short"},
        EntryRow{"a leaf_input of one octet",
                 {0},
                 certificateChain({}),
                 {},
                 false,
                 "leaf_input: MerkleTreeLeaf cut short"},
        EntryRow{"a timestamp cut short",
                 cat({{0, 0}, tlsUint(7, 0)}),
                 certificateChain({}),
                 {},
                 false,
                 "leaf_input: TimestampedEntry cut short"},
        EntryRow{"a certificate one octet short",
                 [] {
                   Octets leaf = x509Leaf(kCertificate);
                   return Octets(leaf.begin(), leaf.end() - 3);
                 }(),
                 certificateChain({}),
                 {},
                 false,
                 "leaf_input: TimestampedEntry cut short"},
        EntryRow{"no extensions field",
                 cat({{0, 0}, kTimestamp, tlsUint(2, 0), tlsOpaque(3, kCertificate)}),
                 certificateChain({}),
                 {},
                 false,
                 "leaf_input: TimestampedEntry cut short"},
        EntryRow{"an issuer_key_hash cut short",
                 cat({{0, 0}, kTimestamp, tlsUint(2, 1), Octets(31, 0x1F)}),
                 cat({tlsOpaque(3, kPreCertificate), certificateChain({})}),
                 {},
                 false,
                 "leaf_input: TimestampedEntry cut short"},
        EntryRow{"an octet after the leaf",
                 cat({x509Leaf(kCertificate), {0}}),
                 certificateChain({}),
                 {},
                 false,
                 "leaf_input: octets after the MerkleTreeLeaf"},
        EntryRow{"an empty certificate",
                 x509Leaf({}),
                 certificateChain({}),
                 {},
                 false,
                 "leaf_input: empty certificate"},
        EntryRow{"an empty tbs_certificate",
                 precertLeaf({}),
                 cat({tlsOpaque(3, kPreCertificate), certificateChain({})}),
                 {},
                 false,
                 "leaf_input: empty tbs_certificate"},
        // What is listed goes into cert.der, read as DER elements back to back.
        EntryRow{"a certificate that is not DER",
                 x509Leaf(hex("30 03 01 01")),
                 certificateChain({}),
                 {},
                 false,
                 "leaf_input: certificate that is not exactly one DER SEQUENCE"},
        EntryRow{"two certificates in one",
                 x509Leaf(cat({kCertificate, kIssuer})),
                 certificateChain({}),
                 {},
                 false,
                 "leaf_input: certificate that is not exactly one DER SEQUENCE"},
        EntryRow{"a certificate that is an INTEGER",
                 x509Leaf(hex("02 01 00")),
                 certificateChain({}),
                 {},
                 false,
                 "leaf_input: certificate that is not exactly one DER SEQUENCE"},
        // extra_data of an x509_entry.
        EntryRow{"extra_data empty",
                 x509Leaf(kCertificate),
                 {},
                 {},
                 false,
                 "extra_data: certificate_chain cut short"},
        EntryRow{"extra_data cut short",
                 x509Leaf(kCertificate),
                 [] {
                   Octets chain = certificateChain({kIssuer});
                   chain.pop_back();
                   return chain;
                 }(),
                 {},
                 false,
                 "extra_data: certificate_chain cut short"},
        EntryRow{"a chain whose certificate runs past it",
                 x509Leaf(kCertificate),
                 tlsOpaque(3, cat({tlsOpaque(3, kIssuer), hex("00 00 05 30 03")})),
                 {},
                 false,
                 "extra_data: certificate_chain that is not a list of certificates"},
        EntryRow{"a chain ending in a length cut short",
                 x509Leaf(kCertificate),
                 tlsOpaque(3, cat({tlsOpaque(3, kIssuer), hex("00 00")})),
                 {},
                 false,
                 "extra_data: certificate_chain that is not a list of certificates"},
        EntryRow{"a chain with an empty certificate",
                 x509Leaf(kCertificate),
                 tlsOpaque(3, hex("00 00 00")),
                 {},
                 false,
                 "extra_data: certificate_chain that is not a list of certificates"},
        EntryRow{"an octet after the chain",
                 x509Leaf(kCertificate),
                 cat({certificateChain({}), {0}}),
                 {},
                 false,
                 "extra_data: octets after the certificate_chain"},
        // extra_data of a precert_entry.
        EntryRow{"precert extra_data empty",
                 precertLeaf(kTbsCertificate),
                 {},
                 {},
                 false,
                 "extra_data: pre_certificate cut short"},
        EntryRow{"a pre_certificate one octet short",
                 precertLeaf(kTbsCertificate),
                 [] {
                   Octets field = tlsOpaque(3, kPreCertificate);
                   field.pop_back();
                   return field;
                 }(),
                 {},
                 false,
                 "extra_data: pre_certificate cut short"},
        EntryRow{"no precertificate_chain",
                 precertLeaf(kTbsCertificate),
                 tlsOpaque(3, kPreCertificate),
                 {},
                 false,
                 "extra_data: precertificate_chain cut short"},
        EntryRow{"a precertificate_chain that does not parse",
                 precertLeaf(kTbsCertificate),
                 cat({tlsOpaque(3, kPreCertificate), tlsOpaque(3, hex("00 00 09 30 00"))}),
                 {},
                 false,
                 "extra_data: precertificate_chain that is not a list of certificates"},
        EntryRow{"an octet after the precertificate_chain",
                 precertLeaf(kTbsCertificate),
                 cat({tlsOpaque(3, kPreCertificate), certificateChain({kIssuer}), {0}}),
                 {},
                 false,
                 "extra_data: octets after the precertificate_chain"},
        EntryRow{"a pre_certificate that is not DER",
                 precertLeaf(kTbsCertificate),
                 cat({tlsOpaque(3, hex("31 00")), certificateChain({})}),
                 {},
                 false,
                 "extra_data: pre_certificate that is not exactly one DER SEQUENCE"},
        EntryRow{"an empty pre_certificate",
                 precertLeaf(kTbsCertificate),
                 cat({tlsOpaque(3, {}), certificateChain({})}),
                 {},
                 false,
                 "extra_data: pre_certificate that is not exactly one DER SEQUENCE"}));

}  // namespace
}  // namespace certlist::testing
