// Writes the seed corpora of the fuzz targets from the project's own DER vectors:
//   make_fuzz_seeds DIR [CERTIFICATES]  ->  DIR/certificates/*, DIR/attribute_values/*  and
//                                           DIR/data_tiles/*
// With CERTIFICATES, a directory of real-world certificates, the values of their X.520
// attributes become attribute value seeds as well.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/der_builder.h"

namespace {

using namespace certlist::testing;

// Creates the directory on each call, so callers need no set-up. A file of the same stem is
// overwritten, while other files from earlier runs stay.
void writeSeed(const std::filesystem::path& directory, const std::string& stem,
               const Octets& octets) {
  std::filesystem::create_directories(directory);
  std::ofstream out(directory / (stem + ".der"), std::ios::binary);
  out.write(reinterpret_cast<const char*>(octets.data()),
            static_cast<std::streamsize>(octets.size()));
}

// Each variant starts from fresh default fields and changes only what it is meant to exercise. The
// order matters: a seed's position becomes its number in the file name and its leaf index in the
// data tile.
std::vector<Octets> certificateSeeds() {
  std::vector<Octets> seeds;
  const auto add = [&seeds](const CertificateFields& fields) {
    seeds.push_back(fields.certificate());
  };
  add(CertificateFields{});

  // A certificate without the version field, and a subject of awkward parts: an empty set, a set
  // with two attributes, a BMPString with a surrogate pair, a T61String with an octet above 0x7F,
  // and an unregistered-looking type whose value holds characters that name text may have to
  // escape.
  CertificateFields v1;
  v1.version.reset();
  v1.subject = sequence({set({attribute("2.5.4.6", "DE")}), set({}),
                         set({attribute("2.5.4.11", "a"), attribute("2.5.4.11", "b")}),
                         set({attributeElement("2.5.4.12", der(0x1E, hex("00 41 D8 3D DE 00")))}),
                         set({attributeElement("2.5.4.3", der(0x14, hex("63 61 66 E9")))}),
                         set({attributeElement("1.2.3.4", der(0x0C, text("R&D, \"x\" #1")))})});
  add(v1);

  // Mixes both time types in one validity: a GeneralizedTime, then a UTCTime without seconds and
  // with a numeric offset. The key is an uncompressed point, 04 and then two 32-octet coordinates
  // of filler.
  CertificateFields ec;
  ec.validity = sequence({der(0x18, text("20250101000000Z")), utcTime("4912312359+0100")});
  ec.subjectPublicKeyInfo =
      sequence({sequence({oid("1.2.840.10045.2.1"), oid("1.2.840.10045.3.1.7")}),
                bitString(cat({hex("04"), Octets(64, 0x01)}))});
  add(ec);

  // The modulus starts with 00 because C1 has its top bit set and would otherwise make the INTEGER
  // negative. Without that octet it is 1 + 127 = 128 octets, or 1024 bits.
  CertificateFields rsa;
  rsa.subjectPublicKeyInfo = sequence(
      {sequence({oid("1.2.840.113549.1.1.1"), null()}),
       bitString(sequence({der(0x02, cat({hex("00 C1"), Octets(127, 0x35)})), integer(65537)}))});
  add(rsa);

  const Octets generalNames =
      sequence({der(0x82, text("example.com")), der(0x87, hex("7F 00 00 01")),
                der(0xA4, name({{"2.5.4.3", "dir"}})), der(0x86, text("http://x/"))});
  // One extension of each listed kind, with small but structured values. In the key usage, A0 with
  // 5 unused bits leaves the three bits 101. The last identifier has an arc that needs 128 bits,
  // too wide for a 64-bit integer.
  CertificateFields extensions;
  extensions.afterPublicKey = extensionsField({
      extension("2.5.29.14", octetString(hex("01 02 03"))),
      extension("2.5.29.15", bitString(hex("A0"), 5), true),
      extension("2.5.29.17", generalNames),
      extension("2.5.29.19", sequence({der(0x01, {0xFF}), integer(3)}), true),
      extension("2.5.29.30", sequence({der(0xA0, sequence({der(0x82, text("example.com"))})),
                                       der(0xA1, sequence({der(0x87, Octets(8, 0))}))})),
      extension("2.5.29.31", sequence({sequence({der(0xA0, der(0xA0, der(0x86, text("u"))))})})),
      extension("2.5.29.32", sequence({sequence({oid("2.5.29.32.0"),
                                                 sequence({sequence({oid("1.3.6.1.5.5.7.2.1"),
                                                                     der(0x16, text("u"))})})})})),
      extension("2.5.29.35", sequence({der(0x80, hex("01 02")), der(0x82, hex("05"))})),
      extension("2.5.29.37", sequence({oid("1.3.6.1.5.5.7.3.1"), oid("1.3.6.1.5.5.7.3.2")})),
      extension("1.3.6.1.5.5.7.1.1",
                sequence({sequence({oid("1.3.6.1.5.5.7.48.1"), der(0x86, text("http://o/"))})})),
      extension("2.25.329800735698586629295641978511506172918", hex("05 00")),
  });
  add(extensions);
  return seeds;
}

// TLS wire forms (RFC 8446 3) for the data tile seeds: a big-endian integer of size octets,
// and an opaque field behind a length of prefixSize octets.
Octets tlsUint(std::uint64_t value, std::size_t size) {
  // The most significant octet goes first: 258 in 3 octets takes shifts of 16, 8 and 0 and gives
  // 00 01 02. Size may be at most 8, as a wider shift is undefined, and high octets that do not
  // fit are dropped silently.
  Octets out;
  for (std::size_t index = size; index > 0; --index) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * (index - 1))));
  }
  return out;
}
// The content must fit its prefix, at most 65535 octets for a prefix of 2. A longer one would get
// a truncated length and misalign whatever follows.
Octets tlsOpaque(const Octets& content, std::size_t prefixSize) {
  return cat({tlsUint(content.size(), prefixSize), content});
}

