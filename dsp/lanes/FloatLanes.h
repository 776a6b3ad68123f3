#pragma once

// Four floats handled together: the arithmetic of each lane is exactly the
// single-precision arithmetic of scalar code (no fused multiply-add, no
// reassociation), so a lane gives bit for bit what the scalar code gives.
// SSE2 where the target has it, plain arrays elsewhere.

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
 #define TYVESSA_FLOAT_LANES_SSE2 1
 #include <emmintrin.h>
#endif

#include <cfloat>
#include <cmath>

// A file that defines TYVESSA_LANES_AVX2 (and builds its functions for
// AVX2) gets the eight-float lanes and the four-double lanes in single
// 256-bit registers. Its lanes live in their own inline namespace, so that
// the two builds of the same inline functions never stand in for each other.
// A file that also defines TYVESSA_LANES_AVX512 (and builds for AVX-512F,
// DQ, BW and VL) gets the sixteen-float lanes in single 512-bit registers
// besides, in an inline namespace of their own.
#if defined(TYVESSA_LANES_AVX512)
 #include <immintrin.h>
 #define TYVESSA_LANES_ISA avx512
#elif defined(TYVESSA_LANES_AVX2)
 #include <immintrin.h>
 #define TYVESSA_LANES_ISA avx2
#else
 #define TYVESSA_LANES_ISA baseline
#endif

