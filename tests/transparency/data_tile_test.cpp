/*
 * Builds data tiles octet by octet and checks what DataTileReader reads from them, what it refuses
 * and with which words. Small helpers nest the way the wire format does: a number, a
 * length-prefixed field, an extension, the extension list, then a whole TimestampedEntry. Tests
 * join these with a chain, and for a precertificate also its pre_certificate, to make one
 * TileLeaf. The reader is then driven by next(), which moves on only when it succeeds, and
 * atEnd(). Leaf hashing and the recognition of answers that are not tiles are tested on the same
 * entries.
 */
#include "transparency/data_tile.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::cat;
using testing::hex;
using testing::Octets;
using testing::toHex;
using testing::view;

// TLS wire forms (RFC 8446 3) for building entries.
Octets uint(std::uint64_t value, std::size_t size) {
  // Big-endian in exactly size octets, so uint(32, 2) is 00 20. Higher bits of value are dropped
  // without notice, and size must be at most 8, or the shift below would reach the width of value.
  Octets out;
  for (std::size_t index = size; index > 0; --index) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * (index - 1))));
  }
  return out;
}
// The content must be short enough for its length to fit in prefixSize octets, because uint would
// cut the length down. Empty content still gets its prefix: opaque({}, 2) is 00 00, an empty
// certificate_chain.
Octets opaque(const Octets& content, std::size_t prefixSize) {
  return cat({uint(content.size(), prefixSize), content});
}

// As eight octets this is 00 00 01 94 1f 29 7c 00, so entries built here begin with a zero octet,
// which is neither "<" nor the start of gzip's magic.
constexpr std::uint64_t kTimestamp = 1735689600000;

// CtExtension { type; data<0..2^16-1> } and the list of them.
Octets ctExtension(std::uint8_t type, const Octets& data) {
  return cat({uint(type, 1), opaque(data, 2)});
}
// The index takes five octets, so index 42 gives 00, then the length 00 05, then 00 00 00 00 2a:
// eight octets in all.
Octets leafIndex(std::uint64_t index) {
  return ctExtension(0, uint(index, 5));
}
// This length counts the whole list, while each extension inside has its own; the two can
// disagree, and rows below make them do so.
Octets extensions(const Octets& list) {
  return opaque(list, 2);
}

// extensionsField must already carry its length prefix. It is put in as it stands, which lets rows
// pass a shortened field or none.
Octets x509Entry(const Octets& certificate, const Octets& extensionsField) {
  return cat({uint(kTimestamp, 8), uint(0, 2), opaque(certificate, 3), extensionsField});
}
// The 32 octets of 0xEE take the place of issuer_key_hash. The pre_certificate is not part of this
// entry: it follows in the tile, before the chain.
Octets precertEntry(const Octets& tbsCertificate, const Octets& extensionsField) {
  return cat({uint(kTimestamp, 8), uint(1, 2), Octets(32, 0xEE), opaque(tbsCertificate, 3),
              extensionsField});
}

// A certificate and a TBSCertificate stand-in: what the tile holds is not read as DER here.
const Octets kCertificate = hex("30 03 02 01 05");
const Octets kTbs = hex("30 03 02 01 07");
// Differs from both values above, so a reader that returned the wrong field would be noticed.
const Octets kPreCertificate = hex("30 04 30 02 02 00");