// Data tiles (static-ct-api TileLeaf entries, back to back): an x509 entry for each
// certificate seed, a precertificate entry whose pre_certificate binds to its TBSCertificate,
// and the two together.
std::vector<Octets> dataTileSeeds(const std::vector<Octets>& certificates) {
  const Octets timestamp = tlsUint(1735689600000, 8);
  // An empty chain is still written, as the length 00 00.
  const Octets noChain = tlsOpaque({}, 2);
  // The extensions field with a leaf_index alone.
  const auto leafIndex = [](std::uint64_t index) {
    // Type 0, a two-octet length and a five-octet index make 8 octets, wrapped in their own
    // length. Index 3 gives 00 08 00 00 05 00 00 00 00 03.
    return tlsOpaque(cat({tlsUint(0, 1), tlsOpaque(tlsUint(index, 5), 2)}), 2);
  };
  Octets x509Tile;
  for (std::size_t i = 0; i < certificates.size(); ++i) {
    // Entry type 0 marks an x509 entry, and its certificate has a three-octet length. The index is
    // the entry's position in this tile.
    const Octets entry =
        cat({timestamp, tlsUint(0, 2), tlsOpaque(certificates[i], 3), leafIndex(i), noChain});
    x509Tile.insert(x509Tile.end(), entry.begin(), entry.end());
  }
  // Both certificates below share this extension and the default fields, so they differ only in
  // the poison extension. RFC 6962 logs the TBSCertificate with the poison removed, which is what
  // logged stands for; changing one without the other breaks the binding.
  const Octets keyIdentifier = extension("2.5.29.14", octetString(hex("01 02 03")));
  CertificateFields precertificate;
  precertificate.afterPublicKey =
      extensionsField({keyIdentifier, extension("1.3.6.1.4.1.11129.2.4.3", null(), true)});
  CertificateFields logged;
  logged.afterPublicKey = extensionsField({keyIdentifier});
  // Entry type 1 puts a 32-octet issuer key hash before the TBSCertificate. The precertificate
  // follows the extensions, and the chain is a single 32-octet fingerprint.
  const Octets precertEntry = cat(
      {timestamp, tlsUint(1, 2), Octets(32, 0xEE), tlsOpaque(logged.tbsCertificate(), 3),
       leafIndex(0), tlsOpaque(precertificate.certificate(), 3), tlsOpaque(Octets(32, 0xCC), 2)});
  return {x509Tile, precertEntry, cat({precertEntry, x509Tile})};
}