namespace lanes
{
inline namespace TYVESSA_LANES_ISA
{
#if TYVESSA_FLOAT_LANES_SSE2
struct F4
{
    __m128 v;
};

// A per-lane condition: all bits set where true.
struct M4
{
    __m128 v;
};

inline F4 splat (float x) noexcept { return { _mm_set1_ps (x) }; }
inline F4 make (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
inline void store (F4 x, float* out) noexcept { _mm_storeu_ps (out, x.v); }

inline F4 operator+ (F4 a, F4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
inline F4 operator- (F4 a, F4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
inline F4 operator* (F4 a, F4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
inline F4 operator/ (F4 a, F4 b) noexcept { return { _mm_div_ps (a.v, b.v) }; }

// Ordered comparisons: false for a NaN lane, as in scalar code.
inline M4 operator< (F4 a, F4 b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
inline M4 operator> (F4 a, F4 b) noexcept { return { _mm_cmpgt_ps (a.v, b.v) }; }
inline M4 operator<= (F4 a, F4 b) noexcept { return { _mm_cmple_ps (a.v, b.v) }; }
inline M4 operator>= (F4 a, F4 b) noexcept { return { _mm_cmpge_ps (a.v, b.v) }; }

inline M4 operator& (M4 a, M4 b) noexcept { return { _mm_and_ps (a.v, b.v) }; }

// where ? a : b, lane by lane (a mask lane is all ones or all zeros, so the
// blend's sign test and the bitwise form agree).
inline F4 select (M4 where, F4 a, F4 b) noexcept
{
 #if defined(TYVESSA_LANES_AVX2)
    return { _mm_blendv_ps (b.v, a.v, where.v) };
 #else
    return { _mm_or_ps (_mm_and_ps (where.v, a.v), _mm_andnot_ps (where.v, b.v)) };
 #endif
}

// a < b ? a : b and a > b ? a : b: b when either is NaN, as the SSE
// instructions define it (and as std::min (b, a) and std::max (b, a) read).
inline F4 minOf (F4 a, F4 b) noexcept { return { _mm_min_ps (a.v, b.v) }; }
inline F4 maxOf (F4 a, F4 b) noexcept { return { _mm_max_ps (a.v, b.v) }; }

inline F4 abs (F4 a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }
// The sign bit of a on b (b non-negative).
inline F4 withSignOf (F4 a, F4 b) noexcept { return { _mm_or_ps (_mm_and_ps (_mm_set1_ps (-0.0f), a.v), b.v) }; }
inline bool any (M4 m) noexcept { return _mm_movemask_ps (m.v) != 0; }
inline bool all (M4 m) noexcept { return _mm_movemask_ps (m.v) == 0xf; }
inline M4 laneMask (bool a, bool b, bool c, bool d) noexcept
{
    return { _mm_castsi128_ps (_mm_setr_epi32 (a ? -1 : 0, b ? -1 : 0, c ? -1 : 0, d ? -1 : 0)) };
}
#else
struct F4
{
    float v[4];
};

struct M4
{
    bool v[4];
};

template <typename Op>
inline F4 each (F4 a, F4 b, Op op) noexcept
{
    return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } };
}

template <typename Op>
inline M4 test (F4 a, F4 b, Op op) noexcept
{
    return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } };
}

inline F4 splat (float x) noexcept { return { { x, x, x, x } }; }
inline F4 make (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
inline void store (F4 x, float* out) noexcept
{
    for (int i = 0; i < 4; ++i)
        out[i] = x.v[i];
}

inline F4 operator+ (F4 a, F4 b) noexcept { return each (a, b, [] (float x, float y) { return x + y; }); }
inline F4 operator- (F4 a, F4 b) noexcept { return each (a, b, [] (float x, float y) { return x - y; }); }
inline F4 operator* (F4 a, F4 b) noexcept { return each (a, b, [] (float x, float y) { return x * y; }); }
inline F4 operator/ (F4 a, F4 b) noexcept { return each (a, b, [] (float x, float y) { return x / y; }); }

inline M4 operator< (F4 a, F4 b) noexcept { return test (a, b, [] (float x, float y) { return x < y; }); }
inline M4 operator> (F4 a, F4 b) noexcept { return test (a, b, [] (float x, float y) { return x > y; }); }
inline M4 operator<= (F4 a, F4 b) noexcept { return test (a, b, [] (float x, float y) { return x <= y; }); }
inline M4 operator>= (F4 a, F4 b) noexcept { return test (a, b, [] (float x, float y) { return x >= y; }); }

inline M4 operator& (M4 a, M4 b) noexcept { return { { a.v[0] && b.v[0], a.v[1] && b.v[1], a.v[2] && b.v[2], a.v[3] && b.v[3] } }; }

inline F4 select (M4 where, F4 a, F4 b) noexcept
{
    return { { where.v[0] ? a.v[0] : b.v[0], where.v[1] ? a.v[1] : b.v[1], where.v[2] ? a.v[2] : b.v[2],
               where.v[3] ? a.v[3] : b.v[3] } };
}

inline F4 minOf (F4 a, F4 b) noexcept { return each (a, b, [] (float x, float y) { return x < y ? x : y; }); }
inline F4 maxOf (F4 a, F4 b) noexcept { return each (a, b, [] (float x, float y) { return x > y ? x : y; }); }
inline F4 abs (F4 a) noexcept { return { { std::abs (a.v[0]), std::abs (a.v[1]), std::abs (a.v[2]), std::abs (a.v[3]) } }; }
inline F4 withSignOf (F4 a, F4 b) noexcept
{
    return { { std::copysign (b.v[0], a.v[0]), std::copysign (b.v[1], a.v[1]), std::copysign (b.v[2], a.v[2]),
               std::copysign (b.v[3], a.v[3]) } };
}

inline bool any (M4 m) noexcept { return m.v[0] || m.v[1] || m.v[2] || m.v[3]; }
inline bool all (M4 m) noexcept { return m.v[0] && m.v[1] && m.v[2] && m.v[3]; }
inline M4 laneMask (bool a, bool b, bool c, bool d) noexcept { return { { a, b, c, d } }; }
#endif

// Finite lanes: neither infinite nor NaN.
inline M4 isFinite (F4 a) noexcept { return abs (a) <= splat (FLT_MAX); }

// The shared soft saturator, lane by lane: exactly rationalTanh of each lane.
// The curve is exactly +-1 at +-3, so clamping the input there gives the
// flat ends; a NaN passes the clamp and stays NaN.
// The curve alone is rationalTanh only from -3 to 3.
inline F4 rationalTanhCurve (F4 x) noexcept
{
    const F4 x2 = x * x;
    return x * (splat (27.0f) + x2) / (splat (27.0f) + splat (9.0f) * x2);
}

inline F4 rationalTanh (F4 x) noexcept
{
    return rationalTanhCurve (minOf (splat (3.0f), maxOf (splat (-3.0f), x)));
}

#if defined(TYVESSA_LANES_AVX2)
// Eight lanes in one register.
struct F8
{
    __m256 v;
};

struct M8
{
    __m256 v;
};

inline F8 join (F4 lo, F4 hi) noexcept { return { _mm256_insertf128_ps (_mm256_castps128_ps256 (lo.v), hi.v, 1) }; }
inline F4 lowHalf (F8 x) noexcept { return { _mm256_castps256_ps128 (x.v) }; }
inline F4 highHalf (F8 x) noexcept { return { _mm256_extractf128_ps (x.v, 1) }; }
inline M8 join (M4 lo, M4 hi) noexcept { return { _mm256_insertf128_ps (_mm256_castps128_ps256 (lo.v), hi.v, 1) }; }
inline M4 lowHalf (M8 m) noexcept { return { _mm256_castps256_ps128 (m.v) }; }
inline M4 highHalf (M8 m) noexcept { return { _mm256_extractf128_ps (m.v, 1) }; }

inline F8 operator+ (F8 a, F8 b) noexcept { return { _mm256_add_ps (a.v, b.v) }; }
inline F8 operator- (F8 a, F8 b) noexcept { return { _mm256_sub_ps (a.v, b.v) }; }
inline F8 operator* (F8 a, F8 b) noexcept { return { _mm256_mul_ps (a.v, b.v) }; }
inline F8 operator/ (F8 a, F8 b) noexcept { return { _mm256_div_ps (a.v, b.v) }; }
inline M8 operator< (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_LT_OQ) }; }
inline M8 operator> (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_GT_OQ) }; }
inline M8 operator<= (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_LE_OQ) }; }
inline M8 operator>= (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_GE_OQ) }; }
inline M8 operator& (M8 a, M8 b) noexcept { return { _mm256_and_ps (a.v, b.v) }; }
inline F8 select (M8 where, F8 a, F8 b) noexcept { return { _mm256_blendv_ps (b.v, a.v, where.v) }; }
inline F8 minOf (F8 a, F8 b) noexcept { return { _mm256_min_ps (a.v, b.v) }; }
inline F8 maxOf (F8 a, F8 b) noexcept { return { _mm256_max_ps (a.v, b.v) }; }
inline F8 abs (F8 a) noexcept { return { _mm256_andnot_ps (_mm256_set1_ps (-0.0f), a.v) }; }
inline F8 withSignOf (F8 a, F8 b) noexcept { return { _mm256_or_ps (_mm256_and_ps (_mm256_set1_ps (-0.0f), a.v), b.v) }; }
inline bool any (M8 m) noexcept { return _mm256_movemask_ps (m.v) != 0; }
inline bool all (M8 m) noexcept { return _mm256_movemask_ps (m.v) == 0xff; }
inline M8 isFinite (F8 a) noexcept { return abs (a) <= F8 { _mm256_set1_ps (FLT_MAX) }; }
inline F8 rationalTanh (F8 x) noexcept
{
    const F8 c = minOf (F8 { _mm256_set1_ps (3.0f) }, maxOf (F8 { _mm256_set1_ps (-3.0f) }, x));
    const F8 c2 = c * c;
    return c * (F8 { _mm256_set1_ps (27.0f) } + c2) / (F8 { _mm256_set1_ps (27.0f) } + F8 { _mm256_set1_ps (9.0f) } * c2);
}
#else
// Two groups of four in lockstep: the same operations on eight lanes, written
// so that the two halves' dependency chains interleave in the instruction
// stream and the processor can overlap them.
struct F8
{
    F4 lo, hi;
};

