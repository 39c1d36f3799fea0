#include "transparency/precert_binding.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::cat;
using testing::CertificateFields;
using testing::der;
using testing::extension;
using testing::extensionsField;
using testing::hex;
using testing::integer;
using testing::null;
using testing::Octets;
using testing::octetString;
using testing::sequence;
using testing::toHex;
using testing::view;

constexpr const char* kPoisonOid = "1.3.6.1.4.1.11129.2.4.3";

// The poison extension as RFC 6962 3.1 has it: critical, its value NULL.
Octets poison() {
  return extension(kPoisonOid, null(), true);
}

// Ordinary extensions: a key identifier and a basic constraints.
Octets keyIdentifier() {
  return extension("2.5.29.14", octetString(hex("01 02 03 04")));
}
Octets basicConstraints() {
  return extension("2.5.29.19", sequence({}), true);
}

// An extension whose whole element is exactly size octets (at least 16); its headers take at
// most 16 octets, so the value's size is found a few tries below size.
Octets extensionOfSize(std::size_t size) {
  for (std::size_t value = size - 16; value < size; ++value) {
    Octets candidate = extension("1.2.3.4", Octets(value, 0x41));
    if (candidate.size() == size) return candidate;
  }
  ADD_FAILURE() << "no extension of " << size << " octets";
  return {};
}

// A precertificate with afterPublicKey as its extensions field (or whatever stands there).
Octets precertificateWith(const Octets& afterPublicKey) {
  CertificateFields fields;
  fields.afterPublicKey = afterPublicKey;
  return fields.certificate();
}

// The TBSCertificate a log puts in the leaf: the same fields, afterPublicKey as given.
Octets tbsWith(const Octets& afterPublicKey) {
  CertificateFields fields;
  fields.afterPublicKey = afterPublicKey;
  return fields.tbsCertificate();
}

// Each row: the precertificate's octets after its key, the logged TBSCertificate's, and the
// failure expected (empty: it binds).
struct BindingRow {
  std::string what;
  Octets precertificate;
  Octets logged;
  std::string failure;
};

TEST(PrecertBinding, TakesOutThePoisonWherever) {
  const Octets a = keyIdentifier();
  const Octets b = basicConstraints();
  std::vector<BindingRow> rows = {
      {"poison first", precertificateWith(extensionsField({poison(), a, b})),
       tbsWith(extensionsField({a, b})), ""},
      {"poison in the middle", precertificateWith(extensionsField({a, poison(), b})),
       tbsWith(extensionsField({a, b})), ""},
      {"poison last", precertificateWith(extensionsField({a, b, poison()})),
       tbsWith(extensionsField({a, b})), ""},
      // The only extension: the extensions field goes with it.
      {"poison the only extension", precertificateWith(extensionsField({poison()})), tbsWith({}),
       ""},
      {"poison alone, the log keeping an empty field",
       precertificateWith(extensionsField({poison()})), tbsWith(der(0xA3, sequence({}))),
       "pre_certificate does not match the logged TBSCertificate"},
      {"a non-critical poison",
       precertificateWith(extensionsField({a, extension(kPoisonOid, null())})),
       tbsWith(extensionsField({a})), ""},
  };
  // The extension list's length without the poison at and around the ends of the short form
  // and of one length octet, while with the poison it needs one length octet more; the [3]
  // field and the TBSCertificate cross with it.
  for (const std::size_t listLength : {127u, 128u, 255u, 256u, 65535u, 65536u}) {
    const Octets filler = extensionOfSize(listLength);
    rows.push_back({"extensions of " + std::to_string(listLength) + " octets without the poison",
                    precertificateWith(extensionsField({filler, poison()})),
                    tbsWith(extensionsField({filler})), ""});
    rows.push_back({"the same, poison first",
                    precertificateWith(extensionsField({poison(), filler})),
                    tbsWith(extensionsField({filler})), ""});
  }
  for (const BindingRow& row : rows) {
    const Check bound = bindPrecertificate(view(row.precertificate), view(row.logged));
    EXPECT_EQ(bound.ok() ? "" : bound.failure().text, row.failure)
        << row.what << "\n  pre_certificate " << toHex(view(row.precertificate)) << "\n  logged "
        << toHex(view(row.logged));
  }
}

