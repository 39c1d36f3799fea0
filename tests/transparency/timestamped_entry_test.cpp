/*
 * Checks the reading of one TimestampedEntry of RFC 6962 from a stream of octets: its fields,
 * where the reader stops, and the fault named when it cannot be read. Builders put together whole
 * entries field by field, and the row helpers pair each with what is expected of it. The
 * parameterised test reads every row with two foreign octets behind it, so reading too far shows.
 * A last test cuts two whole entries at every length and expects the same fault each time.
 */
#include "transparency/timestamped_entry.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/der_builder.h"
#include "support/get_entries_builder.h"

namespace certlist::testing {
namespace {

using Kind = TimestampedEntryFault::Kind;

// The number needs six of its eight octets, so a reader that took only the low four would give
// another time.
constexpr std::uint64_t kTimestamp = 1735689600000;
const Octets kCertificate = hex("30 03 02 01 05");
const Octets kTbs = hex("30 03 02 01 07");
// Of fixed length, so it stands in the entry without a length prefix, unlike the certificate and
// the extensions.
const Octets kIssuerKeyHash(32, 0xEE);
// The octets after the entry, which the reader leaves where they are.
const Octets kAfter = hex("AA BB");

// Entry type 0: 8 octets of time, 2 of type, the certificate behind a 3-octet length and the
// extensions behind a 2-octet one. With the 5 octets of kCertificate and 8 of kLeafIndex that is
// 28 octets.
Octets x509Entry(const Octets& certificate, const Octets& extensions) {
  return cat(
      {tlsUint(8, kTimestamp), tlsUint(2, 0), tlsOpaque(3, certificate), tlsOpaque(2, extensions)});
}
// Entry type 1 puts the issuer key hash between the type and the TBSCertificate, so the same sizes
// make 60 octets.
Octets precertEntry(const Octets& tbsCertificate, const Octets& extensions) {
  return cat({tlsUint(8, kTimestamp), tlsUint(2, 1), kIssuerKeyHash, tlsOpaque(3, tbsCertificate),
              tlsOpaque(2, extensions)});
}

// Each row: an entry with kAfter behind it, and what the reader gives: the entry's fields, or
// the fault.
struct EntryRow {
  std::string label;
  Octets entry;  // kAfter is added behind it
  // Chooses which half of the row is compared; the other half is filler that the test does not
  // look at.
  bool read;
  // When read:
  bool precertificate;
  Octets certificate;
  Octets tbsCertificate;
  Octets extensions;
  // When not:
  Kind fault;
  // Compared for every fault, not only for an unknown type. Rows with another fault leave it 0,
  // even the empty tbs_certificate, whose entry is of type 1.
  std::uint64_t entryType;
};

void PrintTo(const EntryRow& row, std::ostream* out) {
  *out << row.label;
}

// The row is filled by position, here and in the two helpers below, so a change to the order of
// EntryRow's members must be made in all three. Two of the neighbouring members are bools, and
// swapping those would still compile.
EntryRow x509Row(std::string label, const Octets& certificate, const Octets& extensions) {
  return {std::move(label),
          x509Entry(certificate, extensions),
          true,
          false,
          certificate,
          {},
          extensions,
          Kind::kCutShort,
          0};
}
EntryRow precertRow(std::string label, const Octets& tbsCertificate, const Octets& extensions) {
  return {std::move(label),
          precertEntry(tbsCertificate, extensions),
          true,
          true,
          {},
          tbsCertificate,
          extensions,
          Kind::kCutShort,
          0};
}
EntryRow faultRow(std::string label, const Octets& entry, Kind fault, std::uint64_t entryType = 0) {
  return {std::move(label), entry, false, false, {}, {}, {}, fault, entryType};
}

class TimestampedEntryTest : public ::testing::TestWithParam<EntryRow> {};

// Whether part is empty or lies in whole.
bool within(Bytes part, const Octets& whole) {
  // An empty part may have a null pointer or point anywhere, so its address is not compared.
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

TEST_P(TimestampedEntryTest, ReadsTheFieldsOrNamesTheFault) {
  const EntryRow& row = GetParam();
  // Must outlive the reader and the entry read, which hold views into it.
  const Octets input = cat({row.entry, kAfter});
  // Two hex digits an octet: the trace shows the first 100 octets, since some entries run past
  // 65,535.
  SCOPED_TRACE("entry " + toHex(view(input)).substr(0, 200));
  TlsReader reader(view(input));
  const auto entry = readTimestampedEntry(reader);
  if (!row.read) {
    ASSERT_FALSE(entry.ok());
    EXPECT_EQ(entry.failure().kind, row.fault);
    EXPECT_EQ(entry.failure().entryType, row.entryType);
    // Where the reader stands after a fault is not checked.
    return;
  }
  // The message is evaluated only if the assertion fails, so failure() is not called on a result
  // that holds an entry.
  ASSERT_TRUE(entry.ok()) << static_cast<int>(entry.failure().kind);
  const TimestampedEntry& read = entry.value();
  EXPECT_EQ(read.timestamp, kTimestamp);
  EXPECT_EQ(read.precertificate, row.precertificate);
  EXPECT_EQ(toHex(read.certificate), toHex(view(row.certificate)));
  EXPECT_EQ(toHex(read.tbsCertificate), toHex(view(row.tbsCertificate)));
  // A certificate's entry has no such field, so the hash must come back empty and not as leftover
  // octets.
  EXPECT_EQ(toHex(read.issuerKeyHash), row.precertificate ? toHex(view(kIssuerKeyHash)) : "");
  EXPECT_EQ(toHex(read.extensions), toHex(view(row.extensions)));
  // The whole entry as it stands, a view into the input, and the reader just past it.
  EXPECT_EQ(read.octets.data(), input.data());
  EXPECT_EQ(toHex(read.octets), toHex(view(row.entry)));
  // Equal hex would also hold for a copy; this shows that the fields point into the input itself.
  EXPECT_TRUE(within(read.certificate, input) && within(read.tbsCertificate, input) &&
              within(read.extensions, input));
  // Exactly the octets of kAfter are left: one more would mean that the entry was read short, one
  // fewer that it was overrun.
  EXPECT_EQ(toHex(reader.rest()), "aabb");
}

const Octets kLeafIndex = hex("00 00 05 00 00 00 00 2A");
// More than 2^16 octets: the length takes all three octets of its prefix.
const Octets kLargeCertificate = der(0x30, Octets(70000, 0x5A));

// Type 256 has a low octet of 0, so a reader looking at that octet alone would take it for a
// certificate. The entry of type 65535 ends at its type, which shows that the type is refused
// before any length is read. Where 3 octets of extensions are claimed, the 2 there are kAfter's,
// so the row is one octet short.
INSTANTIATE_TEST_SUITE_P(
    Reads, TimestampedEntryTest,
    ::testing::Values(
        // Both entry types, the extensions of each length handed on unread.
        x509Row("x509, no extensions", kCertificate, {}),
        x509Row("x509, one octet of extensions", kCertificate, hex("07")),
        x509Row("x509, a leaf_index", kCertificate, kLeafIndex),
        x509Row("x509, extensions of 255 octets", kCertificate, Octets(255, 0x01)),
        x509Row("x509, extensions of 256 octets", kCertificate, Octets(256, 0x01)),
        x509Row("x509, extensions of 65535 octets", kCertificate, Octets(65535, 0x01)),
        x509Row("x509, extensions that are no CtExtension list", kCertificate, hex("05 00 09")),
        precertRow("precert, no extensions", kTbs, {}),
        precertRow("precert, a leaf_index", kTbs, kLeafIndex),
        precertRow("precert, extensions of 65535 octets", kTbs, Octets(65535, 0x01)),
        // ASN.1Cert and TBSCertificate of one octet, and past 2^16.
        x509Row("x509, a certificate of one octet", hex("30"), {}),
        x509Row("x509, a certificate of more than 2^16 octets", kLargeCertificate, {}),
        precertRow("precert, a tbs_certificate of one octet", hex("30"), {}),
        precertRow("precert, a tbs_certificate of more than 2^16 octets", kLargeCertificate, {}),
        // entry_type: both octets read.
        faultRow("entry type 2",
                 cat({tlsUint(8, kTimestamp), tlsUint(2, 2), tlsOpaque(3, kCertificate),
                      tlsOpaque(2, {})}),
                 Kind::kUnknownEntryType, 2),
        faultRow("entry type 256",
                 cat({tlsUint(8, kTimestamp), tlsUint(2, 256), tlsOpaque(3, kCertificate),
                      tlsOpaque(2, {})}),
                 Kind::kUnknownEntryType, 256),
        faultRow("entry type 65535", cat({tlsUint(8, kTimestamp), tlsUint(2, 65535)}),
                 Kind::kUnknownEntryType, 65535),
        // <1..2^24-1>: empty is refused.
        faultRow("an empty certificate", x509Entry({}, {}), Kind::kEmptyCertificate),
        faultRow("an empty tbs_certificate", precertEntry({}, {}), Kind::kEmptyTbsCertificate),
        // Lengths that claim more than there is (kAfter's two octets included).
        faultRow("a certificate of 2^24-1 octets claimed",
                 cat({tlsUint(8, kTimestamp), tlsUint(2, 0), hex("FF FF FF"), kCertificate}),
                 Kind::kCutShort),
        faultRow("a tbs_certificate of 2^24-1 octets claimed",
                 cat({tlsUint(8, kTimestamp), tlsUint(2, 1), kIssuerKeyHash, hex("FF FF FF"),
                      kTbs}),
                 Kind::kCutShort),
        faultRow("extensions of 65535 octets claimed",
                 cat({tlsUint(8, kTimestamp), tlsUint(2, 0), tlsOpaque(3, kCertificate),
                      hex("FF FF")}),
                 Kind::kCutShort),
        faultRow("extensions of 3 octets claimed, 2 there",
                 cat({tlsUint(8, kTimestamp), tlsUint(2, 0), tlsOpaque(3, kCertificate),
                      hex("00 03")}),
                 Kind::kCutShort)));

// Every cut of a whole entry: each field cut short, each length prefix cut in two.
TEST(TimestampedEntry, EveryTruncationIsCutShort) {
  // Both have a known type and a certificate that is not empty, so no other fault can come before
  // the cut is met.
  const std::vector<Octets> entries = {x509Entry(kCertificate, kLeafIndex),
                                       precertEntry(kTbs, kLeafIndex)};
  for (const Octets& whole : entries) {
    // From no octets up to one less than the whole. At 18 octets the first entry has its full
    // certificate but no length for the extensions, which must count as cut short and not as
    // having none.
    for (std::size_t size = 0; size < whole.size(); ++size) {
      const Octets cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
      TlsReader reader(view(cut));
      const auto entry = readTimestampedEntry(reader);
      ASSERT_FALSE(entry.ok()) << toHex(view(cut));
      EXPECT_EQ(entry.failure().kind, Kind::kCutShort) << toHex(view(cut));
    }
    TlsReader reader(view(whole));
    const auto entry = readTimestampedEntry(reader);
    ASSERT_TRUE(entry.ok()) << toHex(view(whole));
    // Nothing was put behind the entry here, so the reader must have used up the input. It also
    // shows that the cuts failed for their length and not for their content.
    EXPECT_TRUE(reader.atEnd());
  }
}

}  // namespace
}  // namespace certlist::testing