TEST(DataTile, ReadsEntriesBackToBack) {
  const Octets first = x509Entry(kCertificate, extensions(leafIndex(42)));
  const Octets second = precertEntry(kTbs, extensions(leafIndex(43)));
  const Octets third = x509Entry(kPreCertificate, extensions(leafIndex(44)));
  const Octets chain = opaque(Octets(64, 0xCC), 2);
  // An x509 entry is followed directly by its chain, a precert entry by its pre_certificate and
  // then its chain. The first chain is empty and the others hold two fingerprints, so the reader
  // must skip chains by their length to find the next entry.
  const Octets tile =
      cat({first, opaque({}, 2), second, opaque(kPreCertificate, 3), chain, third, chain});
  // The tile has to outlive the reader and its entries, which point into it.
  DataTileReader reader(view(tile));

  auto entry = reader.next();
  ASSERT_TRUE(entry.ok()) << entry.failure().text;
  EXPECT_FALSE(entry.value().precertificate);
  EXPECT_EQ(toHex(entry.value().timestampedEntry), toHex(view(first)));
  EXPECT_EQ(toHex(entry.value().certificate), toHex(view(kCertificate)));
  EXPECT_TRUE(entry.value().tbsCertificate.empty());
  EXPECT_EQ(entry.value().leafIndex, 42u);
  // Views into the tile, not copies.
  EXPECT_EQ(entry.value().timestampedEntry.data(), tile.data());

  entry = reader.next();
  ASSERT_TRUE(entry.ok()) << entry.failure().text;
  EXPECT_TRUE(entry.value().precertificate);
  EXPECT_EQ(toHex(entry.value().timestampedEntry), toHex(view(second)));
  // For a precertificate, certificate comes from the pre_certificate after the entry, and
  // tbsCertificate from inside it.
  EXPECT_EQ(toHex(entry.value().certificate), toHex(view(kPreCertificate)));
  EXPECT_EQ(toHex(entry.value().tbsCertificate), toHex(view(kTbs)));
  EXPECT_EQ(entry.value().leafIndex, 43u);

  entry = reader.next();
  ASSERT_TRUE(entry.ok()) << entry.failure().text;
  EXPECT_EQ(entry.value().leafIndex, 44u);
  EXPECT_TRUE(reader.atEnd());
}

TEST(DataTile, LeafHashIsOfTheMerkleTreeLeaf) {
  // SHA-256(00 || 00 00 || TimestampedEntry), worked out apart from the code.
  const Octets entry = x509Entry(kCertificate, extensions(leafIndex(42)));
  // In order: eight octets of timestamp, type 00 00, length 00 00 05 and the certificate, then
  // list length 00 08 and the leaf_index extension ending in 2a.
  EXPECT_EQ(toHex(view(entry)), "000001941f297c00000000000530030201050008000005000000002a");
  EXPECT_EQ(toHex(leafHashOf(view(entry))),
            "aebba02aa1198aae6b5b868af1733de05c6beb90ca63aeeaf0a10d04930f67ab");
}

// Each row: one TileLeaf, and the failure expected (empty: read, with leaf index 7).
struct EntryRow {
  const char* what;
  Octets tileLeaf;
  std::string failure;
};

