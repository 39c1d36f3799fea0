// Writes a bundle of realistic certificates for throughput runs, the same octets for the same
// seed on every machine:
//   make_workload COUNT SEED FILE [EC-KEYS]
//
// The mix follows what trust stores, scans and certificate-log extracts hold: RSA 2048 and 4096
// and EC P-256 and P-384 keys, three to eight subject attributes (labelled and not, mostly
// PrintableString, some UTF8String with non-ASCII text, a few BMPString and IA5String values),
// one to fifty DNS names, the usual extensions with a signed certificate timestamp list, and
// about one certificate in eight a CA. Every key passes the tool's key checks: the EC points
// are multiples of the base point. EC-KEYS points per curve (64 by default) are computed up
// front and drawn at random, as a log repeats keys; EC-KEYS 0 gives every EC certificate a key
// of its own. Serial numbers are random, so every TBSCertificate is distinct.

#include <gcrypt.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Octets = std::vector<std::uint8_t>;

// xoshiro256** seeded through splitmix64: fast, and the same sequence everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) {
    for (std::uint64_t& word : state_) {
      seed += 0x9E3779B97F4A7C15ull;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      word = z ^ (z >> 31);
    }
  }

  std::uint64_t next() {
    const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
  }

  // A value in [0, bound).
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
  // A value in [low, high].
  std::size_t between(std::size_t low, std::size_t high) { return low + below(high - low + 1); }
  // True with the given chance in percent.
  bool percent(std::size_t chance) { return below(100) < chance; }

  void fill(std::uint8_t* out, std::size_t n) {
    while (n >= 8) {
      const std::uint64_t word = next();
      std::memcpy(out, &word, 8);
      out += 8;
      n -= 8;
    }
    if (n > 0) {
      const std::uint64_t word = next();
      std::memcpy(out, &word, n);
    }
  }

  template <class T, std::size_t N>
  const T& pick(const std::array<T, N>& items) {
    return items[below(N)];
  }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::array<std::uint64_t, 4> state_{};
};

// DER elements written front to back; a constructed element's length is filled in when it is
// closed, moving its content when the length needs more than one octet.
class DerWriter {
 public:
  void clear() { out_.clear(); }
  const Octets& octets() const { return out_; }

  void open(std::uint8_t identifier) {
    out_.push_back(identifier);
    out_.push_back(0);
    open_.push_back(out_.size());
  }
  void close() {
    const std::size_t start = open_.back();
    open_.pop_back();
    const std::size_t length = out_.size() - start;
    if (length < 0x80) {
      out_[start - 1] = static_cast<std::uint8_t>(length);
      return;
    }
    const std::size_t lengthOctets = length < 0x100 ? 1 : length < 0x10000 ? 2 : 3;
    out_.insert(out_.begin() + static_cast<std::ptrdiff_t>(start), lengthOctets, 0);
    out_[start - 1] = static_cast<std::uint8_t>(0x80 | lengthOctets);
    for (std::size_t i = 0; i < lengthOctets; ++i) {
      out_[start + i] = static_cast<std::uint8_t>(length >> (8 * (lengthOctets - 1 - i)));
    }
  }

  void element(std::uint8_t identifier, const std::uint8_t* content, std::size_t size) {
    open(identifier);
    out_.insert(out_.end(), content, content + size);
    close();
  }
  void element(std::uint8_t identifier, std::string_view content) {
    element(identifier, reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
  }
  void element(std::uint8_t identifier, const Octets& content) {
    element(identifier, content.data(), content.size());
  }
  void raw(const Octets& octets) { out_.insert(out_.end(), octets.begin(), octets.end()); }

  // An OBJECT IDENTIFIER from its dotted text.
  void oid(std::string_view dotted) {
    std::vector<std::uint64_t> arcs;
    std::uint64_t arc = 0;
    for (const char c : dotted) {
      if (c == '.') {
        arcs.push_back(arc);
        arc = 0;
      } else {
        arc = arc * 10 + static_cast<std::uint64_t>(c - '0');
      }
    }
    arcs.push_back(arc);
    Octets content;
    const auto subIdentifier = [&content](std::uint64_t value) {
      std::uint8_t groups[10];
      std::size_t count = 0;
      do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
      } while (value != 0);
      while (count > 1) content.push_back(groups[--count] | 0x80);
      content.push_back(groups[0]);
    };
    subIdentifier(arcs[0] * 40 + arcs[1]);
    for (std::size_t i = 2; i < arcs.size(); ++i) subIdentifier(arcs[i]);
    element(0x06, content);
  }

