#include "platform/elliptic_curve.h"

#include <gcrypt.h>

#include <cstddef>
#include <cstdint>

#include "platform/crypto_library.h"

namespace certlist {

namespace {

constexpr std::uint8_t kUncompressedForm = 0x04;

// A curve as libgcrypt knows it, with what the point test needs of it.
struct Curve {
  const char* name;
  std::size_t fieldSize;  // octets of one coordinate
  gcry_ctx_t context = nullptr;
  gcry_mpi_t prime = nullptr;
  // The point under test. Its coordinates keep their room from one test to the next, so a test
  // allocates only the two values it scans; the run is single-threaded.
  gcry_mpi_point_t point = nullptr;
  gcry_mpi_t one = nullptr;
};

// Building a curve context is costly next to testing one point, so each is built once and kept
// for the life of the process. A context that cannot be built leaves the curve null, and every
// point of it is then refused.
Curve build(const char* name, std::size_t fieldSize) {
  initialiseCryptoLibrary();
  Curve curve{name, fieldSize};
  if (gcry_mpi_ec_new(&curve.context, nullptr, name) != 0) {
    curve.context = nullptr;
    return curve;
  }
  curve.prime = gcry_mpi_ec_get_mpi("p", curve.context, 1);
  curve.point = gcry_mpi_point_new(0);
  curve.one = gcry_mpi_set_ui(nullptr, 1);
  return curve;
}

Curve& namedCurve(NamedCurve curve) {
  static Curve curves[] = {
      build("NIST P-224", 28),
      build("NIST P-256", 32),
      build("NIST P-384", 48),
      build("NIST P-521", 66),
  };
  return curves[static_cast<int>(curve)];
}

// An unsigned big-endian integer of the octets; null when the library refuses them.
gcry_mpi_t unsignedInteger(Bytes octets) {
  gcry_mpi_t value = nullptr;
  if (gcry_mpi_scan(&value, GCRYMPI_FMT_USG, octets.data(), octets.size(), nullptr) != 0) {
    return nullptr;
  }
  return value;
}

}  // namespace

bool isPointOnNamedCurve(NamedCurve which, Bytes point) {
  Curve& curve = namedCurve(which);
  if (curve.context == nullptr || curve.prime == nullptr || curve.point == nullptr ||
      curve.one == nullptr) {
    return false;
  }
  // Only the uncompressed form 04 || X || Y, each coordinate at the curve's full field size.
  if (point.size() != 1 + 2 * curve.fieldSize || point[0] != kUncompressedForm) return false;
  gcry_mpi_t x = unsignedInteger(point.subspan(1, curve.fieldSize));
  gcry_mpi_t y = unsignedInteger(point.subspan(1 + curve.fieldSize, curve.fieldSize));
  bool onCurve = false;
  // The library reduces coordinates modulo p; a coordinate not below p is no field element.
  if (x != nullptr && y != nullptr && gcry_mpi_cmp(x, curve.prime) < 0 &&
      gcry_mpi_cmp(y, curve.prime) < 0) {
    // Affine coordinates: Z = 1. The point copies the values into its own room.
    gcry_mpi_point_set(curve.point, x, y, curve.one);
    onCurve = gcry_mpi_ec_curve_point(curve.point, curve.context) != 0;
  }
  gcry_mpi_release(x);
  gcry_mpi_release(y);
  return onCurve;
}

}  // namespace certlist