TEST(DataTile, ReadsOrRefusesOneEntry) {
  const Octets index7 = extensions(leafIndex(7));
  const Octets noChain = opaque({}, 2);
  const Octets x509 = x509Entry(kCertificate, index7);
  const Octets precert = precertEntry(kTbs, index7);
  // Rows start from a well-formed entry and change one thing. The short certificate keeps 8 + 2 +
  // 3 + 4 octets: its length says 5, but 4 follow. A length that runs past the tile is "cut
  // short"; one that runs past the extension list, where the list itself is whole, is "malformed
  // extensions".
  const std::vector<EntryRow> rows = {
      {"x509 entry", cat({x509, noChain}), ""},
      {"precert entry", cat({precert, opaque(kPreCertificate, 3), noChain}), ""},
      // Cut short in each field.
      {"empty", {}, "cut short"},
      {"timestamp cut short", uint(kTimestamp, 7), "cut short"},
      {"entry type cut short", cat({uint(kTimestamp, 8), uint(0, 1)}), "cut short"},
      {"certificate one octet short", Octets(x509.begin(), x509.begin() + 8 + 2 + 3 + 4),
       "cut short"},
      {"issuer_key_hash cut short", cat({uint(kTimestamp, 8), uint(1, 2), Octets(31, 0xEE)}),
       "cut short"},
      {"extensions missing", x509Entry(kCertificate, {}), "cut short"},
      {"extensions one octet short",
       cat({x509Entry(kCertificate, Octets(index7.begin(), index7.end() - 1))}), "cut short"},
      {"pre_certificate missing", precert, "cut short"},
      {"certificate_chain missing", x509, "cut short"},
      {"certificate_chain one octet short", cat({x509, uint(32, 2), Octets(31, 0xCC)}),
       "cut short"},
      // Entry types.
      {"entry type 2",
       cat({uint(kTimestamp, 8), uint(2, 2), opaque(kCertificate, 3), index7, noChain}),
       "entry type 2 is neither x509_entry nor precert_entry"},
      {"entry type 256",
       cat({uint(kTimestamp, 8), uint(256, 2), opaque(kCertificate, 3), index7, noChain}),
       "entry type 256 is neither x509_entry nor precert_entry"},
      // ASN.1Cert and TBSCertificate are <1..2^24-1>.
      {"empty certificate", cat({x509Entry({}, index7), noChain}), "empty certificate"},
      {"empty tbs_certificate",
       cat({precertEntry({}, index7), opaque(kPreCertificate, 3), noChain}),
       "empty tbs_certificate"},
      {"empty pre_certificate", cat({precert, opaque({}, 3), noChain}), "empty pre_certificate"},
      // The leaf_index extension, found by its type among others.
      {"another extension before it",
       cat({x509Entry(kCertificate, extensions(cat({ctExtension(9, hex("01 02")), leafIndex(7)}))),
            noChain}),
       ""},
      {"another extension after it",
       cat({x509Entry(kCertificate, extensions(cat({leafIndex(7), ctExtension(1, {})}))), noChain}),
       ""},
      {"no extensions", cat({x509Entry(kCertificate, extensions({})), noChain}),
       "no leaf_index extension"},
      {"only another extension",
       cat({x509Entry(kCertificate, extensions(ctExtension(1, uint(7, 5)))), noChain}),
       "no leaf_index extension"},
      {"two leaf_index extensions",
       cat({x509Entry(kCertificate, extensions(cat({leafIndex(7), leafIndex(7)}))), noChain}),
       "two leaf_index extensions"},
      {"leaf_index of 4 octets",
       cat({x509Entry(kCertificate, extensions(ctExtension(0, uint(7, 4)))), noChain}),
       "leaf_index extension of 4 octets, not 5"},
      {"leaf_index of 6 octets",
       cat({x509Entry(kCertificate, extensions(ctExtension(0, uint(7, 6)))), noChain}),
       "leaf_index extension of 6 octets, not 5"},
      {"extension type without data",
       cat({x509Entry(kCertificate, extensions(cat({leafIndex(7), hex("05")}))), noChain}),
       "malformed extensions"},
      {"extension data one octet short",
       cat({x509Entry(kCertificate, extensions(cat({leafIndex(7), hex("05 00 02 AA")}))), noChain}),
       "malformed extensions"},
      // Fingerprints of 32 octets.
      {"a chain of two", cat({x509, opaque(Octets(64, 0xCC), 2)}), ""},
      {"a chain of 31 octets", cat({x509, opaque(Octets(31, 0xCC), 2)}),
       "certificate_chain of 31 octets, not a multiple of 32"},
      {"a chain of 33 octets", cat({x509, opaque(Octets(33, 0xCC), 2)}),
       "certificate_chain of 33 octets, not a multiple of 32"},
  };
  for (const EntryRow& row : rows) {
    DataTileReader reader(view(row.tileLeaf));
    const auto entry = reader.next();
    // An entry that was read gives the empty text, so one comparison covers both kinds of row.
    const std::string failure = entry.ok() ? "" : entry.failure().text;
    EXPECT_EQ(failure, row.failure) << row.what << ": " << toHex(view(row.tileLeaf));
    if (entry.ok()) {
      EXPECT_EQ(entry.value().leafIndex, 7u) << row.what;
      // Holds only if the chain was consumed as well, not just the entry before it.
      EXPECT_TRUE(reader.atEnd()) << row.what;
    } else {
      // Nothing moves: the same failure again.
      const auto again = reader.next();
      // Asserted, because failure() is read next.
      ASSERT_FALSE(again.ok()) << row.what;
      EXPECT_EQ(again.failure().text, row.failure) << row.what;
    }
  }
}