  // A positive INTEGER of the given magnitude octets, random, the top bit set when asked.
  void randomInteger(Random& random, std::size_t octets, bool fullWidth) {
    std::uint8_t magnitude[600];
    random.fill(magnitude, octets);
    if (fullWidth) magnitude[0] |= 0x80;
    if (magnitude[0] == 0) magnitude[0] = 1;
    open(0x02);
    if ((magnitude[0] & 0x80) != 0) out_.push_back(0);
    out_.insert(out_.end(), magnitude, magnitude + octets);
    close();
  }
  void smallInteger(std::uint32_t value) {
    std::uint8_t octets[5];
    std::size_t count = 0;
    do {
      octets[count++] = static_cast<std::uint8_t>(value & 0xFF);
      value >>= 8;
    } while (value != 0);
    open(0x02);
    if ((octets[count - 1] & 0x80) != 0) out_.push_back(0);
    while (count > 0) out_.push_back(octets[--count]);
    close();
  }

 private:
  Octets out_;
  std::vector<std::size_t> open_;
};

// The points k * G of a curve in the uncompressed form, k = 2, 3, ..., one after another: each
// is the one before plus G, far quicker than a multiplication each.
class CurvePoints {
 public:
  CurvePoints(const char* curveName, std::size_t fieldSize) : fieldSize_(fieldSize) {
    if (gcry_mpi_ec_new(&context_, nullptr, curveName) != 0) {
      std::fprintf(stderr, "libgcrypt has no curve %s\n", curveName);
      std::exit(1);
    }
    generator_ = gcry_mpi_ec_get_point("g", context_, 1);
    current_ = gcry_mpi_point_new(0);
    sum_ = gcry_mpi_point_new(0);
    gcry_mpi_ec_add(current_, generator_, generator_, context_);
  }
  CurvePoints(const CurvePoints&) = delete;
  CurvePoints& operator=(const CurvePoints&) = delete;
  ~CurvePoints() {
    gcry_mpi_point_release(sum_);
    gcry_mpi_point_release(current_);
    gcry_mpi_point_release(generator_);
    gcry_ctx_release(context_);
  }

  Octets next() {
    Octets encoded(1 + 2 * fieldSize_, 0);
    encoded[0] = 0x04;
    gcry_mpi_t x = gcry_mpi_new(0);
    gcry_mpi_t y = gcry_mpi_new(0);
    if (gcry_mpi_ec_get_affine(x, y, current_, context_) != 0) {
      std::fprintf(stderr, "a multiple of G at infinity\n");
      std::exit(1);
    }
    std::size_t written = 0;
    std::size_t xSize = 0;
    std::size_t ySize = 0;
    gcry_mpi_print(GCRYMPI_FMT_USG, nullptr, 0, &xSize, x);
    gcry_mpi_print(GCRYMPI_FMT_USG, nullptr, 0, &ySize, y);
    gcry_mpi_print(GCRYMPI_FMT_USG, encoded.data() + 1 + fieldSize_ - xSize, xSize, &written, x);
    gcry_mpi_print(GCRYMPI_FMT_USG, encoded.data() + 1 + 2 * fieldSize_ - ySize, ySize, &written,
                   y);
    gcry_mpi_release(x);
    gcry_mpi_release(y);
    // The sum goes to a point of its own, then takes the place of the current one.
    gcry_mpi_ec_add(sum_, current_, generator_, context_);
    std::swap(current_, sum_);
    return encoded;
  }

 private:
  std::size_t fieldSize_;
  gcry_ctx_t context_ = nullptr;
  gcry_mpi_point_t generator_ = nullptr;
  gcry_mpi_point_t current_ = nullptr;
  gcry_mpi_point_t sum_ = nullptr;
};