// The second octet is the selector, not a DER length: in the second value 0C is followed by eleven
// octets, not twelve. The contents include NUL, a byte order mark, punctuation and an unpaired
// surrogate.
std::vector<Octets> attributeValueSeeds() {
  return {
      hex("0C 00 61 C3 A9 00 EF BB BF"),
      hex("13 0C 20 23 2C 2B 3C 3E 3B 5C 22 2A 26"),
      hex("14 04 63 61 66 E9"),
      hex("16 00 40 00 7F"),
      hex("1E 3F 00 41 D8 3D DE 00 DC 00 00 00"),
      hex("13 80 23 20"),
  };
}

// Each short-form value after an attribute type 2.5.4.x (06 03 55 04 xx), as the attribute
// value target takes it: identifier, a selector octet, content. A scan for that pattern, not a
// parse: the seeds need only be plausible.
std::set<Octets> attributeValuesIn(const Octets& certificate) {
  std::set<Octets> values;
  // Seven octets cover the type, the identifier and the length. Adding to at, rather than
  // subtracting from the size, keeps inputs shorter than that from wrapping around.
  for (std::size_t at = 0; at + 7 <= certificate.size(); ++at) {
    const bool atType = certificate[at] == 0x06 && certificate[at + 1] == 0x03 &&
                        certificate[at + 2] == 0x55 && certificate[at + 3] == 0x04;
    if (!atType) continue;
    const std::uint8_t identifier = certificate[at + 5];
    const std::size_t length = certificate[at + 6];
    const std::size_t content = at + 7;
    // Long-form lengths are passed over. The subtraction cannot wrap, as the loop condition keeps
    // content within the size.
    if (length >= 0x80 || length > certificate.size() - content) continue;
    // The type's last octet serves as the selector and the length is left out: 06 03 55 04 03 0C
    // 02 68 69 becomes 0C 03 68 69.
    Octets value{identifier, certificate[at + 4]};
    value.insert(value.end(), certificate.begin() + static_cast<std::ptrdiff_t>(content),
                 certificate.begin() + static_cast<std::ptrdiff_t>(content + length));
    values.insert(std::move(value));
  }
  return values;
}

// Looks at regular files directly in the directory, not in subdirectories. Values repeated across
// files collapse into one, and the set's sorted order makes the numbering independent of the order
// in which the files are visited.
std::set<Octets> attributeValuesUnder(const std::filesystem::path& directory) {
  std::set<Octets> values;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const Octets certificate{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    values.merge(attributeValuesIn(certificate));
  }
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) return 2;
  const std::filesystem::path root = argv[1];
  const std::vector<Octets> certificates = certificateSeeds();
  // All certificates back to back in one seed, so that reading past the first element is exercised
  // too.
  Octets all;
  for (std::size_t i = 0; i < certificates.size(); ++i) {
    writeSeed(root / "certificates", "built-" + std::to_string(i), certificates[i]);
    all.insert(all.end(), certificates[i].begin(), certificates[i].end());
  }
  writeSeed(root / "certificates", "built-all", all);
  const std::vector<Octets> tiles = dataTileSeeds(certificates);
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    writeSeed(root / "data_tiles", "tile-" + std::to_string(i), tiles[i]);
  }
  const std::vector<Octets> values = attributeValueSeeds();
  for (std::size_t i = 0; i < values.size(); ++i) {
    writeSeed(root / "attribute_values", "value-" + std::to_string(i), values[i]);
  }
  if (argc == 3) {
    std::size_t i = 0;
    // The "real-" stem keeps these apart from the built values in the same directory.
    for (const Octets& value : attributeValuesUnder(argv[2])) {
      writeSeed(root / "attribute_values", "real-" + std::to_string(i++), value);
    }
  }
  return 0;
}
