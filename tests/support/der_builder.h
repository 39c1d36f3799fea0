#pragma once

// Builds DER octets for tests: elements from identifiers and contents, and whole certificates
// from fields that a test overrides one at a time.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basics/bytes.h"

namespace certlist::testing {

using Octets = std::vector<std::uint8_t>;

// Octets from hexadecimal digits; spaces are ignored ("30 03 02 01 00").
Octets hex(std::string_view digits);

// The octets of a text, unchanged.
Octets text(std::string_view characters);

// The octets one after the other.
Octets cat(std::initializer_list<Octets> parts);

// One element with the length in the fewest octets.
Octets der(std::uint8_t identifier, const Octets& content);

// Shorthands for common elements.
Octets sequence(std::initializer_list<Octets> members);
Octets set(std::initializer_list<Octets> members);
Octets oid(std::string_view dotted);         // OBJECT IDENTIFIER element
Octets oidContent(std::string_view dotted);  // its content only
Octets integer(std::int64_t value);          // INTEGER element, fewest octets
Octets octetString(const Octets& content);
Octets bitString(const Octets& octets, std::uint8_t unusedBits = 0);
Octets null();
Octets utcTime(std::string_view digits);  // e.g. "250101000000Z"

// An AttributeTypeAndValue of a PrintableString unless the value element is given whole.
Octets attribute(std::string_view type, std::string_view printable);
Octets attributeElement(std::string_view type, const Octets& valueElement);
// A Name of one-attribute RDNs from (type, PrintableString value) pairs.
Octets name(std::initializer_list<std::pair<std::string_view, std::string_view>> rdns);

// The fields of a certificate; each holds the whole element that stands there, or nothing.
// The defaults make a valid v3 certificate with an Ed25519 key and no extensions.
struct CertificateFields {
  std::optional<Octets> version = der(0xA0, integer(2));
  Octets serialNumber = integer(1);
  Octets signature = sequence({oid("1.2.840.113549.1.1.11"), null()});
  Octets issuer = name({{"2.5.4.3", "Issuer"}});
  Octets validity = sequence({utcTime("250101000000Z"), utcTime("260101000000Z")});
  Octets subject = name({{"2.5.4.3", "Subject"}});
  Octets subjectPublicKeyInfo =
      sequence({sequence({oid("1.3.101.112")}), bitString(Octets(32, 0x11))});
  Octets afterPublicKey;  // unique identifiers, extensions, anything else, as it stands
  Octets signatureAlgorithm = sequence({oid("1.2.840.113549.1.1.11"), null()});
  Octets signatureValue = bitString(Octets(16, 0x22));
  Octets afterSignature;

  Octets tbsCertificate() const;
  Octets certificate() const;
};

// Extensions wrapped as they stand in a v3 TBSCertificate: [3] { SEQUENCE { ... } }.
Octets extensionsField(std::initializer_list<Octets> extensions);
// Extension ::= SEQUENCE { extnID, critical (when true), extnValue OCTET STRING }
Octets extension(std::string_view dotted, const Octets& value, bool critical = false);

// A view of test octets.
inline Bytes view(const Octets& octets) {
  return {octets.data(), octets.size()};
}

// Hexadecimal of octets, for messages of failing rows.
std::string toHex(Bytes octets);

}  // namespace certlist::testing
