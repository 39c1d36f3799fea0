/*
 * Builds one fixed server certificate for the benchmarks, from the innermost values outwards:
 * nested encoders produce each field, and certificate() joins them last. All inputs are constants,
 * with filler octets for the serial number, key and signature.
 */
#include "typical_certificate.h"

namespace certlist::testing {

Octets typicalCertificate() {
  CertificateFields fields;
  // The leading 01 keeps the INTEGER positive and makes 16 content octets with the 15 that follow.
  fields.serialNumber = der(0x02, cat({hex("01"), Octets(15, 0x5A)}));
  fields.issuer = name({{"2.5.4.6", "US"},
                        {"2.5.4.10", "Example Trust Services"},
                        {"2.5.4.3", "Example Issuing CA 2"}});
  fields.subject = name({{"2.5.4.6", "DE"},
                         {"2.5.4.8", "Bavaria"},
                         {"2.5.4.7", "Springfield"},
                         {"2.5.4.10", "Example Services"},
                         {"2.5.4.3", "www.example.com"}});
  // C1 has its top bit set, so the 00 before it keeps the modulus positive; C1 and 255 more octets
  // give 256, or 2048 bits.
  Octets modulus = cat({hex("00 C1"), Octets(255, 0x35)});
  fields.subjectPublicKeyInfo =
      sequence({sequence({oid("1.2.840.113549.1.1.1"), null()}),
                bitString(sequence({der(0x02, modulus), integer(65537)}))});
  fields.afterPublicKey = extensionsField({
      extension("2.5.29.35", sequence({der(0x80, Octets(20, 0x11))})),
      extension("2.5.29.14", octetString(Octets(20, 0x22))),
      extension("2.5.29.15", bitString(hex("A0"), 5), true),
      extension("2.5.29.37", sequence({oid("1.3.6.1.5.5.7.3.1"), oid("1.3.6.1.5.5.7.3.2")})),
      extension("2.5.29.19", sequence({}), true),
      extension("2.5.29.17",
                sequence({der(0x82, text("www.example.com")), der(0x82, text("example.com"))})),
      extension("2.5.29.32", sequence({sequence({oid("2.23.140.1.2.2")})})),
      extension("1.3.6.1.5.5.7.1.1",
                sequence({sequence(
                    {oid("1.3.6.1.5.5.7.48.1"), der(0x86, text("http://ocsp.example.com"))})})),
  });
  fields.signatureValue = bitString(Octets(256, 0x77));
  return fields.certificate();
}

}  // namespace certlist::testing
