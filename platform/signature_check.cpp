#include "platform/signature_check.h"

#include <gcrypt.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/crypto_library.h"
#include "platform/sha256.h"

namespace certlist {

namespace {

constexpr std::size_t kP256PointSize = 1 + 2 * 32;
constexpr std::uint8_t kUncompressedForm = 0x04;
// No key or signature part handed to the library is longer: an RSA modulus of 32,768 bits.
// It also keeps every length within the int that the s-expression format takes.
constexpr std::size_t kLargestPart = 4096;

struct SexpRelease {
  void operator()(gcry_sexp* sexp) const { gcry_sexp_release(sexp); }
};
using Sexp = std::unique_ptr<gcry_sexp, SexpRelease>;

// The octets without their leading zero octets.
Bytes withoutLeadingZeros(Bytes octets) {
  const auto first = std::ranges::find_if(octets, [](std::uint8_t octet) { return octet != 0; });
  return octets.subspan(static_cast<std::size_t>(first - octets.begin()));
}

int partLength(Bytes part) {
  return static_cast<int>(part.size());
}

// Builds an s-expression from format and its arguments; null when the library refuses it.
template <class... Arguments>
Sexp build(const char* format, Arguments... arguments) {
  gcry_sexp_t sexp = nullptr;
  if (gcry_sexp_build(&sexp, nullptr, format, arguments...) != 0) return nullptr;
  return Sexp(sexp);
}

bool verify(const Sexp& signature, const Sexp& data, const Sexp& key) {
  if (!signature || !data || !key) return false;
  return gcry_pk_verify(signature.get(), data.get(), key.get()) == 0;
}

}  // namespace

bool verifyEcdsaP256Sha256(Bytes point, Bytes message, Bytes r, Bytes s) {
  if (point.size() != kP256PointSize || point[0] != kUncompressedForm) return false;
  r = withoutLeadingZeros(r);
  s = withoutLeadingZeros(s);
  // Zero is no signature value; the library refuses values not below the group order itself.
  if (r.empty() || s.empty() || r.size() > kLargestPart || s.size() > kLargestPart) return false;
  initialiseCryptoLibrary();
  const Sha256Digest digest = sha256(message);
  const Sexp key =
      build("(public-key (ecc (curve \"NIST P-256\") (q %b)))", partLength(point), point.data());
  // The digest as the integer e of FIPS 186-4 6.4.2: for P-256 all 256 bits of it.
  const Sexp data =
      build("(data (flags raw) (value %b))", static_cast<int>(digest.size()), digest.data());
  const Sexp signature =
      build("(sig-val (ecdsa (r %b) (s %b)))", partLength(r), r.data(), partLength(s), s.data());
  return verify(signature, data, key);
}

bool verifyRsaPkcs1Sha256(Bytes modulus, Bytes exponent, Bytes message, Bytes signature) {
  modulus = withoutLeadingZeros(modulus);
  exponent = withoutLeadingZeros(exponent);
  if (modulus.empty() || exponent.empty() || modulus.size() > kLargestPart ||
      exponent.size() > kLargestPart) {
    return false;
  }
  // RFC 8017 8.2.2 step 1: the signature is k octets, k the modulus's length in octets; and
  // 5.2.2 step 1: as an integer it lies below the modulus.
  if (signature.size() != modulus.size() ||
      !std::ranges::lexicographical_compare(signature, modulus)) {
    return false;
  }
  initialiseCryptoLibrary();
  const Sha256Digest digest = sha256(message);
  const Sexp key = build("(public-key (rsa (n %b) (e %b)))", partLength(modulus), modulus.data(),
                         partLength(exponent), exponent.data());
  // The library builds EMSA-PKCS1-v1_5 (RFC 8017 9.2) with SHA-256's DigestInfo and compares
  // it whole with the signature's representative.
  const Sexp data = build("(data (flags pkcs1) (hash sha256 %b))", static_cast<int>(digest.size()),
                          digest.data());
  const Sexp value = build("(sig-val (rsa (s %b)))", partLength(signature), signature.data());
  return verify(value, data, key);
}

}  // namespace certlist
