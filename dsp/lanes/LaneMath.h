#pragma once

#include "dsp/lanes/LaneBits.h"

#include <cfloat>
#include <limits>

// Single-precision 2^x, log2, pow, sine and tanh over all the lanes of a
// float lane type at once (F1, F4, F8, F16), for the per-sample paths where
// the library's scalar calls, lane by lane, would cost more than everything
// around them. Each reduces its argument to a short interval and evaluates
// a polynomial fitted there (near-minimax, from a Chebyshev fit), then puts
// the reduction back: a few units of the last place from the exact value,
// so within about 1e-7 relative of the library over the voices' ranges,
// though not always to the bit. The special cases follow the library where
// it matters for a signal: NaN stays NaN, infinities and zeros give the
// library's limits, and results below 2^-126 (which the audio thread's
// flush-to-zero would drop anyway) are 0.
namespace lanes
{
inline namespace TYVESSA_LANES_ISA
{
namespace lanemath
{
    // Adding 1.5 x 2^23 to a float below 2^22 in magnitude rounds it to a
    // whole number, and leaves that number in the low bits of the sum.
    constexpr float wholeShift = 12582912.0f;
    constexpr float wholeLimit = 4194304.0f; // 2^22
    constexpr float infinity = std::numeric_limits<float>::infinity();
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

    // c0 + x (c1 + x (c2 + ...)): Horner's scheme, lowest coefficient first.
    template <typename V>
    inline V horner (V, float c) noexcept
    {
        return Wide<V>::splat (c);
    }
    template <typename V, typename... Higher>
    inline V horner (V x, float c, Higher... higher) noexcept
    {
        return Wide<V>::splat (c) + x * horner (x, higher...);
    }
} // namespace lanemath

namespace lanemath
{
    // The whole number at or below v, with v held to -126 .. 128 first (a
    // NaN passes: the limits go on the right of min and max).
    template <typename V>
    inline V wholeBelow (V v) noexcept
    {
        using L = Wide<V>;
        const V held = minOf (L::splat (127.99999f), maxOf (L::splat (-126.0f), v));
        const V shift = L::splat (wholeShift);
        const V nearest = (held + shift) - shift;
        return select (nearest > held, nearest - L::splat (1.0f), nearest);
    }

    // 2^whole x 2^f for whole in -126 .. 127 and f about 0 .. 1.
    template <typename V>
    inline V scaledExp2 (V whole, V f) noexcept
    {
        using L = Wide<V>;
        // 2^f on 0 .. 1, within 3e-9.
        const V p = horner (f, 1.0f, 6.93146933e-1f, 2.40230454e-1f, 5.54806302e-2f, 9.68418631e-3f, 1.23913318e-3f,
                            2.18657848e-4f);
        // 2^whole straight into the exponent field: (whole + 127) << 23, the
        // shift's own bits falling off the top.
        const V scale = bitsAsFloat (shiftLeft<23> (floatAsBits (whole + L::splat (wholeShift)) + L::splatU (127u)));
        return p * scale;
    }

    // +inf from 128 on, 0 below -126, r between.
    template <typename V>
    inline V exp2Limits (V v, V r) noexcept
    {
        using L = Wide<V>;
        return select (v >= L::splat (128.0f), L::splat (infinity), select (v < L::splat (-126.0f), L::splat (0.0f), r));
    }

    // log2 x = exponent + mantissa for a positive finite x: the exponent a
    // whole number, the mantissa's logarithm within half of 0 .. 1.
    template <typename V>
    struct Log2Parts
    {
        V exponent, mantissa;
    };

    template <typename V>
    inline Log2Parts<V> log2Parts (V x) noexcept
    {
        using L = Wide<V>;
        // Subnormals are brought up by 2^24 first.
        const auto subnormal = x < L::splat (FLT_MIN);
        const V xs = select (subnormal, x * L::splat (16777216.0f), x);
        const auto bits = floatAsBits (xs);

        // The exponent field as a float: the field under the bits of 2^23.
        const V field = bitsAsFloat (shiftRight<23> (bits) | L::splatU (0x4b000000u)) - L::splat (8388608.0f);
        const V mantissa = bitsAsFloat ((bits & L::splatU (0x007fffffu)) | L::splatU (0x3f800000u)); // 1 .. 2
        // Around 1 (sqrt 0.5 .. sqrt 2), so that s below stays small.
        const auto upper = mantissa > L::splat (1.41421356f);
        const V m = select (upper, mantissa * L::splat (0.5f), mantissa);
        const V exponent = (field + select (subnormal, L::splat (-151.0f), L::splat (-127.0f)))
                           + select (upper, L::splat (1.0f), L::splat (0.0f));

        // log2 m = s R (s^2) with s = (m - 1) / (m + 1), |s| <= 0.1716; R within 7e-10.
        const V s = (m - L::splat (1.0f)) / (m + L::splat (1.0f));
        return { exponent, s * horner (s * s, 2.88539008f, 9.61798839e-1f, 5.76715186e-1f, 4.31717697e-1f) };
    }
} // namespace lanemath

// 2^x: +inf from 128 on, 0 below -126.
template <typename V>
inline V exp2Lanes (V x) noexcept
{
    using namespace lanemath;
    const V whole = wholeBelow (x);
    return exp2Limits (x, scaledExp2 (whole, x - whole)); // x - whole exactly
}

// log2 x: -inf at 0 (either sign), NaN below 0, +inf at +inf.
template <typename V>
inline V log2Lanes (V x) noexcept
{
    using L = Wide<V>;
    using namespace lanemath;
    const Log2Parts<V> parts = log2Parts (x);
    const V y = parts.exponent + parts.mantissa;
    // NaN fails both tests below and so gives NaN.
    const V finite = select (x < L::splat (infinity), y, L::splat (infinity));
    return select (x > L::splat (0.0f), finite,
                   select (x == L::splat (0.0f), L::splat (-infinity), L::splat (notANumber)));
}

// x^y as 2^(y log2 |x|), with the library's cases: x^0 = 1^y = 1 (NaN
// included), (-1)^(+-inf) = 1, a negative x gives NaN unless y is whole (and
// then the sign of an odd power), 0 and inf give their limits. Exponents of
// 2^22 and beyond count as even whole numbers. The product y log2 |x| is
// carried in two parts, so that its rounding does not grow with it: the
// error stays within about 1e-7 |y| relative, however small or large the
// result.
template <typename V>
inline V powLanes (V x, V y) noexcept
{
    using L = Wide<V>;
    using namespace lanemath;
    const V a = abs (x);
    const Log2Parts<V> parts = log2Parts (a);
    // y with its low 8 bits cleared times the exponent (at most 8 bits) is
    // exact; the rest is small.
    const V high = bitsAsFloat (floatAsBits (y) & L::splatU (0xffffff00u));
    const V exact = high * parts.exponent;
    const V rest = (y - high) * parts.exponent + y * parts.mantissa;
    const V v = exact + rest;
    const V whole = wholeBelow (v);
    V r = exp2Limits (v, scaledExp2 (whole, (exact - whole) + rest));

    // Zero, infinite or NaN bases and infinite or NaN powers take the plain
    // product, which gives their limits.
    const auto ordinary = (a > L::splat (0.0f)) & (a < L::splat (infinity)) & (abs (y) < L::splat (infinity));
    if (! all (ordinary))
        r = select (ordinary, r, exp2Lanes (y * log2Lanes (a)));

    const V shift = L::splat (wholeShift);
    const auto small = abs (y) < L::splat (wholeLimit);
    const V nearest = (y + shift) - shift;
    const auto wholePower = (! small) | (nearest == y);
    const V half = nearest * L::splat (0.5f);
    const auto odd = small & wholePower & ! (((half + shift) - shift) == half);
    const auto signBit = withSignOf (x, L::splat (1.0f)) < L::splat (0.0f); // -0 too
    r = select (signBit & odd, neg (r), r);
    r = select ((x < L::splat (0.0f)) & ! wholePower, L::splat (notANumber), r);

    const V one = L::splat (1.0f);
    const auto unit = (y == L::splat (0.0f)) | (x == one) | ((x == neg (one)) & (abs (y) == L::splat (infinity)));
    return select (unit, one, r);
}

// sin (2 pi t), t in turns: the whole turns come off exactly, so the result
// is as accurate near the zeros as anywhere. 0 where |t| >= 2^22 (every float
// there is a multiple of half a turn), NaN for infinities.
template <typename V>
inline V sinTurnsLanes (V t) noexcept
{
    using L = Wide<V>;
    using namespace lanemath;
    const V shift = L::splat (wholeShift);
    const V u = t - ((t + shift) - shift); // -0.5 .. 0.5
    const V a = abs (u);
    // sin is symmetric about the quarter turn: fold into 0 .. 0.25.
    const V folded = minOf (a, L::splat (0.5f) - a);
    // sin (2 pi v) = v P (v^2) on 0 .. 0.25, within 7e-9.
    const V p = horner (folded * folded, 6.28318528f, -4.13416806e1f, 8.16024764e1f, -7.65811726e1f, 3.97598271e1f);
    const V s = withSignOf (u, folded * p);
    return select (abs (t) < L::splat (wholeLimit), s, t * L::splat (0.0f));
}

// sin x for an angle x from 0 to a little over 2 pi radians, as phase
// accumulators keep it. The nearest zero of the sine comes off in two parts
// (pi's float and the rest), the first exactly, so the result is as
// accurate near the zeros as anywhere: within a few units of the last place
// of the library's sinf.
template <typename V>
inline V sinOneTurnLanes (V x) noexcept
{
    using L = Wide<V>;
    const V piHigh = L::splat (3.14159274f), piLow = L::splat (-8.74227766e-8f);
    const V fromHalf = (piHigh - x) + piLow; // sin x = sin (pi - x)
    const V fromWhole = (x - (piHigh + piHigh)) - (piLow + piLow); // sin x = sin (x - 2 pi)
    const V r = select (x <= L::splat (1.57079637f), x, select (x <= L::splat (4.71238899f), fromHalf, fromWhole));
    // sin r = r + r^3 Q (r^2), the quarter-turn fit in radians; r itself is
    // exact, so only the small correction rounds.
    const V z = r * r;
    return r + r * (z * lanemath::horner (z, -1.66666579e-1f, 8.33305017e-3f, -1.98090174e-4f, 2.60510764e-6f));
}

namespace lanemath
{
// tanh x = x + x^3 T (x^2) for |x| < 0.625, T within 1.3e-7 of its own value;
// keeps the sign of -0.
template <typename V>
inline V tanhNear (V x) noexcept
{
    const V z = x * x;
    const V t = horner (z, -3.33333289e-1f, 1.33327697e-1f, -5.38509096e-2f, 2.09971790e-2f, -6.09671417e-3f);
    return x * (Wide<V>::splat (1.0f) + z * t);
}
} // namespace lanemath

// tanh x: an odd polynomial near 0, 1 - 2 / (e^2|x| + 1) beyond.
template <typename V>
inline V tanhLanes (V x) noexcept
{
    using L = Wide<V>;
    const V a = abs (x);
    const V near = lanemath::tanhNear (x);
    const V e = exp2Lanes (a * L::splat (2.88539008f)); // e^(2 |x|); +inf far out, where tanh is 1
    const V far = L::splat (1.0f) - L::splat (2.0f) / (e + L::splat (1.0f));
    return select (a < L::splat (0.625f), near, withSignOf (x, far));
}

// tanhLanes x, the same values lane for lane, at less cost for a signal
// that mostly stays below 0.625 in magnitude: where every lane of x does,
// the odd polynomial alone gives them, and the exponential and the division
// of the far branch are left out. A group with any lane beyond (or NaN)
// takes tanhLanes whole.
template <typename V>
inline V tanhLanesMostlyNear (V x) noexcept
{
    using L = Wide<V>;
    if (! all (abs (x) < L::splat (0.625f)))
        return tanhLanes (x);
    return lanemath::tanhNear (x);
}
} // namespace TYVESSA_LANES_ISA
} // namespace lanes
