/*
 * Runs lane-generic code on a single voice by wrapping one float, double, 32-bit integer or bool
 * in a struct and giving it the operators and named functions that such code calls on the wider
 * lanes. A template such as LfoLanes asks LanesOf<1> for F1, then takes D1, U1, M1 and the loads
 * and stores from Wide<F1>. Comparisons produce masks and select consumes them, with both choices
 * worked out beforehand as on wide lanes. Nothing here keeps state between calls.
 */
#pragma once

#include "dsp/core/FastMath.h"
#include "dsp/lanes/WideLanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// A single lane with the interface of F4/D4/U4/M4, for code written for any
// lane count that runs with one voice live: plain scalar arithmetic, so a
// voice alone pays for itself and not for three idle lanes beside it. The
// special functions are the ones the scalar voice calls.
namespace lanes
{
inline namespace TYVESSA_LANES_ISA
{
struct F1
{
    float v;
};
struct D1
{
    double v;
};
struct U1
{
    uint32_t v;
};
// A plain bool, not an all-ones bit pattern as in the SSE masks, so combine it through the
// operators below and not by bit tricks.
struct M1
{
    bool v;
};

inline F1 operator+ (F1 a, F1 b) noexcept { return { a.v + b.v }; }
inline F1 operator- (F1 a, F1 b) noexcept { return { a.v - b.v }; }
inline F1 operator* (F1 a, F1 b) noexcept { return { a.v * b.v }; }
inline F1 operator/ (F1 a, F1 b) noexcept { return { a.v / b.v }; }
// A NaN on either side makes each of these comparisons false, == included, so x == x is false just
// for NaN.
inline M1 operator< (F1 a, F1 b) noexcept { return { a.v < b.v }; }
inline M1 operator> (F1 a, F1 b) noexcept { return { a.v > b.v }; }
inline M1 operator<= (F1 a, F1 b) noexcept { return { a.v <= b.v }; }
inline M1 operator>= (F1 a, F1 b) noexcept { return { a.v >= b.v }; }
inline M1 operator== (F1 a, F1 b) noexcept { return { a.v == b.v }; }

inline D1 operator+ (D1 a, D1 b) noexcept { return { a.v + b.v }; }
inline D1 operator- (D1 a, D1 b) noexcept { return { a.v - b.v }; }
inline D1 operator* (D1 a, D1 b) noexcept { return { a.v * b.v }; }
inline D1 operator/ (D1 a, D1 b) noexcept { return { a.v / b.v }; }
inline M1 operator< (D1 a, D1 b) noexcept { return { a.v < b.v }; }
inline M1 operator> (D1 a, D1 b) noexcept { return { a.v > b.v }; }
inline M1 operator<= (D1 a, D1 b) noexcept { return { a.v <= b.v }; }
inline M1 operator>= (D1 a, D1 b) noexcept { return { a.v >= b.v }; }

inline M1 operator& (M1 a, M1 b) noexcept { return { a.v && b.v }; }
inline M1 operator| (M1 a, M1 b) noexcept { return { a.v || b.v }; }
inline M1 operator! (M1 a) noexcept { return { ! a.v }; }
// With one lane, any and all are the same test; generic code still needs both names.
inline bool any (M1 m) noexcept { return m.v; }
inline bool all (M1 m) noexcept { return m.v; }

// Both a and b are evaluated before the choice, so select cannot guard a step that must not run.
inline F1 select (M1 m, F1 a, F1 b) noexcept { return m.v ? a : b; }
inline D1 select (M1 m, D1 a, D1 b) noexcept { return m.v ? a : b; }
inline U1 select (M1 m, U1 a, U1 b) noexcept { return m.v ? a : b; }

// As minps and maxps: b when either is NaN.
inline F1 minOf (F1 a, F1 b) noexcept { return { a.v < b.v ? a.v : b.v }; }
// Argument order matters for NaN: maxOf (x, k) turns a NaN x into k, while maxOf (k, x) keeps the
// NaN.
inline F1 maxOf (F1 a, F1 b) noexcept { return { a.v > b.v ? a.v : b.v }; }
inline F1 abs (F1 a) noexcept { return { std::fabs (a.v) }; }
inline F1 neg (F1 a) noexcept { return { -a.v }; }
// The size comes from b and the sign from a: withSignOf (-2, 5) is -5.
inline F1 withSignOf (F1 a, F1 b) noexcept { return { std::copysign (b.v, a.v) }; }
// Infinity exceeds FLT_MAX and NaN fails every ordered comparison, so one test rejects both.
inline M1 isFinite (F1 a) noexcept { return { std::fabs (a.v) <= FLT_MAX }; }
inline F1 rationalTanh (F1 x) noexcept
{
    // The input is held at 3 because the quotient reaches 1 there: 3 * (27 + 9) / (27 + 81) = 1.
    // NaN fails both tests and passes through.
    const float c = 3.0f < x.v ? 3.0f : (-3.0f > x.v ? -3.0f : x.v);
    const float c2 = c * c;
    return { c * (27.0f + c2) / (27.0f + 9.0f * c2) };
}

inline D1 absD (D1 a) noexcept { return { std::fabs (a.v) }; }
inline D1 negD (D1 a) noexcept { return { -a.v }; }
inline M1 isFiniteD (D1 a) noexcept { return { std::fabs (a.v) <= 1.7976931348623157e308 }; }
inline D1 toDouble (F1 x) noexcept { return { (double) x.v }; }
inline F1 toFloat (D1 x) noexcept { return { (float) x.v }; }
// The first argument only picks the overload; its value is ignored.
inline D1 splatLike (D1, double x) noexcept { return { x }; }

inline U1 operator^ (U1 a, U1 b) noexcept { return { a.v ^ b.v }; }
inline U1 operator+ (U1 a, U1 b) noexcept { return { a.v + b.v }; }
inline U1 operator- (U1 a, U1 b) noexcept { return { a.v - b.v }; }
inline U1 operator& (U1 a, U1 b) noexcept { return { a.v & b.v }; }
inline U1 operator| (U1 a, U1 b) noexcept { return { a.v | b.v }; }
template <int n>
inline U1 shiftLeft (U1 a) noexcept { return { a.v << n }; }
template <int n>
inline U1 shiftRight (U1 a) noexcept { return { a.v >> n }; }
inline M1 equal (U1 a, U1 b) noexcept { return { a.v == b.v }; }
// 0xffffffff reads as -1 here and so is less than 0, though it is the largest unsigned value.
inline M1 lessSigned (U1 a, U1 b) noexcept { return { (int32_t) a.v < (int32_t) b.v }; }
inline D1 signedToDouble (U1 a) noexcept { return { (double) (int32_t) a.v }; }
inline U1 floatAsBits (F1 a) noexcept
{
    // Copies the bit pattern where a cast would convert the value: 1.0f gives 0x3f800000, not 1.
    U1 r;
    std::memcpy (&r.v, &a.v, sizeof r.v);
    return r;
}

inline D1 sinTwoPi (D1 phase) noexcept { return { fastmath::sinTwoPi (phase.v) }; }
inline D1 log1p (D1 x) noexcept { return { std::log1p (x.v) }; }
inline D1 log1pShort (D1 x) noexcept { return { fastmath::log1pShort (x.v) }; }
// Positive x is held at 0 and gives 1; anything below -87 gives 0 without calling std::exp.
inline F1 expNegative (F1 x) noexcept { return { x.v < -87.0f ? (x.v == x.v ? 0.0f : x.v) : std::exp (x.v < 0.0f ? x.v : 0.0f) }; }

template <>
struct LanesOf<1>
{
    using V = F1;
};

template <>
struct Pack<F1>
{
    using Mask = M1;
    static constexpr int width = 1;
    static F1 splat (float x) noexcept { return { x }; }
    static F1 make (const float* v) noexcept { return { v[0] }; }
    static void store (F1 x, float* out) noexcept { out[0] = x.v; }
    static M1 mask (const bool* b) noexcept { return { b[0] }; }
};

template <>
struct Wide<F1>
{
    using D = D1;
    using U = U1;
    using M = M1;
    static constexpr int width = 1;
    static F1 load (const float* p) noexcept { return { p[0] }; }
    static D1 loadD (const double* p) noexcept { return { p[0] }; }
    static U1 loadU (const uint32_t* p) noexcept { return { p[0] }; }
    // The conversion keeps the bits: -1 is held as 0xffffffff, and storeI hands back -1.
    static U1 loadI (const int32_t* p) noexcept { return { (uint32_t) p[0] }; }
    static void store (F1 x, float* p) noexcept { p[0] = x.v; }
    static void storeD (D1 x, double* p) noexcept { p[0] = x.v; }
    static void storeU (U1 x, uint32_t* p) noexcept { p[0] = x.v; }
    static void storeI (U1 x, int32_t* p) noexcept { p[0] = (int32_t) x.v; }
    static M1 mask (const bool* b) noexcept { return { b[0] }; }
    static void storeMask (M1 m, bool* b) noexcept { b[0] = m.v; }
    static F1 splat (float x) noexcept { return { x }; }
    static D1 splatD (double x) noexcept { return { x }; }
    static U1 splatU (uint32_t x) noexcept { return { x }; }
};
} // namespace TYVESSA_LANES_ISA
} // namespace lanes