TEST(DataTile, LeafIndexesUpToForty) {
  const Octets noChain = opaque({}, 2);
  // The smallest and largest values of five octets; the latter is 2^40 - 1, and losing its top
  // octet would show.
  for (const std::uint64_t index : {std::uint64_t{0}, std::uint64_t{0xFFFFFFFFFF}}) {
    const Octets tileLeaf = cat({x509Entry(kCertificate, extensions(leafIndex(index))), noChain});
    DataTileReader reader(view(tileLeaf));
    const auto entry = reader.next();
    ASSERT_TRUE(entry.ok()) << entry.failure().text;
    EXPECT_EQ(entry.value().leafIndex, index);
  }
}

TEST(DataTile, AnEntryCutShortAfterWholeOnes) {
  const Octets whole = cat({x509Entry(kCertificate, extensions(leafIndex(0))), opaque({}, 2)});
  // The second copy lacks the last octet of its chain's two-octet length, so the entry itself is
  // whole and the cut lies after it.
  const Octets tile = cat({whole, Octets(whole.begin(), whole.end() - 1)});
  DataTileReader reader(view(tile));
  ASSERT_TRUE(reader.next().ok());
  const auto cut = reader.next();
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.failure().text, "cut short");
  // A refused entry stays unread, so a loop that waits for atEnd() must also stop at a failure or
  // it would never finish.
  EXPECT_FALSE(reader.atEnd());
}

// What a data tile's place holds instead of one, when that is plain.
TEST(DataTile, SaysWhatAnAnswerPlainlyIs) {
  const Octets entry = x509Entry(kCertificate, extensions(leafIndex(0)));
  struct LookRow {
    std::string label;
    Octets octets;
    std::string contentType;
    std::string look;  // empty: may be a data tile
  };
  // The content type alone settles the HTML rows that hold a real entry, in any letter case and
  // with parameters. Otherwise the octets decide: gzip needs both 1f and 8b, and white space with
  // nothing after it says nothing.
  const std::vector<LookRow> rows = {
      // A data tile, whatever its server calls it; its first octet is a timestamp's top.
      {"an entry", entry, "", ""},
      {"an entry, served as octets", entry, "application/octet-stream", ""},
      {"nothing", {}, "", ""},
      {"one octet 0x1f", hex("1f"), "", ""},
      {"0x1f then not 0x8b", hex("1f 8c 08"), "", ""},
      // An HTML page: by its type, or a "<" first after white space.
      {"text/html", entry, "text/html", "an HTML page"},
      {"text/html with parameters", entry, "TEXT/HTML; charset=utf-8", "an HTML page"},
      {"a page without its type", Octets{'<', 'h', 't', 'm', 'l', '>'}, "", "an HTML page"},
      {"a page after white space", hex("20 09 0d 0a 3c 21"), "application/octet-stream",
       "an HTML page"},
      {"white space only", hex("20 0a"), "", ""},
      {"text/plain", Octets{'o', 'k'}, "text/plain", ""},
      // gzip's magic.
      {"gzip", hex("1f 8b 08 00"), "", "gzip-compressed"},
      {"gzip, two octets", hex("1f 8b"), "", "gzip-compressed"},
  };
  for (const LookRow& row : rows) {
    SCOPED_TRACE(row.label + ": " + toHex(row.octets));
    const std::optional<std::string_view> look =
        plainlyNotADataTile(view(row.octets), row.contentType);
    // No finding becomes the empty text, to match the rows where look is empty.
    EXPECT_EQ(std::string(look.value_or("")), row.look);
  }
}

}  // namespace
}  // namespace certlist