struct M8
{
    M4 lo, hi;
};

inline F8 operator+ (F8 a, F8 b) noexcept { return { a.lo + b.lo, a.hi + b.hi }; }
inline F8 operator- (F8 a, F8 b) noexcept { return { a.lo - b.lo, a.hi - b.hi }; }
inline F8 operator* (F8 a, F8 b) noexcept { return { a.lo * b.lo, a.hi * b.hi }; }
inline F8 operator/ (F8 a, F8 b) noexcept { return { a.lo / b.lo, a.hi / b.hi }; }
inline M8 operator< (F8 a, F8 b) noexcept { return { a.lo < b.lo, a.hi < b.hi }; }
inline M8 operator> (F8 a, F8 b) noexcept { return { a.lo > b.lo, a.hi > b.hi }; }
inline M8 operator<= (F8 a, F8 b) noexcept { return { a.lo <= b.lo, a.hi <= b.hi }; }
inline M8 operator>= (F8 a, F8 b) noexcept { return { a.lo >= b.lo, a.hi >= b.hi }; }
inline M8 operator& (M8 a, M8 b) noexcept { return { a.lo & b.lo, a.hi & b.hi }; }
inline F8 select (M8 where, F8 a, F8 b) noexcept { return { select (where.lo, a.lo, b.lo), select (where.hi, a.hi, b.hi) }; }
inline F8 minOf (F8 a, F8 b) noexcept { return { minOf (a.lo, b.lo), minOf (a.hi, b.hi) }; }
inline F8 maxOf (F8 a, F8 b) noexcept { return { maxOf (a.lo, b.lo), maxOf (a.hi, b.hi) }; }
inline F8 abs (F8 a) noexcept { return { abs (a.lo), abs (a.hi) }; }
inline F8 withSignOf (F8 a, F8 b) noexcept { return { withSignOf (a.lo, b.lo), withSignOf (a.hi, b.hi) }; }
inline bool any (M8 m) noexcept { return any (m.lo) || any (m.hi); }
inline bool all (M8 m) noexcept { return all (m.lo) && all (m.hi); }
inline M8 isFinite (F8 a) noexcept { return { isFinite (a.lo), isFinite (a.hi) }; }
inline F8 rationalTanh (F8 x) noexcept { return { rationalTanh (x.lo), rationalTanh (x.hi) }; }

