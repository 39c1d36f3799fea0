#include "platform/elliptic_curve.h"

#include <gtest/gtest.h>

#include <ostream>

#include "certificates/curve_points.h"
#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::hex;
using testing::Octets;
using testing::view;

struct PointRow {
  const char* name;
  NamedCurve curve;
  const char* point;
  bool onCurve;
};

// Names the row in the test output.
void PrintTo(const PointRow& row, std::ostream* os) {
  *os << row.name;
}

class EllipticCurveTest : public ::testing::TestWithParam<PointRow> {};

TEST_P(EllipticCurveTest, TestsTheCurveEquation) {
  const Octets point = hex(GetParam().point);
  EXPECT_EQ(isPointOnNamedCurve(GetParam().curve, view(point)), GetParam().onCurve)
      << GetParam().name << ": " << GetParam().point;
}

INSTANTIATE_TEST_SUITE_P(
    NamedCurves, EllipticCurveTest,
    ::testing::Values(
        PointRow{"P-224 G", NamedCurve::kP224, testing::kP224Generator, true},
        PointRow{"P-256 G", NamedCurve::kP256, testing::kP256Generator, true},
        PointRow{"P-256 -G", NamedCurve::kP256, testing::kP256NegatedGenerator, true},
        PointRow{"P-384 G", NamedCurve::kP384, testing::kP384Generator, true},
        PointRow{"P-521 G", NamedCurve::kP521, testing::kP521Generator, true},
        PointRow{"P-256 G, Y changed", NamedCurve::kP256, testing::kP256OffCurve, false},
        // A point of one curve is no point of another.
        PointRow{"P-256 G on P-224", NamedCurve::kP224, testing::kP256Generator, false},
        PointRow{"P-224 G on P-256", NamedCurve::kP256, testing::kP224Generator, false},
        // Coordinates congruent to G's but not below p are refused here too.
        PointRow{"P-521 X + p", NamedCurve::kP521, testing::kP521XAbovePrime, false},
        PointRow{"P-521 Y + p", NamedCurve::kP521, testing::kP521YAbovePrime, false},
        // Whatever the caller should have refused yields false, not a crash.
        PointRow{"empty", NamedCurve::kP256, "", false},
        PointRow{"infinity", NamedCurve::kP256, "00", false},
        PointRow{"P-256 G compressed", NamedCurve::kP256,
                 "03 6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296", false}));

}  // namespace
}  // namespace certlist
