#pragma once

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
} // namespace fastmath