inline F8 join (F4 lo, F4 hi) noexcept { return { lo, hi }; }
inline F4 lowHalf (F8 x) noexcept { return x.lo; }
inline F4 highHalf (F8 x) noexcept { return x.hi; }
inline M8 join (M4 lo, M4 hi) noexcept { return { lo, hi }; }
inline M4 lowHalf (M8 m) noexcept { return m.lo; }
inline M4 highHalf (M8 m) noexcept { return m.hi; }
#endif

// Twice the lanes of T as two T in lockstep, like the baseline F8: the
// same operations on both halves, written so that the halves' dependency
// chains (the filters' divisions above all) interleave in the instruction
// stream and the processor overlaps them. Works for any lane type whose
// operations the halves have: float, double, integer and mask lanes alike.
template <typename T>
struct Twin
{
    T lo, hi;
};

template <typename T, typename Op>
inline auto eachHalf (Twin<T> a, Op op) noexcept -> Twin<decltype (op (a.lo))>
{
    return { op (a.lo), op (a.hi) };
}
template <typename T, typename Op>
inline auto eachHalf (Twin<T> a, Twin<T> b, Op op) noexcept -> Twin<decltype (op (a.lo, b.lo))>
{
    return { op (a.lo, b.lo), op (a.hi, b.hi) };
}

template <typename T> inline Twin<T> operator+ (Twin<T> a, Twin<T> b) noexcept { return { a.lo + b.lo, a.hi + b.hi }; }
template <typename T> inline Twin<T> operator- (Twin<T> a, Twin<T> b) noexcept { return { a.lo - b.lo, a.hi - b.hi }; }
template <typename T> inline Twin<T> operator* (Twin<T> a, Twin<T> b) noexcept { return { a.lo * b.lo, a.hi * b.hi }; }
template <typename T> inline Twin<T> operator/ (Twin<T> a, Twin<T> b) noexcept { return { a.lo / b.lo, a.hi / b.hi }; }
template <typename T> inline Twin<T> operator& (Twin<T> a, Twin<T> b) noexcept { return { a.lo & b.lo, a.hi & b.hi }; }
template <typename T> inline Twin<T> operator| (Twin<T> a, Twin<T> b) noexcept { return { a.lo | b.lo, a.hi | b.hi }; }
template <typename T> inline Twin<T> operator^ (Twin<T> a, Twin<T> b) noexcept { return { a.lo ^ b.lo, a.hi ^ b.hi }; }
template <typename T> inline Twin<T> operator! (Twin<T> a) noexcept { return { ! a.lo, ! a.hi }; }
template <typename T> inline auto operator< (Twin<T> a, Twin<T> b) noexcept { return eachHalf (a, b, [] (T x, T y) { return x < y; }); }
template <typename T> inline auto operator> (Twin<T> a, Twin<T> b) noexcept { return eachHalf (a, b, [] (T x, T y) { return x > y; }); }
template <typename T> inline auto operator<= (Twin<T> a, Twin<T> b) noexcept { return eachHalf (a, b, [] (T x, T y) { return x <= y; }); }
template <typename T> inline auto operator>= (Twin<T> a, Twin<T> b) noexcept { return eachHalf (a, b, [] (T x, T y) { return x >= y; }); }
template <typename T> inline auto operator== (Twin<T> a, Twin<T> b) noexcept { return eachHalf (a, b, [] (T x, T y) { return x == y; }); }
template <typename M, typename T> inline Twin<T> select (Twin<M> where, Twin<T> a, Twin<T> b) noexcept
{
    return { select (where.lo, a.lo, b.lo), select (where.hi, a.hi, b.hi) };
}
template <typename T> inline bool any (Twin<T> m) noexcept { return any (m.lo) || any (m.hi); }
template <typename T> inline bool all (Twin<T> m) noexcept { return all (m.lo) && all (m.hi); }