// Words that names are made of.
constexpr std::array<std::string_view, 32> kOrganizationWords = {
    "Acme",    "Globex",   "Initech",   "Umbrella", "Northwind", "Contoso", "Fabrikam", "Tailspin",
    "Wingtip", "Litware",  "Proseware", "Adatum",   "Lucerne",   "Margie",  "Fourth",   "Coho",
    "Alpine",  "Blue",     "Cascade",   "Datum",    "Everest",   "Granite", "Harbor",   "Ironwood",
    "Juniper", "Keystone", "Lakeside",  "Meridian", "Nimbus",    "Orchard", "Pinnacle", "Quarry"};
constexpr std::array<std::string_view, 16> kOrganizationKinds = {
    "Systems",   "Holdings", "Bank",     "Logistics", "Networks", "Energy", "Insurance", "Media",
    "Solutions", "Labs",     "Hospital", "Airlines",  "Retail",   "Foods",  "Software",  "Trust"};
constexpr std::array<std::string_view, 10> kLegalForms = {
    "Inc.", "GmbH", "Ltd", "S.A.", "LLC", "AG", "B.V.", "S.p.A.", "Corp.", "Pty Ltd"};
constexpr std::array<std::string_view, 16> kCountries = {
    "US", "DE", "GB", "FR", "JP", "NL", "CH", "CA", "AU", "IT", "ES", "SE", "BR", "IN", "PL", "AT"};
constexpr std::array<std::string_view, 12> kStates = {
    "California", "Texas",         "New York", "Bavaria",   "Ontario",   "Zuid-Holland",
    "Victoria",   "Ile-de-France", "Tokyo",    "Lombardia", "Stockholm", "Sao Paulo"};
constexpr std::array<std::string_view, 16> kCities = {
    "San Francisco", "Austin",    "New York", "Munich", "Toronto", "Rotterdam",
    "Melbourne",     "Paris",     "Chiyoda",  "Milan",  "Madrid",  "Stockholm",
    "Campinas",      "Bangalore", "Warsaw",   "Vienna"};
// Values that real certificates carry in UTF8String, with non-ASCII text.
constexpr std::array<std::string_view, 8> kUtf8Values = {"Z\xC3\xBCrich",
                                                         "M\xC3\xBCnchen",
                                                         "S\xC3\xA3o Paulo",
                                                         "K\xC3\xB8"
                                                         "benhavn",
                                                         "Pr\xC3\xBC"
                                                         "fstelle",
                                                         "\xC3\x89"
                                                         "cole Polytechnique",
                                                         "Malm\xC3\xB6",
                                                         "\xE6\x9D\xB1\xE4\xBA\xAC"};
constexpr std::array<std::string_view, 12> kUnits = {
    "IT",         "Web Services", "Engineering",
    "Operations", "Security",     "R&D",
    "Platform",   "Payments",     "Domain Control Validated",
    "Finance",    "Marketing",    "Support"};
constexpr std::array<std::string_view, 12> kHostWords = {
    "www", "api", "mail", "shop", "cdn", "login", "portal", "static", "img", "app", "vpn", "m"};
constexpr std::array<std::string_view, 8> kTopLevel = {"com", "net",   "org",     "de",
                                                       "io",  "co.uk", "example", "test"};

constexpr const char* kRsaEncryption = "1.2.840.113549.1.1.1";
constexpr const char* kEcPublicKey = "1.2.840.10045.2.1";
constexpr const char* kP256Oid = "1.2.840.10045.3.1.7";
constexpr const char* kP384Oid = "1.3.132.0.34";

enum class KeyKind { kRsa2048, kRsa4096, kP256, kP384 };

struct Issuer {
  Octets name;   // the whole Name element
  KeyKind key;   // what it signs with
  Octets keyId;  // its subjectKeyIdentifier
  std::string domain;
};

std::string organizationName(Random& random) {
  std::string name(random.pick(kOrganizationWords));
  name += ' ';
  name += random.pick(kOrganizationKinds);
  // A comma in an organization name ("Acme Systems, Inc.") is escaped in the text.
  name += random.percent(30) ? ", " : " ";
  name += random.pick(kLegalForms);
  return name;
}

std::string domainName(Random& random) {
  std::string domain(random.pick(kOrganizationWords));
  for (char& c : domain) c = static_cast<char>(c | 0x20);
  domain += std::to_string(random.below(1000));
  domain += '.';
  domain += random.pick(kTopLevel);
  return domain;
}

