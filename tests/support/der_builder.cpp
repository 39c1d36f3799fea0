/*
 * Builds DER from the inside out: small helpers turn digits, text and numbers into content octets,
 * and one function puts an identifier and a length before them. Every larger piece, up to a whole
 * certificate, is made by joining finished elements and wrapping the result again, so the lengths
 * always follow from the content. Nothing checks that the pieces make sense together, which lets
 * tests assemble malformed input from the same parts.
 */
#include "support/der_builder.h"

#include <charconv>
#include <stdexcept>

namespace certlist::testing {

Octets hex(std::string_view digits) {
  Octets out;
  // Holds the first digit of a pair, or -1 when none is waiting. For "30", 3 is kept and 0 then
  // gives 3 * 16 + 0 = 48.
  int high = -1;
  for (const char c : digits) {
    if (c == ' ') continue;
    int nibble = 0;
    if (c >= '0' && c <= '9')
      nibble = c - '0';
    else if (c >= 'a' && c <= 'f')
      nibble = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      nibble = c - 'A' + 10;
    else
      throw std::invalid_argument("not a hexadecimal digit");
    if (high < 0) {
      high = nibble;
    } else {
      out.push_back(static_cast<std::uint8_t>(high * 16 + nibble));
      high = -1;
    }
  }
  // A digit left without its partner is a typing mistake in a test; throwing keeps it from being
  // dropped silently.
  if (high >= 0) throw std::invalid_argument("odd number of hexadecimal digits");
  return out;
}

Octets text(std::string_view characters) {
  return Octets(characters.begin(), characters.end());
}

Octets cat(std::initializer_list<Octets> parts) {
  Octets out;
  for (const Octets& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Lengths below 128 take one octet. Longer ones take a count octet with the high bit set and then
// the length: 300 is 0x012C and gives 82 01 2C.
Octets der(std::uint8_t identifier, const Octets& content) {
  Octets out{identifier};
  const std::size_t length = content.size();
  if (length < 0x80) {
    out.push_back(static_cast<std::uint8_t>(length));
  } else {
    Octets lengthOctets;
    for (std::size_t rest = length; rest != 0; rest >>= 8) {
      // The lowest octet comes off first, so each is put in front of the earlier ones. The loop
      // stops once nothing is left, which keeps leading zeros out.
      lengthOctets.insert(lengthOctets.begin(), static_cast<std::uint8_t>(rest & 0xFF));
    }
    out.push_back(static_cast<std::uint8_t>(0x80 + lengthOctets.size()));
    out.insert(out.end(), lengthOctets.begin(), lengthOctets.end());
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

Octets sequence(std::initializer_list<Octets> members) {
  return der(0x30, cat(members));
}
Octets set(std::initializer_list<Octets> members) {
  return der(0x31, cat(members));
}

Octets oidContent(std::string_view dotted) {
  std::vector<std::uint64_t> arcs;
  while (!dotted.empty()) {
    const std::size_t dot = dotted.find('.');
    const std::string_view arc = dotted.substr(0, dot);
    std::uint64_t value = 0;
    std::from_chars(arc.data(), arc.data() + arc.size(), value);
    arcs.push_back(value);
    // The last arc needs its own case: npos + 1 wraps to 0, so substr would return the same text
    // and the loop would never end.
    dotted = dot == std::string_view::npos ? std::string_view() : dotted.substr(dot + 1);
  }
  if (arcs.size() < 2) throw std::invalid_argument("an OID has at least two arcs");
  // The first two arcs share one number: 1.2 gives 1 * 40 + 2 = 42, the octet 2A.
  std::vector<std::uint64_t> subIdentifiers{arcs[0] * 40 + arcs[1]};
  subIdentifiers.insert(subIdentifiers.end(), arcs.begin() + 2, arcs.end());
  Octets out;
  for (const std::uint64_t value : subIdentifiers) {
    // Seven bits to an octet, the last with its high bit clear and those before it with it set.
    // 840 is 6 * 128 + 72 and gives 86 48.
    Octets base128{static_cast<std::uint8_t>(value & 0x7F)};
    for (std::uint64_t rest = value >> 7; rest != 0; rest >>= 7) {
      base128.insert(base128.begin(), static_cast<std::uint8_t>(0x80 | (rest & 0x7F)));
    }
    out.insert(out.end(), base128.begin(), base128.end());
  }
  return out;
}

Octets oid(std::string_view dotted) {
  return der(0x06, oidContent(dotted));
}

Octets integer(std::int64_t value) {
  Octets content;
  // Unsigned, so the shifts below work on the plain two's complement bits of a negative value.
  const auto bits = static_cast<std::uint64_t>(value);
  for (int shift = 56; shift >= 0; shift -= 8) {
    content.push_back(static_cast<std::uint8_t>((bits >> shift) & 0xFF));
  }
  // Drop leading octets while the next one carries the sign.
  while (content.size() > 1 && ((content[0] == 0x00 && (content[1] & 0x80) == 0) ||
                                (content[0] == 0xFF && (content[1] & 0x80) != 0))) {
    // 128 stays 00 80, as a bare 80 would mean -128. The size check keeps one octet, so zero
    // becomes 00.
    content.erase(content.begin());
  }
  return der(0x02, content);
}

Octets octetString(const Octets& content) {
  return der(0x04, content);
}

Octets bitString(const Octets& octets, std::uint8_t unusedBits) {
  // The content of a BIT STRING starts with the number of unused bits in its last octet.
  return der(0x03, cat({Octets{unusedBits}, octets}));
}

Octets null() {
  return der(0x05, {});
}

Octets utcTime(std::string_view digits) {
  return der(0x17, text(digits));
}

Octets attributeElement(std::string_view type, const Octets& valueElement) {
  return sequence({oid(type), valueElement});
}

Octets attribute(std::string_view type, std::string_view printable) {
  return attributeElement(type, der(0x13, text(printable)));
}

Octets name(std::initializer_list<std::pair<std::string_view, std::string_view>> rdns) {
  Octets content;
  for (const auto& [type, value] : rdns) {
    // Each pair gets a SET of its own, so the pairs become separate RDNs in the order given.
    const Octets rdn = set({attribute(type, value)});
    content.insert(content.end(), rdn.begin(), rdn.end());
  }
  return der(0x30, content);
}

Octets CertificateFields::tbsCertificate() const {
  // A missing version or an empty field adds no octets at all. The order here is the order in the
  // certificate, so a test changes a field without having to place it.
  return der(0x30, cat({version.value_or(Octets{}), serialNumber, signature, issuer, validity,
                        subject, subjectPublicKeyInfo, afterPublicKey}));
}

Octets CertificateFields::certificate() const {
  // The inner part is rebuilt from the current fields on each call, so an override shows up with
  // all the lengths around it correct. The signature is not computed; it is whatever
  // signatureValue holds.
  return der(0x30, cat({tbsCertificate(), signatureAlgorithm, signatureValue, afterSignature}));
}

Octets extensionsField(std::initializer_list<Octets> extensions) {
  return der(0xA3, der(0x30, cat(extensions)));
}

Octets extension(std::string_view dotted, const Octets& value, bool critical) {
  // When critical is false the BOOLEAN is left out, not written as false, because DER omits
  // default values.
  return sequence({oid(dotted), critical ? der(0x01, {0xFF}) : Octets{}, octetString(value)});
}

// Two lower-case digits for each octet, without spaces, which hex reads back to the same octets.
std::string toHex(Bytes octets) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t octet : octets) {
    out.push_back(kDigits[octet >> 4]);
    out.push_back(kDigits[octet & 0x0F]);
  }
  return out;
}

}  // namespace certlist::testing