// The functions of a lane type, half by half; each is found for the halves'
// type where the call is made.
#define TYVESSA_TWIN_UNARY(name) \
    template <typename T> inline auto name (Twin<T> a) noexcept { return eachHalf (a, [] (T x) { return name (x); }); }
#define TYVESSA_TWIN_BINARY(name) \
    template <typename T> inline Twin<T> name (Twin<T> a, Twin<T> b) noexcept { return { name (a.lo, b.lo), name (a.hi, b.hi) }; }
TYVESSA_TWIN_BINARY (minOf)
TYVESSA_TWIN_BINARY (maxOf)
TYVESSA_TWIN_BINARY (withSignOf)
TYVESSA_TWIN_UNARY (abs)
TYVESSA_TWIN_UNARY (neg)
TYVESSA_TWIN_UNARY (isFinite)
TYVESSA_TWIN_UNARY (rationalTanh)

#if defined(TYVESSA_LANES_AVX512)
// Sixteen lanes in one register, a condition in one mask register.
struct F16
{
    __m512 v;
};

struct M16
{
    __mmask16 v;
};

inline F16 operator+ (F16 a, F16 b) noexcept { return { _mm512_add_ps (a.v, b.v) }; }
inline F16 operator- (F16 a, F16 b) noexcept { return { _mm512_sub_ps (a.v, b.v) }; }
inline F16 operator* (F16 a, F16 b) noexcept { return { _mm512_mul_ps (a.v, b.v) }; }
inline F16 operator/ (F16 a, F16 b) noexcept { return { _mm512_div_ps (a.v, b.v) }; }
inline M16 operator< (F16 a, F16 b) noexcept { return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_LT_OQ) }; }
inline M16 operator> (F16 a, F16 b) noexcept { return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_GT_OQ) }; }
inline M16 operator<= (F16 a, F16 b) noexcept { return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_LE_OQ) }; }
inline M16 operator>= (F16 a, F16 b) noexcept { return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_GE_OQ) }; }
inline M16 operator== (F16 a, F16 b) noexcept { return { _mm512_cmp_ps_mask (a.v, b.v, _CMP_EQ_OQ) }; }
inline M16 operator& (M16 a, M16 b) noexcept { return { (__mmask16) (a.v & b.v) }; }
inline M16 operator| (M16 a, M16 b) noexcept { return { (__mmask16) (a.v | b.v) }; }
inline M16 operator! (M16 a) noexcept { return { (__mmask16) ~a.v }; }
inline F16 select (M16 where, F16 a, F16 b) noexcept { return { _mm512_mask_blend_ps (where.v, b.v, a.v) }; }
// b where either is NaN, as the narrower lanes.
inline F16 minOf (F16 a, F16 b) noexcept { return { _mm512_min_ps (a.v, b.v) }; }
inline F16 maxOf (F16 a, F16 b) noexcept { return { _mm512_max_ps (a.v, b.v) }; }
inline F16 abs (F16 a) noexcept { return { _mm512_andnot_ps (_mm512_set1_ps (-0.0f), a.v) }; }
inline F16 neg (F16 a) noexcept { return { _mm512_xor_ps (_mm512_set1_ps (-0.0f), a.v) }; }
inline F16 withSignOf (F16 a, F16 b) noexcept { return { _mm512_or_ps (_mm512_and_ps (_mm512_set1_ps (-0.0f), a.v), b.v) }; }
inline bool any (M16 m) noexcept { return m.v != 0; }
inline bool all (M16 m) noexcept { return m.v == 0xffff; }
inline M16 isFinite (F16 a) noexcept { return abs (a) <= F16 { _mm512_set1_ps (FLT_MAX) }; }
inline F16 rationalTanh (F16 x) noexcept
{
    const F16 c = minOf (F16 { _mm512_set1_ps (3.0f) }, maxOf (F16 { _mm512_set1_ps (-3.0f) }, x));
    const F16 c2 = c * c;
    return c * (F16 { _mm512_set1_ps (27.0f) } + c2) / (F16 { _mm512_set1_ps (27.0f) } + F16 { _mm512_set1_ps (9.0f) } * c2);
}
// A lane of bools (one byte each) as a mask, and back.
inline M16 maskOf16 (const bool* b) noexcept
{
    const __m128i bytes = _mm_loadu_si128 ((const __m128i*) b);
    return { _mm_test_epi8_mask (bytes, bytes) };
}
inline void storeMask (M16 m, bool* out) noexcept { _mm_storeu_si128 ((__m128i*) out, _mm_maskz_mov_epi8 (m.v, _mm_set1_epi8 (1))); }
// Four floats at a time, for the functions the narrower lanes hold.
template <typename Op>
inline F16 byQuarters (F16 x, Op op) noexcept
{
    __m512 r = _mm512_castps128_ps512 (op (F4 { _mm512_castps512_ps128 (x.v) }).v);
    r = _mm512_insertf32x4 (r, op (F4 { _mm512_extractf32x4_ps (x.v, 1) }).v, 1);
    r = _mm512_insertf32x4 (r, op (F4 { _mm512_extractf32x4_ps (x.v, 2) }).v, 2);
    return { _mm512_insertf32x4 (r, op (F4 { _mm512_extractf32x4_ps (x.v, 3) }).v, 3) };
}
#else
// Sixteen float lanes as two groups of eight.
using F16 = Twin<F8>;
using M16 = Twin<M8>;
#endif