// BMPString content of an ASCII text.
Octets bmp(std::string_view text) {
  Octets out;
  for (const char c : text) {
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(c));
  }
  return out;
}

// One single-member RDN: SET { SEQUENCE { type, value } }.
void rdn(DerWriter& out, const char* type, std::uint8_t valueIdentifier, std::string_view value) {
  out.open(0x31);
  out.open(0x30);
  out.oid(type);
  out.element(valueIdentifier, value);
  out.close();
  out.close();
}

// A text value as PrintableString when it fits that set, else UTF8String; now and then as
// BMPString, as some CAs still write them.
void textRdn(DerWriter& out, Random& random, const char* type, std::string_view value) {
  bool printable = true;
  for (const char c : value) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    std::string_view(" '()+,-./:=?").find(c) != std::string_view::npos;
    printable = printable && ok;
  }
  if (printable && random.percent(2)) {
    const Octets content = bmp(value);
    out.open(0x31);
    out.open(0x30);
    out.oid(type);
    out.element(0x1E, content);
    out.close();
    out.close();
    return;
  }
  rdn(out, type, printable && random.percent(70) ? 0x13 : 0x0C, value);
}

// A subject of three to eight attributes, in the usual order C, ST, L, O, OU, CN, with the
// occasional serialNumber, emailAddress or two-member RDN.
void subjectName(DerWriter& out, Random& random, bool ca, const std::string& commonName,
                 const std::string& organization) {
  const std::size_t attributes = random.between(3, 8);
  out.open(0x30);
  std::size_t written = 0;
  rdn(out, "2.5.4.6", 0x13, random.pick(kCountries));
  ++written;
  if (attributes - written > 2) {
    textRdn(out, random, "2.5.4.8", random.pick(kStates));
    ++written;
  }
  if (attributes - written > 2) {
    if (random.percent(15)) {
      rdn(out, "2.5.4.7", 0x0C, random.pick(kUtf8Values));
    } else {
      textRdn(out, random, "2.5.4.7", random.pick(kCities));
    }
    ++written;
  }
  if (attributes - written > 2 && random.percent(30)) {
    // EV subjects: businessCategory and a registration number.
    rdn(out, "2.5.4.15", 0x13, "Private Organization");
    rdn(out, "2.5.4.5", 0x13, std::to_string(100000 + random.below(900000)));
    written += 2;
  }
  textRdn(out, random, "2.5.4.10", organization);
  ++written;
  while (attributes - written > 1) {
    if (random.percent(10)) {
      // A two-member RDN: OU + OU.
      out.open(0x31);
      for (int member = 0; member < 2; ++member) {
        out.open(0x30);
        out.oid("2.5.4.11");
        out.element(0x0C, random.pick(kUnits));
        out.close();
      }
      out.close();
    } else if (random.percent(25)) {
      const std::string mail = "hostmaster@" + commonName.substr(commonName.find('.') + 1);
      rdn(out, "1.2.840.113549.1.9.1", 0x16, mail);
    } else {
      textRdn(out, random, "2.5.4.11", random.pick(kUnits));
    }
    ++written;
  }
  textRdn(out, random, "2.5.4.3", ca ? organization + " Root CA" : commonName);
  out.close();
}

void algorithmFor(DerWriter& out, KeyKind signer) {
  out.open(0x30);
  switch (signer) {
    case KeyKind::kRsa2048:
      out.oid("1.2.840.113549.1.1.11");
      out.element(0x05, "");
      break;
    case KeyKind::kRsa4096:
      out.oid("1.2.840.113549.1.1.12");
      out.element(0x05, "");
      break;
    case KeyKind::kP256:
      out.oid("1.2.840.10045.4.3.2");
      break;
    case KeyKind::kP384:
      out.oid("1.2.840.10045.4.3.3");
      break;
  }
  out.close();
}

KeyKind randomKeyKind(Random& random) {
  const std::size_t roll = random.below(100);
  if (roll < 50) return KeyKind::kRsa2048;
  if (roll < 62) return KeyKind::kRsa4096;
  if (roll < 90) return KeyKind::kP256;
  return KeyKind::kP384;
}