TEST(PrecertBinding, RefusesWhatDoesNotBind) {
  const Octets a = keyIdentifier();
  const Octets b = basicConstraints();
  const Octets logged = tbsWith(extensionsField({a, b}));
  Octets oneOctetChanged = logged;
  oneOctetChanged[oneOctetChanged.size() / 2] ^= 0x01;
  const Octets precertificate = precertificateWith(extensionsField({a, poison(), b}));
  CertificateFields otherIssuer;
  otherIssuer.issuer = testing::name({{"2.5.4.3", "Precertificate Signing"}});
  otherIssuer.afterPublicKey = extensionsField({a, b});
  CertificateFields signature;
  signature.afterPublicKey = extensionsField({a, poison(), b});
  const Octets bareTbs = signature.tbsCertificate();

  const std::vector<BindingRow> rows = {
      // Octet for octet.
      {"one octet changed", precertificate, oneOctetChanged,
       "pre_certificate does not match the logged TBSCertificate"},
      {"logged one octet longer", precertificate, cat({logged, hex("00")}),
       "pre_certificate does not match the logged TBSCertificate"},
      {"logged one octet shorter", precertificate, Octets(logged.begin(), logged.end() - 1),
       "pre_certificate does not match the logged TBSCertificate"},
      {"logged empty",
       precertificate,
       {},
       "pre_certificate does not match the logged TBSCertificate"},
      {"logged with the poison still in", precertificate, bareTbs,
       "pre_certificate does not match the logged TBSCertificate"},
      {"extensions in another order", precertificate, tbsWith(extensionsField({b, a})),
       "pre_certificate does not match the logged TBSCertificate"},
      // Issued through a precertificate signing certificate: the issuer changes in the leaf.
      {"another issuer", precertificate, otherIssuer.tbsCertificate(),
       "pre_certificate does not match the logged TBSCertificate"},
      // Exactly one poison.
      {"no poison", precertificateWith(extensionsField({a, b})), logged,
       "pre_certificate has no poison extension"},
      {"no extensions", precertificateWith({}), tbsWith({}),
       "pre_certificate has no poison extension"},
      {"the SCT list extension, not the poison",
       precertificateWith(
           extensionsField({a, extension("1.3.6.1.4.1.11129.2.4.2", hex("00 00")), b})),
       logged, "pre_certificate has no poison extension"},
      {"two poisons", precertificateWith(extensionsField({a, poison(), b, poison()})), logged,
       "pre_certificate has more than one poison extension"},
      // Not a certificate.
      {"empty", {}, logged, "pre_certificate is not a certificate"},
      {"a TBSCertificate alone", bareTbs, logged, "pre_certificate is not a certificate"},
      {"an octet after it", cat({precertificate, hex("00")}), logged,
       "pre_certificate is not a certificate"},
      {"no signature value", sequence({bareTbs, sequence({})}), logged,
       "pre_certificate is not a certificate"},
      {"an empty extension list", precertificateWith(der(0xA3, sequence({}))), tbsWith({}),
       "pre_certificate is not a certificate"},
      {"two extension lists",
       precertificateWith(der(0xA3, cat({sequence({poison()}), sequence({a})}))), tbsWith({}),
       "pre_certificate is not a certificate"},
      {"two extensions fields",
       precertificateWith(cat({extensionsField({poison()}), extensionsField({a})})),
       tbsWith(extensionsField({a})), "pre_certificate is not a certificate"},
      {"an extension not a SEQUENCE", precertificateWith(extensionsField({poison(), integer(1)})),
       tbsWith({}), "pre_certificate is not a certificate"},
      {"an extension without its OID",
       precertificateWith(extensionsField({poison(), sequence({null()})})), tbsWith({}),
       "pre_certificate is not a certificate"},
      {"an element cut short in the TBSCertificate",
       sequence(
           {der(0x30, cat({integer(1), hex("02 05 01")})), sequence({}), testing::bitString({})}),
       logged, "pre_certificate is not a certificate"},
  };
  for (const BindingRow& row : rows) {
    const Check bound = bindPrecertificate(view(row.precertificate), view(row.logged));
    EXPECT_EQ(bound.ok() ? "" : bound.failure().text, row.failure)
        << row.what << "\n  pre_certificate " << toHex(view(row.precertificate)) << "\n  logged "
        << toHex(view(row.logged));
  }
}

}  // namespace
}  // namespace certlist
