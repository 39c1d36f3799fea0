#pragma once

// Points of the NIST prime curves for key tests, as hexadecimal: each curve's base point G in
// the uncompressed form 04 || X || Y (SEC 2), and variations of it. A space separates X and Y.

namespace certlist::testing {

inline constexpr const char* kP224Generator =
    "04 b70e0cbd6bb4bf7f321390b94a03c1d356c21122343280d6115c1d21 "
    "bd376388b5f723fb4c22dfe6cd4375a05a07476444d5819985007e34";

inline constexpr const char* kP256Generator =
    "04 6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296 "
    "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5";
// -G: the same X with p - Y, also on the curve.
inline constexpr const char* kP256NegatedGenerator =
    "04 6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296 "
    "b01cbd1c01e58065711814b583f061e9d431cca994cea1313449bf97c840ae0a";
// G with the last octet of Y one higher: off the curve.
inline constexpr const char* kP256OffCurve =
    "04 6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296 "
    "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f6";
// X equal to the field prime p.
inline constexpr const char* kP256XIsPrime =
    "04 ffffffff00000001000000000000000000000000ffffffffffffffffffffffff "
    "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5";

inline constexpr const char* kP384Generator =
    "04 "
    "aa87ca22be8b05378eb1c71ef320ad746e1d3b628ba79b98"
    "59f741e082542a385502f25dbf55296c3a545e3872760ab7 "
    "3617de4a96262c6f5d9e98bf9292dc29f8f41dbd289a147c"
    "e9da3113b5f0b8c00a60b1ce1d7e819d7a431d7c90ea0e5f";

inline constexpr const char* kP521Generator =
    "04 "
    "00c6858e06b70404e9cd9e3ecb662395b4429c648139053fb521f828af606b4d3d"
    "baa14b5e77efe75928fe1dc127a2ffa8de3348b3c1856a429bf97e7e31c2e5bd66 "
    "011839296a789a3bc0045c8a5fb42c7d1bd998f54449579b446817afbd17273e66"
    "2c97ee72995ef42640c550b9013fad0761353c7086a272c24088be94769fd16650";
// X + p and Y + p fit in the 66 octets of P-521 and are congruent to G's coordinates, but are not
// below p.
inline constexpr const char* kP521XAbovePrime =
    "04 "
    "02c6858e06b70404e9cd9e3ecb662395b4429c648139053fb521f828af606b4d3d"
    "baa14b5e77efe75928fe1dc127a2ffa8de3348b3c1856a429bf97e7e31c2e5bd65 "
    "011839296a789a3bc0045c8a5fb42c7d1bd998f54449579b446817afbd17273e66"
    "2c97ee72995ef42640c550b9013fad0761353c7086a272c24088be94769fd16650";
inline constexpr const char* kP521YAbovePrime =
    "04 "
    "00c6858e06b70404e9cd9e3ecb662395b4429c648139053fb521f828af606b4d3d"
    "baa14b5e77efe75928fe1dc127a2ffa8de3348b3c1856a429bf97e7e31c2e5bd66 "
    "031839296a789a3bc0045c8a5fb42c7d1bd998f54449579b446817afbd17273e66"
    "2c97ee72995ef42640c550b9013fad0761353c7086a272c24088be94769fd1664f";

}  // namespace certlist::testing