// Where the EC keys come from: a pool of points per curve, each drawn at random as keys are
// shared in real bundles, or, with no pool, a point of its own for every key.
class CurveKeys {
 public:
  explicit CurveKeys(std::size_t poolSize)
      : p256_("NIST P-256", 32),
        p384_("NIST P-384", 48),
        p256Pool_(pool(p256_, poolSize)),
        p384Pool_(pool(p384_, poolSize)) {}

  const Octets& next(KeyKind key, Random& random) {
    const bool p256 = key == KeyKind::kP256;
    const std::vector<Octets>& pool = p256 ? p256Pool_ : p384Pool_;
    if (!pool.empty()) return pool[random.below(pool.size())];
    distinct_ = (p256 ? p256_ : p384_).next();
    return distinct_;
  }

 private:
  static std::vector<Octets> pool(CurvePoints& points, std::size_t size) {
    std::vector<Octets> octets;
    while (octets.size() < size) octets.push_back(points.next());
    return octets;
  }

  CurvePoints p256_;
  CurvePoints p384_;
  std::vector<Octets> p256Pool_;
  std::vector<Octets> p384Pool_;
  Octets distinct_;
};

void subjectPublicKeyInfo(DerWriter& out, Random& random, KeyKind key, CurveKeys& curveKeys) {
  out.open(0x30);
  out.open(0x30);
  if (key == KeyKind::kRsa2048 || key == KeyKind::kRsa4096) {
    out.oid(kRsaEncryption);
    out.element(0x05, "");
    out.close();
    // subjectPublicKey BIT STRING: no unused bits, then RSAPublicKey { modulus, exponent }
    DerWriter keyOctets;
    keyOctets.open(0x30);
    keyOctets.randomInteger(random, key == KeyKind::kRsa2048 ? 256 : 512, true);
    keyOctets.smallInteger(65537);
    keyOctets.close();
    Octets content{0};
    content.insert(content.end(), keyOctets.octets().begin(), keyOctets.octets().end());
    out.element(0x03, content);
    out.close();
    return;
  }
  out.oid(kEcPublicKey);
  out.oid(key == KeyKind::kP256 ? kP256Oid : kP384Oid);
  out.close();
  Octets content{0};
  const Octets& point = curveKeys.next(key, random);
  content.insert(content.end(), point.begin(), point.end());
  out.element(0x03, content);
  out.close();
}

void signatureValue(DerWriter& out, Random& random, KeyKind signer) {
  Octets content{0};
  if (signer == KeyKind::kRsa2048 || signer == KeyKind::kRsa4096) {
    const std::size_t size = signer == KeyKind::kRsa2048 ? 256 : 512;
    content.resize(1 + size);
    random.fill(content.data() + 1, size);
  } else {
    // ECDSA-Sig-Value ::= SEQUENCE { r INTEGER, s INTEGER }
    const std::size_t size = signer == KeyKind::kP256 ? 32 : 48;
    DerWriter signature;
    signature.open(0x30);
    signature.randomInteger(random, size, false);
    signature.randomInteger(random, size, false);
    signature.close();
    content.insert(content.end(), signature.octets().begin(), signature.octets().end());
  }
  out.element(0x03, content);
}

void utcOrGeneralizedTime(DerWriter& out, std::size_t year, std::size_t month, std::size_t day,
                          std::size_t second) {
  char text[32];
  const unsigned h = static_cast<unsigned>(second / 3600 % 24);
  const unsigned m = static_cast<unsigned>(second / 60 % 60);
  const unsigned s = static_cast<unsigned>(second % 60);
  if (year < 2050) {
    std::snprintf(text, sizeof text, "%02u%02u%02u%02u%02u%02uZ", static_cast<unsigned>(year % 100),
                  static_cast<unsigned>(month), static_cast<unsigned>(day), h, m, s);
    out.element(0x17, std::string_view(text));
  } else {
    std::snprintf(text, sizeof text, "%04u%02u%02u%02u%02u%02uZ", static_cast<unsigned>(year),
                  static_cast<unsigned>(month), static_cast<unsigned>(day), h, m, s);
    out.element(0x18, std::string_view(text));
  }
}

void extension(DerWriter& out, const char* oid, bool critical, const DerWriter& value) {
  out.open(0x30);
  out.oid(oid);
  if (critical) out.element(0x01, "\xFF");
  out.element(0x04, value.octets());
  out.close();
}

