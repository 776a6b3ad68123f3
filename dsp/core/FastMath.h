#pragma once

#include <cstdint>
#include <cstring>

// Inline stand-ins for library calls on per-sample paths. They work in double
// precision and stay within a few units of the last place of the exact
// result, so the float signals they feed come out as with the library; they
// avoid the call, the rounding-mode save and restore and the special-case
// handling of the library versions. (The magic-constant rounding below
// relies on strict IEEE arithmetic: no -ffast-math.)
namespace fastmath
{
// sin (2 pi phase) for any finite phase (below 2^51 in magnitude), within
// 1e-15 of the exact value.
inline double sinTwoPi (double phase) noexcept
{
    // Nearest whole number by the magic-constant trick, so t lies in -0.5 .. 0.5.
    constexpr double roundingShift = 6755399441055744.0; // 1.5 x 2^52
    const double whole = (phase + roundingShift) - roundingShift;
    const double t = phase - whole;

    // sin is odd, and symmetric about a quarter turn: fold into 0 .. 0.25.
    const double a = t < 0.0 ? -t : t;
    const double folded = 0.5 - a;
    const double u = a < folded ? a : folded;

    // Taylor series to x^21 on 0 .. pi/2, sin x = x - x^3 p (x^2) with
    // p = 1/3! - x^2/5! + x^4/7! - ...; the first omitted term is below 2e-18.
    const double x = 6.283185307179586 * u;
    const double x2 = x * x;
    double p = -1.9572941063391263e-20;   // -1/21!
    p = p * x2 + 8.2206352466243295e-18;  //  1/19!
    p = p * x2 - 2.8114572543455206e-15;  // -1/17!
    p = p * x2 + 7.6471637318198164e-13;  //  1/15!
    p = p * x2 - 1.6059043836821613e-10;  // -1/13!
    p = p * x2 + 2.5052108385441720e-08;  //  1/11!
    p = p * x2 - 2.7557319223985893e-06;  // -1/9!
    p = p * x2 + 1.9841269841269841e-04;  //  1/7!
    p = p * x2 - 8.3333333333333333e-03;  // -1/5!
    p = p * x2 + 1.6666666666666666e-01;  //  1/3!
    const double s = x - x * x2 * p;
    return t < 0.0 ? -s : s;
}
// log (1 + x) for 0 <= x <= 4, in double, within two units of the last place
// of the library's log1p: the classic reduction of 1 + x to 2^k (1 + f) with
// 1 + f near 1 and a rational series on s = f / (2 + f), without the
// library's correction for the rounding of 1 + x (one division fewer). The
// voice lanes' log1pShort runs the same operations, so both round alike.
inline double log1pShort (double x) noexcept
{
    uint64_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    const auto xHigh = (int32_t) (uint32_t) (bits >> 32);
    const double u = 1.0 + x;
    std::memcpy (&bits, &u, sizeof bits);
    const auto high = (uint32_t) (bits >> 32);
    const int32_t k0 = (int32_t) (high >> 20) - 1023;
    const uint32_t mantissaHigh = high & 0x000fffffu;
    const bool upper = (int32_t) mantissaHigh >= 0x6a09e;
    const uint64_t reducedBits = ((uint64_t) (mantissaHigh | (upper ? 0x3fe00000u : 0x3ff00000u)) << 32)
                                 | (bits & 0xffffffffu);
    double m;
    std::memcpy (&m, &reducedBits, sizeof m);
    const bool small = xHigh < 0x3fda827a;
    const double f = small ? x : m - 1.0;
    const int32_t k = small ? 0 : (upper ? k0 + 1 : k0);

    const double halfSquare = 0.5 * f * f;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double r = z
                     * (6.666666666666735130e-01
                        + z
                              * (3.999999999940941908e-01
                                 + z
                                       * (2.857142874366239149e-01
                                          + z
                                                * (2.222219843214978396e-01
                                                   + z
                                                         * (1.818357216161805012e-01
                                                            + z * (1.531383769920937332e-01 + z * 1.479819860511658591e-01))))));
    const double kd = (double) k;
    return kd * 6.93147180369123816490e-01 - ((halfSquare - (s * (halfSquare + r) + kd * 1.90821492927058770002e-10)) - f);
}
} // namespace fastmath