// Lane-count-generic construction and stores.
template <typename V> struct Pack;

template <> struct Pack<F4>
{
    using Mask = M4;
    static constexpr int width = 4;
    static F4 splat (float x) noexcept { return lanes::splat (x); }
    static F4 make (const float* v) noexcept { return lanes::make (v[0], v[1], v[2], v[3]); }
    static void store (F4 x, float* out) noexcept { lanes::store (x, out); }
    static M4 mask (const bool* b) noexcept { return laneMask (b[0], b[1], b[2], b[3]); }
};

template <> struct Pack<F8>
{
    using Mask = M8;
    static constexpr int width = 8;
#if defined(TYVESSA_LANES_AVX2)
    static F8 splat (float x) noexcept { return { _mm256_set1_ps (x) }; }
    static F8 make (const float* v) noexcept { return { _mm256_loadu_ps (v) }; }
    static void store (F8 x, float* out) noexcept { _mm256_storeu_ps (out, x.v); }
#else
    static F8 splat (float x) noexcept { return { lanes::splat (x), lanes::splat (x) }; }
    static F8 make (const float* v) noexcept { return { lanes::make (v[0], v[1], v[2], v[3]), lanes::make (v[4], v[5], v[6], v[7]) }; }
    static void store (F8 x, float* out) noexcept
    {
        lanes::store (x.lo, out);
        lanes::store (x.hi, out + 4);
    }
#endif
    static M8 mask (const bool* b) noexcept { return join (laneMask (b[0], b[1], b[2], b[3]), laneMask (b[4], b[5], b[6], b[7])); }
};

template <> struct Pack<F16>
{
    using Mask = M16;
    static constexpr int width = 16;
#if defined(TYVESSA_LANES_AVX512)
    static F16 splat (float x) noexcept { return { _mm512_set1_ps (x) }; }
    static F16 make (const float* v) noexcept { return { _mm512_loadu_ps (v) }; }
    static void store (F16 x, float* out) noexcept { _mm512_storeu_ps (out, x.v); }
    static M16 mask (const bool* b) noexcept { return maskOf16 (b); }
#else
    static F16 splat (float x) noexcept { return { Pack<F8>::splat (x), Pack<F8>::splat (x) }; }
    static F16 make (const float* v) noexcept { return { Pack<F8>::make (v), Pack<F8>::make (v + 8) }; }
    static void store (F16 x, float* out) noexcept
    {
        Pack<F8>::store (x.lo, out);
        Pack<F8>::store (x.hi, out + 8);
    }
    static M16 mask (const bool* b) noexcept { return { Pack<F8>::mask (b), Pack<F8>::mask (b + 8) }; }
#endif
};
} // namespace TYVESSA_LANES_ISA
} // namespace lanes
