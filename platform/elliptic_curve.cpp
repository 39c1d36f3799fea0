#include "platform/elliptic_curve.h"

#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <cstdint>
#include <memory>

namespace certlist {

namespace {

constexpr std::uint8_t kUncompressedForm = 0x04;

struct PointDeleter {
  void operator()(EC_POINT* point) const { EC_POINT_free(point); }
};

int curveNid(NamedCurve curve) {
  switch (curve) {
    case NamedCurve::kP224:
      return NID_secp224r1;
    case NamedCurve::kP256:
      return NID_X9_62_prime256v1;
    case NamedCurve::kP384:
      return NID_secp384r1;
    case NamedCurve::kP521:
      return NID_secp521r1;
  }
  return NID_undef;
}

// Building a group is costly next to decoding one point, so each is built once and kept for the
// life of the process; a group is only read after it is built.
const EC_GROUP* namedGroup(NamedCurve curve) {
  static const EC_GROUP* const kGroups[] = {
      EC_GROUP_new_by_curve_name(curveNid(NamedCurve::kP224)),
      EC_GROUP_new_by_curve_name(curveNid(NamedCurve::kP256)),
      EC_GROUP_new_by_curve_name(curveNid(NamedCurve::kP384)),
      EC_GROUP_new_by_curve_name(curveNid(NamedCurve::kP521)),
  };
  return kGroups[static_cast<int>(curve)];
}

}  // namespace

bool isPointOnNamedCurve(NamedCurve curve, Bytes point) {
  // libcrypto would also decode the compressed and hybrid forms and the point at infinity.
  if (point.empty() || point[0] != kUncompressedForm) return false;
  const EC_GROUP* group = namedGroup(curve);
  if (group == nullptr) return false;
  const std::unique_ptr<EC_POINT, PointDeleter> decoded(EC_POINT_new(group));
  if (!decoded) return false;
  // Decoding onto the group refuses a point off the curve; the explicit test states the intent.
  if (EC_POINT_oct2point(group, decoded.get(), point.data(), point.size(), nullptr) != 1) {
    return false;
  }
  return EC_POINT_is_on_curve(group, decoded.get(), nullptr) == 1;
}

}  // namespace certlist