// How many DNS names a leaf names: mostly a few, now and then dozens.
std::size_t dnsNameCount(Random& random) {
  const std::size_t roll = random.below(100);
  if (roll < 55) return random.between(1, 3);
  if (roll < 85) return random.between(4, 12);
  return random.between(13, 50);
}

void extensions(DerWriter& out, Random& random, bool ca, const Issuer& issuer,
                const std::string& commonName, const std::string& domain) {
  out.open(0xA3);
  out.open(0x30);
  DerWriter value;
  Octets keyId(20);

  // authorityKeyIdentifier: keyIdentifier [0]
  value.clear();
  value.open(0x30);
  value.element(0x80, issuer.keyId);
  value.close();
  extension(out, "2.5.29.35", false, value);

  // subjectKeyIdentifier
  random.fill(keyId.data(), keyId.size());
  value.clear();
  value.element(0x04, keyId);
  extension(out, "2.5.29.14", false, value);

  // keyUsage: digitalSignature, keyEncipherment; keyCertSign, cRLSign for a CA
  value.clear();
  value.element(0x03, ca ? Octets{0x01, 0x06} : Octets{0x05, 0xA0});
  extension(out, "2.5.29.15", true, value);

  // basicConstraints
  value.clear();
  value.open(0x30);
  if (ca) {
    value.element(0x01, "\xFF");
    if (random.percent(50)) value.smallInteger(static_cast<std::uint32_t>(random.below(3)));
  }
  value.close();
  extension(out, "2.5.29.19", true, value);

  if (!ca) {
    // extKeyUsage: serverAuth, clientAuth
    value.clear();
    value.open(0x30);
    value.oid("1.3.6.1.5.5.7.3.1");
    if (random.percent(70)) value.oid("1.3.6.1.5.5.7.3.2");
    value.close();
    extension(out, "2.5.29.37", false, value);

    // subjectAltName: dNSName [2]
    value.clear();
    value.open(0x30);
    value.element(0x82, commonName);
    const std::size_t names = dnsNameCount(random);
    for (std::size_t i = 1; i < names; ++i) {
      std::string name(random.pick(kHostWords));
      name += std::to_string(i);
      name += '.';
      name += domain;
      value.element(0x82, name);
    }
    value.close();
    extension(out, "2.5.29.17", false, value);
  } else if (random.percent(20)) {
    // nameConstraints: permittedSubtrees [0] { dNSName }
    value.clear();
    value.open(0x30);
    value.open(0xA0);
    value.open(0x30);
    value.element(0x82, domain);
    value.close();
    value.close();
    value.close();
    extension(out, "2.5.29.30", true, value);
  }

  // cRLDistributionPoints: [0] { [0] { uniformResourceIdentifier [6] } }
  value.clear();
  value.open(0x30);
  value.open(0x30);
  value.open(0xA0);
  value.open(0xA0);
  value.element(0x86,
                "http://crl." + issuer.domain + "/ca" + std::to_string(random.below(9)) + ".crl");
  value.close();
  value.close();
  value.close();
  value.close();
  extension(out, "2.5.29.31", false, value);

  // certificatePolicies: a CA/B Forum policy, and now and then a CPS qualifier
  value.clear();
  value.open(0x30);
  value.open(0x30);
  value.oid(random.percent(50) ? "2.23.140.1.2.1" : "2.23.140.1.2.2");
  value.close();
  if (random.percent(40)) {
    value.open(0x30);
    value.oid("1.3.6.1.4.1.44947.1.1.1");
    value.open(0x30);
    value.open(0x30);
    value.oid("1.3.6.1.5.5.7.2.1");
    value.element(0x16, "https://cps." + issuer.domain + "/");
    value.close();
    value.close();
    value.close();
  }
  value.close();
  extension(out, "2.5.29.32", false, value);

  // authorityInfoAccess: OCSP and caIssuers
  value.clear();
  value.open(0x30);
  value.open(0x30);
  value.oid("1.3.6.1.5.5.7.48.1");
  value.element(0x86, "http://ocsp." + issuer.domain);
  value.close();
  value.open(0x30);
  value.oid("1.3.6.1.5.5.7.48.2");
  value.element(0x86, "http://certs." + issuer.domain + "/ca.der");
  value.close();
  value.close();
  extension(out, "1.3.6.1.5.5.7.1.1", false, value);

  if (!ca && random.percent(55)) {
    // A signed certificate timestamp list: two or three SCTs of about 120 octets.
    const std::size_t size = 2 + random.between(2, 3) * 120;
    Octets list(size);
    random.fill(list.data(), list.size());
    value.clear();
    value.element(0x04, list);
    extension(out, "1.3.6.1.4.1.11129.2.4.2", false, value);
  }

  out.close();
  out.close();
}

class WorkloadWriter {
 public:
  WorkloadWriter(std::uint64_t seed, std::size_t curvePoolSize)
      : random_(seed), curveKeys_(curvePoolSize) {
    // Issuing CAs the leaves share, as in real bundles.
    for (std::size_t i = 0; i < 48; ++i) {
      Issuer issuer;
      issuer.domain = domainName(random_);
      const std::string organization = organizationName(random_);
      DerWriter name;
      subjectName(name, random_, true, issuer.domain, organization);
      issuer.name = name.octets();
      issuer.key = randomKeyKind(random_);
      issuer.keyId.resize(20);
      random_.fill(issuer.keyId.data(), issuer.keyId.size());
      issuers_.push_back(std::move(issuer));
    }
  }

  const Octets& next() {
    const bool ca = random_.percent(12);
    const Issuer& issuer = issuers_[random_.below(issuers_.size())];
    const KeyKind key = randomKeyKind(random_);
    const std::string domain = domainName(random_);
    const std::string commonName = std::string(random_.pick(kHostWords)) + "." + domain;
    const std::string organization = organizationName(random_);

    DerWriter subject;
    subjectName(subject, random_, ca, commonName, organization);
    // A CA here is a self-signed root: its issuer is its subject, and it signs with its key.
    const Octets& issuerName = ca ? subject.octets() : issuer.name;
    const KeyKind signer = ca ? key : issuer.key;

    DerWriter& out = certificate_;
    out.clear();
    out.open(0x30);
    out.open(0x30);
    out.open(0xA0);
    out.smallInteger(2);
    out.close();
    out.randomInteger(random_, random_.between(16, 20), false);
    algorithmFor(out, signer);
    out.raw(issuerName);
    out.open(0x30);
    const std::size_t year = ca ? random_.between(2000, 2025) : random_.between(2020, 2026);
    const std::size_t month = random_.between(1, 12);
    const std::size_t day = random_.between(1, 28);
    const std::size_t second = random_.below(86400);
    utcOrGeneralizedTime(out, year, month, day, second);
    utcOrGeneralizedTime(out, year + (ca ? random_.between(10, 30) : 1), month, day, second);
    out.close();
    out.raw(subject.octets());
    subjectPublicKeyInfo(out, random_, key, curveKeys_);
    extensions(out, random_, ca, issuer, commonName, domain);
    out.close();
    algorithmFor(out, signer);
    signatureValue(out, random_, signer);
    out.close();
    return out.octets();
  }

 private:
  Random random_;
  CurveKeys curveKeys_;
  std::vector<Issuer> issuers_;
  DerWriter certificate_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: make_workload COUNT SEED FILE [EC-KEYS]\n");
    return 1;
  }
  const std::size_t count = std::strtoull(argv[1], nullptr, 10);
  const std::uint64_t seed = std::strtoull(argv[2], nullptr, 10);
  const std::size_t curvePoolSize = argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 64;
  if (!gcry_check_version(GCRYPT_VERSION)) return 1;
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);

  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) {
    std::perror(argv[3]);
    return 1;
  }
  WorkloadWriter workload(seed, curvePoolSize);
  Octets buffer;
  buffer.reserve(1 << 22);
  std::size_t total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Octets& certificate = workload.next();
    buffer.insert(buffer.end(), certificate.begin(), certificate.end());
    total += certificate.size();
    if (buffer.size() >= (1 << 22) - 8192 || i + 1 == count) {
      if (std::fwrite(buffer.data(), 1, buffer.size(), out) != buffer.size()) {
        std::perror(argv[3]);
        return 1;
      }
      buffer.clear();
    }
  }
  if (std::fclose(out) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  std::printf("%zu certificates, %zu octets, %.0f octets on average\n", count, total,
              count == 0 ? 0.0 : static_cast<double>(total) / static_cast<double>(count));
  return 0;
}
