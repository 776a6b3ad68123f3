/*
 * Supplies double and 32-bit integer lanes at widths four, eight and sixteen, with the sine,
 * logarithm and exponential built on them. The four-lane types carry the real work in AVX2, SSE2
 * or plain-array form; eight lanes are pairs of fours, and sixteen are AVX-512 registers or a Twin
 * of eights. Branches become masks: both results are computed and select takes one per lane.
 * Generic code starts at LanesOf<W> for the float type, then gets the matching types, loads and
 * stores from Wide. Nothing keeps state between calls.
 */
#pragma once

#include "dsp/lanes/FloatLanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Doubles and 32-bit integers alongside the float lanes of FloatLanes.h: D4
// holds the same four lanes as an F4 in double precision, U4 as unsigned
// 32-bit integers; comparisons give the float lanes' M4 masks. As there,
// every lane's arithmetic is exactly the scalar arithmetic (no fused
// multiply-add, no reassociation). SSE2 where the target has it, plain
// arrays elsewhere.
namespace lanes
{
// D4 is one 256-bit register in one build and two 128-bit halves in another. The inline namespace
// becomes part of each symbol's name, so builds with different values of the macro do not share
// functions whose types differ in layout, while callers still write lanes::D4.
inline namespace TYVESSA_LANES_ISA
{
#if TYVESSA_FLOAT_LANES_SSE2
#if defined(TYVESSA_LANES_AVX2)
struct D4
{
    __m256d v;
};
#else
struct D4
{
    __m128d lo, hi; // lanes 0, 1 and 2, 3
};
#endif

// Signedness lives in the operations, not in the type: shiftRight fills with zeros, while
// shiftRightSigned, lessSigned and signedToDouble read the same bits as signed.
struct U4
{
    __m128i v;
};

// The unaligned form, as with the other loads and stores here, so p needs four readable floats but
// no 16-byte alignment.
inline F4 load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
#if defined(TYVESSA_LANES_AVX2)
inline D4 splatD (double x) noexcept { return { _mm256_set1_pd (x) }; }
inline D4 loadD (const double* p) noexcept { return { _mm256_loadu_pd (p) }; }
inline void storeD (D4 x, double* p) noexcept { _mm256_storeu_pd (p, x.v); }

// Each operator is one correctly rounded operation per lane. Matching the scalar bits depends on
// the compiler leaving a product and a following sum as two roundings; fused, they would round
// once and could differ in the last bit.
inline D4 operator+ (D4 a, D4 b) noexcept { return { _mm256_add_pd (a.v, b.v) }; }
inline D4 operator- (D4 a, D4 b) noexcept { return { _mm256_sub_pd (a.v, b.v) }; }
inline D4 operator* (D4 a, D4 b) noexcept { return { _mm256_mul_pd (a.v, b.v) }; }
inline D4 operator/ (D4 a, D4 b) noexcept { return { _mm256_div_pd (a.v, b.v) }; }

namespace detail
{
    // Four 64-bit masks into one 32-bit mask per lane, and back.
    inline M4 pack (__m256d m) noexcept
    {
        // A double comparison fills all 64 bits of a lane, so its two 32-bit halves are equal and
        // either can stand for it. The shuffle keeps words 0 and 2 of each half, which leaves
        // lanes 0, 1, 2, 3 in order.
        const __m128 lo = _mm_castpd_ps (_mm256_castpd256_pd128 (m)), hi = _mm_castpd_ps (_mm256_extractf128_pd (m, 1));
        return { _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0)) };
    }
    // Sign extension turns a 32-bit all-ones lane into 64 ones and keeps zero at zero, so a float
    // mask can steer doubles.
    inline __m256d widen (M4 m) noexcept { return _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (_mm_castps_si128 (m.v))); }
} // namespace detail

// The ordered, quiet predicates (OQ) give false when either side is NaN, as the scalar operators
// do.
inline M4 operator< (D4 a, D4 b) noexcept { return detail::pack (_mm256_cmp_pd (a.v, b.v, _CMP_LT_OQ)); }
inline M4 operator> (D4 a, D4 b) noexcept { return detail::pack (_mm256_cmp_pd (a.v, b.v, _CMP_GT_OQ)); }
inline M4 operator<= (D4 a, D4 b) noexcept { return detail::pack (_mm256_cmp_pd (a.v, b.v, _CMP_LE_OQ)); }
inline M4 operator>= (D4 a, D4 b) noexcept { return detail::pack (_mm256_cmp_pd (a.v, b.v, _CMP_GE_OQ)); }

// The blend takes its second operand where the mask is set, hence b before a. It looks only at the
// sign bit of each 64-bit lane.
inline D4 select (M4 where, D4 a, D4 b) noexcept { return { _mm256_blendv_pd (b.v, a.v, detail::widen (where)) }; }

// Widening is exact; toFloat on the way back rounds each lane to the nearest float under the
// default rounding mode.
inline D4 toDouble (F4 x) noexcept { return { _mm256_cvtps_pd (x.v) }; }
inline F4 toFloat (D4 x) noexcept { return { _mm256_cvtpd_ps (x.v) }; }
inline D4 absD (D4 a) noexcept { return { _mm256_andnot_pd (_mm256_set1_pd (-0.0), a.v) }; }
// Flipping the sign bit turns 0.0 into -0.0, as scalar negation does; subtracting from 0.0 would
// give +0.0.
inline D4 negD (D4 a) noexcept { return { _mm256_xor_pd (_mm256_set1_pd (-0.0), a.v) }; }
#else
inline D4 splatD (double x) noexcept { return { _mm_set1_pd (x), _mm_set1_pd (x) }; }
inline D4 loadD (const double* p) noexcept { return { _mm_loadu_pd (p), _mm_loadu_pd (p + 2) }; }
// Writes four doubles, lanes 0 and 1 at p and lanes 2 and 3 at p + 2, the same memory order as the
// AVX2 and array forms.
inline void storeD (D4 x, double* p) noexcept
{
    _mm_storeu_pd (p, x.lo);
    _mm_storeu_pd (p + 2, x.hi);
}

inline D4 operator+ (D4 a, D4 b) noexcept { return { _mm_add_pd (a.lo, b.lo), _mm_add_pd (a.hi, b.hi) }; }
inline D4 operator- (D4 a, D4 b) noexcept { return { _mm_sub_pd (a.lo, b.lo), _mm_sub_pd (a.hi, b.hi) }; }
inline D4 operator* (D4 a, D4 b) noexcept { return { _mm_mul_pd (a.lo, b.lo), _mm_mul_pd (a.hi, b.hi) }; }
inline D4 operator/ (D4 a, D4 b) noexcept { return { _mm_div_pd (a.lo, b.lo), _mm_div_pd (a.hi, b.hi) }; }

namespace detail
{
    // Two 64-bit masks per half into one 32-bit mask per lane.
    inline M4 pack (__m128d lo, __m128d hi) noexcept
    {
        // Takes the low word of each 64-bit mask, two from each half, so the result lines up with
        // the lanes of an F4.
        return { _mm_shuffle_ps (_mm_castpd_ps (lo), _mm_castpd_ps (hi), _MM_SHUFFLE (2, 0, 2, 0)) };
    }
    // Pairing each 32-bit mask with itself makes a 64-bit one: lanes m0 and m1 become m0 m0 m1 m1.
    // widenHi does the same for lanes 2 and 3.
    inline __m128d widenLo (M4 m) noexcept { return _mm_castps_pd (_mm_unpacklo_ps (m.v, m.v)); }
    inline __m128d widenHi (M4 m) noexcept { return _mm_castps_pd (_mm_unpackhi_ps (m.v, m.v)); }
    inline __m128d choose (__m128d m, __m128d a, __m128d b) noexcept
    {
        // SSE2 has no blend instruction, so this mixes bit by bit. The mask must be all ones or
        // all zeros in each lane; a mask with just the sign bit set would splice a and b together.
        return _mm_or_pd (_mm_and_pd (m, a), _mm_andnot_pd (m, b));
    }
} // namespace detail

// The halves are compared separately and packed into one M4, so code using the mask need not know
// how D4 is stored.
inline M4 operator< (D4 a, D4 b) noexcept { return detail::pack (_mm_cmplt_pd (a.lo, b.lo), _mm_cmplt_pd (a.hi, b.hi)); }
inline M4 operator> (D4 a, D4 b) noexcept { return detail::pack (_mm_cmpgt_pd (a.lo, b.lo), _mm_cmpgt_pd (a.hi, b.hi)); }
inline M4 operator<= (D4 a, D4 b) noexcept { return detail::pack (_mm_cmple_pd (a.lo, b.lo), _mm_cmple_pd (a.hi, b.hi)); }
inline M4 operator>= (D4 a, D4 b) noexcept { return detail::pack (_mm_cmpge_pd (a.lo, b.lo), _mm_cmpge_pd (a.hi, b.hi)); }

inline D4 select (M4 where, D4 a, D4 b) noexcept
{
    return { detail::choose (detail::widenLo (where), a.lo, b.lo), detail::choose (detail::widenHi (where), a.hi, b.hi) };
}

// The conversion reads only the two low floats, so movehl first brings lanes 2 and 3 down for the
// second half.
inline D4 toDouble (F4 x) noexcept { return { _mm_cvtps_pd (x.v), _mm_cvtps_pd (_mm_movehl_ps (x.v, x.v)) }; }
// Each conversion leaves two floats at the bottom of its register; movelh puts the second pair
// above the first.
inline F4 toFloat (D4 x) noexcept { return { _mm_movelh_ps (_mm_cvtpd_ps (x.lo), _mm_cvtpd_ps (x.hi)) }; }
inline D4 absD (D4 a) noexcept
{
    const __m128d sign = _mm_set1_pd (-0.0);
    return { _mm_andnot_pd (sign, a.lo), _mm_andnot_pd (sign, a.hi) };
}
inline D4 negD (D4 a) noexcept
{
    const __m128d sign = _mm_set1_pd (-0.0);
    return { _mm_xor_pd (sign, a.lo), _mm_xor_pd (sign, a.hi) };
}
#endif
inline F4 neg (F4 a) noexcept { return { _mm_xor_ps (_mm_set1_ps (-0.0f), a.v) }; }

inline M4 operator| (M4 a, M4 b) noexcept { return { _mm_or_ps (a.v, b.v) }; }
// Inverts every bit, so a full mask becomes an empty one. A lane that is not all ones or all zeros
// would not become a clean opposite.
inline M4 operator! (M4 a) noexcept { return { _mm_xor_ps (a.v, _mm_castsi128_ps (_mm_set1_epi32 (-1))) }; }
// b where a is false: ! a & b in one step.
inline M4 andNot (M4 a, M4 b) noexcept { return { _mm_andnot_ps (a.v, b.v) }; }
// Compares values and not bits: 0.0 equals -0.0, and NaN differs from itself, which expNegative
// uses to recognise NaN.
inline M4 operator== (F4 a, F4 b) noexcept { return { _mm_cmpeq_ps (a.v, b.v) }; }
// Masks to and from four bools at once, byte lanes widened or narrowed in
// the register: the lanes' own shifts and stores cost three times as much,
// and masks come and go at every sample.
inline M4 maskOf (const bool* b) noexcept
{
    // Four bools are read as one 32-bit value through memcpy, which has no alignment or aliasing
    // demands. This relies on a bool taking one byte.
    int32_t bytes;
    std::memcpy (&bytes, b, sizeof bytes);
    const __m128i zero = _mm_setzero_si128();
    // Interleaving with zero twice spreads the bytes into four 32-bit words. For { true, false,
    // true, true } they are 1, 0, 1, 1, and the comparison with zero turns each 1 into all ones.
    const __m128i words = _mm_unpacklo_epi16 (_mm_unpacklo_epi8 (_mm_cvtsi32_si128 (bytes), zero), zero);
    return { _mm_castsi128_ps (_mm_cmpgt_epi32 (words, zero)) };
}
inline void storeMask (M4 m, bool* out) noexcept
{
    // The sign bit decides, as for any and all.
    const __m128i set = _mm_srai_epi32 (_mm_castps_si128 (m.v), 31);
    // The saturating packs keep 0 and -1 unchanged as lanes shrink from 32 to 16 to 8 bits; the
    // lanes end up in the low four bytes.
    const __m128i narrow = _mm_packs_epi16 (_mm_packs_epi32 (set, set), set);
    // Each byte is 0xff or 0 at this point. Keeping the lowest bit gives 1 or 0, the values a bool
    // may hold in memory.
    const int32_t bytes = _mm_cvtsi128_si32 (_mm_and_si128 (narrow, _mm_set1_epi8 (1)));
    std::memcpy (out, &bytes, sizeof bytes);
}

inline U4 splatU (uint32_t x) noexcept { return { _mm_set1_epi32 ((int) x) }; }
inline U4 loadU (const uint32_t* p) noexcept { return { _mm_loadu_si128 ((const __m128i*) p) }; }
inline U4 loadI (const int32_t* p) noexcept { return { _mm_loadu_si128 ((const __m128i*) p) }; }
inline void storeU (U4 x, uint32_t* p) noexcept { _mm_storeu_si128 ((__m128i*) p, x.v); }
inline void storeI (U4 x, int32_t* p) noexcept { _mm_storeu_si128 ((__m128i*) p, x.v); }
inline U4 operator^ (U4 a, U4 b) noexcept { return { _mm_xor_si128 (a.v, b.v) }; }
// Wraps modulo 2^32 without signed overflow; log1pReduce and expNegative rely on this when they
// add to exponent fields.
inline U4 operator+ (U4 a, U4 b) noexcept { return { _mm_add_epi32 (a.v, b.v) }; }
// The count is a template argument because the shift instruction takes it as a constant; it should
// be from 0 to 31, since a shift by 32 or more is undefined in the array form.
template <int n>
inline U4 shiftLeft (U4 a) noexcept { return { _mm_slli_epi32 (a.v, n) }; }
template <int n>
inline U4 shiftRight (U4 a) noexcept { return { _mm_srli_epi32 (a.v, n) }; }
// Equality of the lanes as integers.
inline M4 equal (U4 a, U4 b) noexcept { return { _mm_castsi128_ps (_mm_cmpeq_epi32 (a.v, b.v)) }; }
// a < b for lanes read as signed integers.
inline M4 lessSigned (U4 a, U4 b) noexcept { return { _mm_castsi128_ps (_mm_cmplt_epi32 (a.v, b.v)) }; }
inline U4 select (M4 where, U4 a, U4 b) noexcept
{
 #if defined(TYVESSA_LANES_AVX2)
    return { _mm_castps_si128 (_mm_blendv_ps (_mm_castsi128_ps (b.v), _mm_castsi128_ps (a.v), where.v)) };
 #else
    const __m128i m = _mm_castps_si128 (where.v);
    // Works bit by bit, so each lane of where must be all ones or all zeros. The comparisons and
    // maskOf deliver that.
    return { _mm_or_si128 (_mm_and_si128 (m, a.v), _mm_andnot_si128 (m, b.v)) };
 #endif
}
// The lanes read as signed integers, in double.
#if defined(TYVESSA_LANES_AVX2)
inline D4 signedToDouble (U4 a) noexcept { return { _mm256_cvtepi32_pd (a.v) }; }
#else
inline D4 signedToDouble (U4 a) noexcept
{
    // The conversion takes the two low integers. The shuffle moves lanes 2 and 3 into those places
    // for the high half.
    return { _mm_cvtepi32_pd (a.v), _mm_cvtepi32_pd (_mm_shuffle_epi32 (a.v, _MM_SHUFFLE (1, 0, 3, 2))) };
}
#endif
// A float lane holding a whole number, as an integer.
inline U4 wholeToInt (F4 x) noexcept { return { _mm_cvtps_epi32 (x.v) }; }
// Reinterprets the bits with no conversion: 0x3f800000 becomes 1.0f. expNegative uses it to build
// powers of two.
inline F4 bitsAsFloat (U4 a) noexcept { return { _mm_castsi128_ps (a.v) } ; }
inline U4 floatAsBits (F4 a) noexcept { return { _mm_castps_si128 (a.v) }; }

#if defined(TYVESSA_LANES_AVX2)
// The high and low 32 bits of each double's pattern, as integer lanes in
// lane order.
inline U4 highWords (D4 x) noexcept
{
    // On this little-endian layout each double is a low word followed by its high word, so the odd
    // words 1 and 3 of each half are the ones holding sign, exponent and top mantissa bits.
    const __m128 lo = _mm_castpd_ps (_mm256_castpd256_pd128 (x.v)), hi = _mm_castpd_ps (_mm256_extractf128_pd (x.v, 1));
    return { _mm_castps_si128 (_mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1))) };
}
inline U4 lowWords (D4 x) noexcept
{
    const __m128 lo = _mm_castpd_ps (_mm256_castpd256_pd128 (x.v)), hi = _mm_castpd_ps (_mm256_extractf128_pd (x.v, 1));
    return { _mm_castps_si128 (_mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0))) };
}
// Doubles from their high and low words.
inline D4 fromWords (U4 high, U4 low) noexcept
{
    // Interleaves low before high, the order of the words in memory, so this undoes highWords and
    // lowWords: lanes 0 and 1 come from the lower unpack, 2 and 3 from the upper.
    const __m128d lo = _mm_castsi128_pd (_mm_unpacklo_epi32 (low.v, high.v)), hi = _mm_castsi128_pd (_mm_unpackhi_epi32 (low.v, high.v));
    return { _mm256_insertf128_pd (_mm256_castpd128_pd256 (lo), hi, 1) };
}
#else
// The high and low 32 bits of each double's pattern, as integer lanes in
// lane order.
inline U4 highWords (D4 x) noexcept
{
    // The halves are reinterpreted, not converted, and words 1 and 3 of each are gathered into
    // four integer lanes.
    const __m128i lo = _mm_castpd_si128 (x.lo), hi = _mm_castpd_si128 (x.hi);
    return { _mm_castps_si128 (_mm_shuffle_ps (_mm_castsi128_ps (lo), _mm_castsi128_ps (hi), _MM_SHUFFLE (3, 1, 3, 1))) };
}
inline U4 lowWords (D4 x) noexcept
{
    const __m128i lo = _mm_castpd_si128 (x.lo), hi = _mm_castpd_si128 (x.hi);
    return { _mm_castps_si128 (_mm_shuffle_ps (_mm_castsi128_ps (lo), _mm_castsi128_ps (hi), _MM_SHUFFLE (2, 0, 2, 0))) };
}
// Doubles from their high and low words.
inline D4 fromWords (U4 high, U4 low) noexcept
{
    // Each low word goes beneath its high word. The lower unpack rebuilds lanes 0 and 1, the upper
    // one lanes 2 and 3.
    return { _mm_castsi128_pd (_mm_unpacklo_epi32 (low.v, high.v)), _mm_castsi128_pd (_mm_unpackhi_epi32 (low.v, high.v)) };
}
#endif
inline U4 operator& (U4 a, U4 b) noexcept { return { _mm_and_si128 (a.v, b.v) }; }
inline U4 operator| (U4 a, U4 b) noexcept { return { _mm_or_si128 (a.v, b.v) }; }
inline U4 operator- (U4 a, U4 b) noexcept { return { _mm_sub_epi32 (a.v, b.v) }; }
// Copies the sign bit into the freed places, so a negative lane stays negative: -8 shifted by 1
// gives -4.
template <int n>
inline U4 shiftRightSigned (U4 a) noexcept { return { _mm_srai_epi32 (a.v, n) }; }
#else
struct D4
{
    double v[4];
};

struct U4
{
    uint32_t v[4];
};

// Applies op lane by lane for D4 and U4, whose v arrays make the same loop fit both. The result
// has the operand type, so comparisons need testD or their own code.
template <typename T, typename Op>
inline T each4 (T a, T b, Op op) noexcept
{
    T r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = op (a.v[i], b.v[i]);
    return r;
}

inline D4 splatD (double x) noexcept { return { { x, x, x, x } }; }
inline D4 loadD (const double* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
inline void storeD (D4 x, double* p) noexcept
{
    for (int i = 0; i < 4; ++i)
        p[i] = x.v[i];
}
inline F4 load (const float* p) noexcept { return make (p[0], p[1], p[2], p[3]); }

inline D4 operator+ (D4 a, D4 b) noexcept { return each4 (a, b, [] (double x, double y) { return x + y; }); }
inline D4 operator- (D4 a, D4 b) noexcept { return each4 (a, b, [] (double x, double y) { return x - y; }); }
inline D4 operator* (D4 a, D4 b) noexcept { return each4 (a, b, [] (double x, double y) { return x * y; }); }
inline D4 operator/ (D4 a, D4 b) noexcept { return each4 (a, b, [] (double x, double y) { return x / y; }); }

// Separate from each4 because the result is an M4 of bools. The scalar comparisons give false for
// NaN, as the register forms do.
template <typename Op>
inline M4 testD (D4 a, D4 b, Op op) noexcept
{
    return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } };
}
inline M4 operator< (D4 a, D4 b) noexcept { return testD (a, b, [] (double x, double y) { return x < y; }); }
inline M4 operator> (D4 a, D4 b) noexcept { return testD (a, b, [] (double x, double y) { return x > y; }); }
inline M4 operator<= (D4 a, D4 b) noexcept { return testD (a, b, [] (double x, double y) { return x <= y; }); }
inline M4 operator>= (D4 a, D4 b) noexcept { return testD (a, b, [] (double x, double y) { return x >= y; }); }
// M4 holds bools here, so each lane is picked by a plain test and no bit pattern matters.
inline D4 select (M4 where, D4 a, D4 b) noexcept
{
    D4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = where.v[i] ? a.v[i] : b.v[i];
    return r;
}
inline D4 toDouble (F4 x) noexcept { return { { x.v[0], x.v[1], x.v[2], x.v[3] } }; }
inline F4 toFloat (D4 x) noexcept { return make ((float) x.v[0], (float) x.v[1], (float) x.v[2], (float) x.v[3]); }
inline D4 absD (D4 a) noexcept
{
    D4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = std::fabs (a.v[i]);
    return r;
}
inline D4 negD (D4 a) noexcept
{
    D4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = -a.v[i];
    return r;
}
inline F4 neg (F4 a) noexcept { return make (-a.v[0], -a.v[1], -a.v[2], -a.v[3]); }

inline M4 operator| (M4 a, M4 b) noexcept { return { { a.v[0] || b.v[0], a.v[1] || b.v[1], a.v[2] || b.v[2], a.v[3] || b.v[3] } }; }
inline M4 operator! (M4 a) noexcept { return { { ! a.v[0], ! a.v[1], ! a.v[2], ! a.v[3] } }; }
inline M4 andNot (M4 a, M4 b) noexcept { return { { ! a.v[0] && b.v[0], ! a.v[1] && b.v[1], ! a.v[2] && b.v[2], ! a.v[3] && b.v[3] } }; }
inline M4 operator== (F4 a, F4 b) noexcept { return test (a, b, [] (float x, float y) { return x == y; }); }
inline M4 maskOf (const bool* b) noexcept { return laneMask (b[0], b[1], b[2], b[3]); }
// The stored bools can be copied as they are; the register form has to narrow its masks first.
inline void storeMask (M4 m, bool* out) noexcept
{
    for (int i = 0; i < 4; ++i)
        out[i] = m.v[i];
}

inline U4 splatU (uint32_t x) noexcept { return { { x, x, x, x } }; }
inline U4 loadU (const uint32_t* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
inline U4 loadI (const int32_t* p) noexcept { return { { (uint32_t) p[0], (uint32_t) p[1], (uint32_t) p[2], (uint32_t) p[3] } }; }
inline void storeU (U4 x, uint32_t* p) noexcept
{
    for (int i = 0; i < 4; ++i)
        p[i] = x.v[i];
}
inline void storeI (U4 x, int32_t* p) noexcept
{
    for (int i = 0; i < 4; ++i)
        p[i] = (int32_t) x.v[i];
}
inline U4 operator^ (U4 a, U4 b) noexcept { return each4 (a, b, [] (uint32_t x, uint32_t y) { return x ^ y; }); }
inline U4 operator+ (U4 a, U4 b) noexcept { return each4 (a, b, [] (uint32_t x, uint32_t y) { return x + y; }); }
inline U4 operator& (U4 a, U4 b) noexcept { return each4 (a, b, [] (uint32_t x, uint32_t y) { return x & y; }); }
inline U4 operator| (U4 a, U4 b) noexcept { return each4 (a, b, [] (uint32_t x, uint32_t y) { return x | y; }); }
inline U4 operator- (U4 a, U4 b) noexcept { return each4 (a, b, [] (uint32_t x, uint32_t y) { return x - y; }); }
template <int n>
inline U4 shiftLeft (U4 a) noexcept { return { { a.v[0] << n, a.v[1] << n, a.v[2] << n, a.v[3] << n } }; }
template <int n>
inline U4 shiftRight (U4 a) noexcept { return { { a.v[0] >> n, a.v[1] >> n, a.v[2] >> n, a.v[3] >> n } }; }
// Goes through int32_t so the shift keeps the sign, then back to unsigned storage. With n = 20 on
// a double's high word it yields the sign and biased exponent.
template <int n>
inline U4 shiftRightSigned (U4 a) noexcept
{
    U4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = (uint32_t) ((int32_t) a.v[i] >> n);
    return r;
}
inline M4 equal (U4 a, U4 b) noexcept { return { { a.v[0] == b.v[0], a.v[1] == b.v[1], a.v[2] == b.v[2], a.v[3] == b.v[3] } }; }
inline M4 lessSigned (U4 a, U4 b) noexcept
{
    M4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = (int32_t) a.v[i] < (int32_t) b.v[i];
    return r;
}
inline U4 select (M4 where, U4 a, U4 b) noexcept
{
    U4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = where.v[i] ? a.v[i] : b.v[i];
    return r;
}
inline D4 signedToDouble (U4 a) noexcept
{
    return { { (double) (int32_t) a.v[0], (double) (int32_t) a.v[1], (double) (int32_t) a.v[2], (double) (int32_t) a.v[3] } };
}
// Truncates, where the register form rounds. The two agree because the input is required to be a
// whole number, and it must also fit in int32_t.
inline U4 wholeToInt (F4 x) noexcept
{
    return { { (uint32_t) (int32_t) x.v[0], (uint32_t) (int32_t) x.v[1], (uint32_t) (int32_t) x.v[2], (uint32_t) (int32_t) x.v[3] } };
}
inline F4 bitsAsFloat (U4 a) noexcept
{
    F4 r;
    std::memcpy (r.v, a.v, sizeof r.v);
    return r;
}
inline U4 floatAsBits (F4 a) noexcept
{
    U4 r;
    std::memcpy (r.v, a.v, sizeof r.v);
    return r;
}
// The pattern passes through a uint64_t, so the shift by 32 finds the sign, exponent and top
// mantissa bits without depending on how words are ordered in memory.
inline U4 highWords (D4 x) noexcept
{
    U4 r;
    for (int i = 0; i < 4; ++i)
    {
        uint64_t b;
        std::memcpy (&b, &x.v[i], sizeof b);
        r.v[i] = (uint32_t) (b >> 32);
    }
    return r;
}
inline U4 lowWords (D4 x) noexcept
{
    U4 r;
    for (int i = 0; i < 4; ++i)
    {
        uint64_t b;
        std::memcpy (&b, &x.v[i], sizeof b);
        r.v[i] = (uint32_t) b;
    }
    return r;
}
inline D4 fromWords (U4 high, U4 low) noexcept
{
    D4 r;
    for (int i = 0; i < 4; ++i)
    {
        // The high word is widened before the shift; shifting a 32-bit value by 32 would be
        // undefined.
        const uint64_t b = ((uint64_t) high.v[i] << 32) | low.v[i];
        std::memcpy (&r.v[i], &b, sizeof b);
    }
    return r;
}
#endif

// Generic code calls this to make a constant of the same lane type as a value in hand. The first
// argument only selects the overload.
inline D4 splatLike (D4, double x) noexcept { return splatD (x); }

// Finite double lanes.
inline M4 isFiniteD (D4 a) noexcept { return absD (a) <= splatD (1.7976931348623157e308); }

// fastmath::sinTwoPi, lane by lane.
inline D4 sinTwoPi (D4 phase) noexcept
{
    // This is 1.5 * 2^52, where neighbouring doubles are 1 apart. Adding it rounds phase to a
    // whole number and subtracting it gives that number back, so t lands in -0.5..0.5. It holds
    // for phases up to about 2^51 in size, and only if the compiler does not cancel the two steps.
    const D4 shift = splatD (6755399441055744.0);
    const D4 whole = (phase + shift) - shift;
    const D4 t = phase - whole;
    const M4 negative = t < splatD (0.0);
    const D4 a = select (negative, negD (t), t);
    // Half a turn is symmetric about its quarter, so u is the smaller of a and 0.5 - a, at most
    // 0.25. Phase 0.4 gives u = 0.1, and phase 0.8 gives t = -0.2, then u = 0.2 with the sign
    // restored at the end.
    const D4 folded = splatD (0.5) - a;
    const D4 u = select (a < folded, a, folded);
    const D4 x = splatD (6.283185307179586) * u;
    const D4 x2 = x * x;
    // Horner's scheme for the sine series from x^21 down to x^3, in x squared. The signs alternate
    // inside p, and the final x - x * x2 * p supplies the last minus. The order of operations is
    // part of the result's exact bits.
    D4 p = splatD (-1.9572941063391263e-20);
    p = p * x2 + splatD (8.2206352466243295e-18);
    p = p * x2 - splatD (2.8114572543455206e-15);
    p = p * x2 + splatD (7.6471637318198164e-13);
    p = p * x2 - splatD (1.6059043836821613e-10);
    p = p * x2 + splatD (2.5052108385441720e-08);
    p = p * x2 - splatD (2.7557319223985893e-06);
    p = p * x2 + splatD (1.9841269841269841e-04);
    p = p * x2 - splatD (8.3333333333333333e-03);
    p = p * x2 + splatD (1.6666666666666666e-01);
    const D4 s = x - x * x2 * p;
    // Only the size was computed, so lanes with a negative t are negated: phase 0.8 ends near
    // -0.951. A NaN or infinite phase comes out as NaN.
    return select (negative, negD (s), s);
}

namespace detail
{
    // 1 + x as 2^k (1 + f), with 1 + f near 1 (f = x and k = 0 for small x);
    // u is 1 + x as rounded, k0 its exponent.
    struct Log1pReduced
    {
        D4 u;
        U4 k0;
        D4 f;
        U4 k;
    };

    inline Log1pReduced log1pReduce (D4 x) noexcept
    {
        const D4 one = splatD (1.0);
        const D4 u = one + x;
        const U4 high = highWords (u);
        // The top 12 bits of the high word are sign and biased exponent; taking off 1023 leaves
        // the exponent. For x = 6, 1 + x is 7 = 1.75 * 2^2, so k0 is 2.
        const U4 k0 = shiftRightSigned<20> (high) - splatU (1023u);
        const U4 mantissaHigh = high & splatU (0x000fffffu);
        // Compares the top 20 mantissa bits with those of the square root of 2. Mantissas from
        // there up are halved and k raised by one, which keeps m between about 0.707 and 1.414.
        // For 7, m is 0.875 and k is 3; for 5, m stays 1.25 and k stays 2.
        const M4 upper = ! lessSigned (mantissaHigh, splatU (0x6a09eu));
        const U4 exponentBits = select (upper, splatU (0x3fe00000u), splatU (0x3ff00000u));
        const D4 m = fromWords (mantissaHigh | exponentBits, lowWords (u));
        // Below about 0.414, the square root of 2 less 1, x itself serves as f with k = 0. Going
        // through 1 + x would round away low bits of a small x: 1e-17 would vanish completely.
        const M4 small = lessSigned (highWords (x), splatU (0x3fda827au));
        return { u, k0, select (small, x, m - one), select (small, splatU (0u), select (upper, k0 + splatU (1u), k0)) };
    }

    // s = f / (2 + f), half of f squared, and the rational series r on s.
    template <typename D>
    struct Log1pSeries
    {
        D halfSquare, s, r;
    };

    template <typename D>
    [[gnu::always_inline]] inline Log1pSeries<D> log1pSeries (D f) noexcept
    {
        // Constants are made from f's own type, so one body serves D4 and D16 with the same
        // operations in the same order.
        const auto c = [f] (double x) { return splatLike (f, x); };
        const D halfSquare = c (0.5) * f * f;
        // With s = f / (2 + f), 1 + f equals (1 + s) / (1 - s), whose logarithm is a series in odd
        // powers of s. The argument is small: for f between -0.293 and 0.414, s stays within about
        // 0.172 of zero.
        const D s = f / (c (2.0) + f);
        const D z = s * s;
        // The terms past 2s, divided by s. The coefficients lie close to 2/3, 2/5, 2/7 and so on,
        // and the nested form evaluates from the highest power inward.
        const D r = z
                    * (c (6.666666666666735130e-01)
                       + z
                             * (c (3.999999999940941908e-01)
                                + z
                                      * (c (2.857142874366239149e-01)
                                         + z
                                               * (c (2.222219843214978396e-01)
                                                  + z
                                                        * (c (1.818357216161805012e-01)
                                                           + z * (c (1.531383769920937332e-01) + z * c (1.479819860511658591e-01)))))));
        return { halfSquare, s, r };
    }

    // What the short form takes of the reduction: f, and k in double.
    template <typename D>
    struct ShortReduced
    {
        D f, k;
    };

#if defined(TYVESSA_LANES_AVX2)
    // log1pReduce's integer steps on the doubles' 64-bit patterns, with no
    // trip through 32-bit words: a test of a high word against c is the
    // same test of the whole pattern against c followed by 32 zero bits,
    // and k comes out of the exponent field as 2^52 + k + 1023 does out of
    // a double. For 1 + x positive (x > -1), as log1p's domain has it.
    [[gnu::always_inline]] inline ShortReduced<D4> reduceShort (D4 x) noexcept
    {
        const __m256d u = _mm256_add_pd (_mm256_set1_pd (1.0), x.v);
        const __m256i bits = _mm256_castpd_si256 (u);
        const __m256i mantissa = _mm256_and_si256 (bits, _mm256_set1_epi64x (0x000fffffffffffffLL));
        // Greater than the bound less one means at or above it, which matches the ! lessSigned
        // test of log1pReduce. A true lane is all ones, that is -1, and the steps below use it as
        // a number.
        const __m256i upper = _mm256_cmpgt_epi64 (mantissa, _mm256_set1_epi64x ((0x6a09eLL << 32) - 1));
        // Compared as signed 64-bit integers: for nonnegative doubles the bit patterns sort in the
        // same order as the values.
        const __m256i small = _mm256_cmpgt_epi64 (_mm256_set1_epi64x (0x3fda827aLL << 32), _mm256_castpd_si256 (x.v));
        // The mantissa under the exponent of 1, or of 1/2 in the upper part
        // (adding the all-ones mask shifted up takes one off the exponent).
        const __m256i reduced = _mm256_add_epi64 (_mm256_or_si256 (mantissa, _mm256_set1_epi64x (0x3ff0000000000000LL)),
                                                  _mm256_slli_epi64 (upper, 52));
        const __m256d m = _mm256_sub_pd (_mm256_castsi256_pd (reduced), _mm256_set1_pd (1.0));
        const __m256d f = _mm256_blendv_pd (m, x.v, _mm256_castsi256_pd (small));
        // With a positive u the sign bit is 0, so the shift leaves the biased exponent alone.
        // Subtracting upper, which is -1 where true, adds the one that makes up for the halved
        // mantissa.
        const __m256i exponent = _mm256_sub_epi64 (_mm256_srli_epi64 (bits, 52), upper);
        // AVX2 cannot convert 64-bit integers to double. Placing the exponent in the low mantissa
        // bits of 2^52 makes the double 2^52 + exponent, and subtracting 2^52 + 1023 leaves k: for
        // 1 + x = 7 the field is 1025, then 1026, so k is 3.
        const __m256d k = _mm256_sub_pd (_mm256_castsi256_pd (_mm256_or_si256 (exponent, _mm256_set1_epi64x (0x4330000000000000LL))),
                                         _mm256_set1_pd (4503599627371519.0)); // 2^52 + 1023
        // Clears k where x was taken as f, since there the whole value is already in f.
        return { { f }, { _mm256_andnot_pd (_mm256_castsi256_pd (small), k) } };
    }
#else
    // Without AVX2 this reuses log1pReduce and drops u and k0, which only the rounding correction
    // of log1p needs.
    inline ShortReduced<D4> reduceShort (D4 x) noexcept
    {
        const Log1pReduced reduced = log1pReduce (x);
        return { reduced.f, signedToDouble (reduced.k) };
    }
#endif

    // log1pShort from its reduction, on any double lanes.
    template <typename D>
    [[gnu::always_inline]] inline D log1pShortOf (ShortReduced<D> reduced) noexcept
    {
        const D f = reduced.f, kd = reduced.k;
        const auto [halfSquare, s, r] = log1pSeries (f);
        // With k = 0 this is f - (halfSquare - s (halfSquare + r)) exactly.
        return kd * splatLike (kd, 6.93147180369123816490e-01)
               - ((halfSquare - (s * (halfSquare + r) + kd * splatLike (kd, 1.90821492927058770002e-10))) - f);
    }
} // namespace detail

// log(1 + x) for 0 <= x < 2^53, in double: the classic reduction to a
// mantissa near 1, a correction for the rounding of 1 + x, and a rational
// series on s = f / (2 + f). It lands on the library's result or one unit
// next to it.
inline D4 log1p (D4 x) noexcept
{
    const auto [u, k0, f, k] = detail::log1pReduce (x);
    const D4 one = splatD (1.0);
    // Recovers what rounding took from 1 + x, divided by u to become a change in the logarithm.
    // For x = 1 + 2^-52 the sum rounds to u = 2; 1 - (u - x) gives back 2^-52, so c is 2^-53. From
    // u = 2 up the 1 is the part to recover, below that x, hence two forms.
    const D4 c = select (signedToDouble (k0) > splatD (0.0), one - (u - x), x - (u - one)) / u;
    const auto [halfSquare, s, r] = detail::log1pSeries (f);
    const D4 kd = signedToDouble (k);
    // Rebuilds log(1 + f) around f itself, so for small x the leading term is exact and only small
    // corrections are rounded.
    const D4 near1 = f - (halfSquare - s * (halfSquare + r));
    const D4 far = kd * splatD (6.93147180369123816490e-01)
                   - ((halfSquare - (s * (halfSquare + r) + (kd * splatD (1.90821492927058770002e-10) + c))) - f);
    // Lanes with k = 0 took f = x, so no rounding of 1 + x entered them and they need neither c
    // nor the ln 2 terms.
    return select (equal (k, splatU (0u)), near1, far);
}

// log(1 + x) for 0 <= x <= 4, as log1p above less the correction for the
// rounding of 1 + x: one division fewer, and within two units of the last
// place of the library's result (the correction is below one).
[[gnu::always_inline]] inline D4 log1pShort (D4 x) noexcept
{
    return detail::log1pShortOf (detail::reduceShort (x));
}

namespace detail
{
    // e^x in single precision for x <= 0 on any float lanes, twoToThe (n)
    // giving 2^n of whole floats n; see expNegative.
    template <typename V, typename TwoToThe>
    [[gnu::always_inline]] inline V expNegative (V x, TwoToThe&& twoToThe) noexcept
    {
        const auto k = [] (float c) { return Pack<V>::splat (c); };
        // Keeps the exponent step in range for every lane, since all lanes run every step.
        // Positive x becomes 0, and x at or below -87, or NaN, becomes -87; the real answer for
        // those lanes is chosen at the end.
        const V clamped = select (x > k (-87.0f), minOf (k (0.0f), x), k (-87.0f));
        // 1.5 * 2^23, the float counterpart of the rounding shift in sinTwoPi: adding and
        // subtracting it rounds to a whole number.
        const V shift = k (12582912.0f);
        // Multiplying by 1 / ln 2 counts the powers of two in e^x. For x = -1, -1.443 rounds to n
        // = -1. At the clamp, -125.5 rounds to -126, the lowest exponent of a normal float, so the
        // bit construction of 2^n stays valid.
        const V n = (clamped * k (1.44269504088896341f) + shift) - shift;
        // ln 2 is subtracted in two parts, 0.693359375 and a small negative remainder. The first
        // has few bits, so n times it is exact and r keeps its precision. For x = -1, r is about
        // -0.307.
        const V r = (clamped - n * k (0.693359375f)) - n * k (-2.12194440e-4f);
        V p = k (1.9875691500e-4f);
        p = p * r + k (1.3981999507e-3f);
        p = p * r + k (8.3334519073e-3f);
        p = p * r + k (4.1665795894e-2f);
        p = p * r + k (1.6666665459e-1f);
        p = p * r + k (5.0000001201e-1f);
        // The polynomial gives e^r; r and 1 are added last, as the larger terms. Scaling finishes
        // the example: 0.7358 * 2^-1 = 0.3679.
        const V e = p * r * r + r + k (1.0f);
        // Lanes not above -87 get 0, except NaN, which fails x == x and is passed through.
        return select (x > k (-87.0f), e * twoToThe (n), select (x == x, k (0.0f), x));
    }
} // namespace detail

// e^x in single precision for x <= 0 (a falling exponential; positive x
// give 1), within two units of the last place; below -87 it is 0.
inline F4 expNegative (F4 x) noexcept
{
    // Writes 2^n straight into the exponent field of a float: n = -1 gives 126 in that field,
    // which is 0.5.
    return detail::expNegative (x, [] (F4 n) { return bitsAsFloat (shiftLeft<23> (wholeToInt (n) + splatU (127u))); });
}

// Eight lanes as two groups of four, like F8.
struct D8
{
    D4 lo, hi;
};
struct U8
{
    U4 lo, hi;
};

// Has its own name because C++ cannot overload splatD on the return type alone.
inline D8 splatD8 (double x) noexcept { return { splatD (x), splatD (x) }; }
inline D8 operator+ (D8 a, D8 b) noexcept { return { a.lo + b.lo, a.hi + b.hi }; }
inline D8 operator- (D8 a, D8 b) noexcept { return { a.lo - b.lo, a.hi - b.hi }; }
inline D8 operator* (D8 a, D8 b) noexcept { return { a.lo * b.lo, a.hi * b.hi }; }
inline D8 operator/ (D8 a, D8 b) noexcept { return { a.lo / b.lo, a.hi / b.hi }; }
// Each half yields an M4 and join makes them one M8, so the mask fits the F8 lanes whichever way
// those are stored.
inline M8 operator< (D8 a, D8 b) noexcept { return join (a.lo < b.lo, a.hi < b.hi); }
inline M8 operator> (D8 a, D8 b) noexcept { return join (a.lo > b.lo, a.hi > b.hi); }
inline M8 operator<= (D8 a, D8 b) noexcept { return join (a.lo <= b.lo, a.hi <= b.hi); }
inline M8 operator>= (D8 a, D8 b) noexcept { return join (a.lo >= b.lo, a.hi >= b.hi); }
// The mask is split in the same order as join put it together; swapping the halves would apply
// decisions to the wrong four lanes.
inline D8 select (M8 m, D8 a, D8 b) noexcept { return { select (lowHalf (m), a.lo, b.lo), select (highHalf (m), a.hi, b.hi) }; }
inline D8 toDouble (F8 x) noexcept { return { toDouble (lowHalf (x)), toDouble (highHalf (x)) }; }
inline F8 toFloat (D8 x) noexcept { return join (toFloat (x.lo), toFloat (x.hi)); }
inline D8 sinTwoPi (D8 x) noexcept { return { sinTwoPi (x.lo), sinTwoPi (x.hi) }; }
inline D8 log1p (D8 x) noexcept { return { log1p (x.lo), log1p (x.hi) }; }
[[gnu::always_inline]] inline D8 log1pShort (D8 x) noexcept { return { log1pShort (x.lo), log1pShort (x.hi) }; }
#if defined(TYVESSA_LANES_AVX2)
// With AVX2 M8 and F8 are single registers, while D8 and U8 remain pairs; that is why these
// operators come in two forms and the double ones in one.
inline M8 operator| (M8 a, M8 b) noexcept { return { _mm256_or_ps (a.v, b.v) }; }
inline M8 operator! (M8 a) noexcept { return { _mm256_xor_ps (a.v, _mm256_castsi256_ps (_mm256_set1_epi32 (-1))) }; }
inline M8 andNot (M8 a, M8 b) noexcept { return { _mm256_andnot_ps (a.v, b.v) }; }
inline M8 operator== (F8 a, F8 b) noexcept { return { _mm256_cmp_ps (a.v, b.v, _CMP_EQ_OQ) }; }
inline F8 neg (F8 a) noexcept { return { _mm256_xor_ps (_mm256_set1_ps (-0.0f), a.v) }; }
#else
inline M8 operator| (M8 a, M8 b) noexcept { return { a.lo | b.lo, a.hi | b.hi }; }
inline M8 operator! (M8 a) noexcept { return { ! a.lo, ! a.hi }; }
inline M8 andNot (M8 a, M8 b) noexcept { return { andNot (a.lo, b.lo), andNot (a.hi, b.hi) }; }
inline M8 operator== (F8 a, F8 b) noexcept { return { a.lo == b.lo, a.hi == b.hi }; }
inline F8 neg (F8 a) noexcept { return { neg (a.lo), neg (a.hi) }; }
#endif
#if defined(TYVESSA_LANES_AVX2)
// All eight lanes in one register, by the very operations of the four.
inline F8 expNegative (F8 x) noexcept
{
    return detail::expNegative (x, [] (F8 n) {
        // n is already whole, so the conversion has nothing to round; adding 127 and shifting by
        // 23 forms 2^n as in the four-lane version.
        const __m256i exponent = _mm256_add_epi32 (_mm256_cvtps_epi32 (n.v), _mm256_set1_epi32 (127));
        return F8 { _mm256_castsi256_ps (_mm256_slli_epi32 (exponent, 23)) };
    });
}
#else
inline F8 expNegative (F8 x) noexcept { return join (expNegative (lowHalf (x)), expNegative (highHalf (x))); }
#endif
inline U8 operator^ (U8 a, U8 b) noexcept { return { a.lo ^ b.lo, a.hi ^ b.hi }; }
inline U8 operator+ (U8 a, U8 b) noexcept { return { a.lo + b.lo, a.hi + b.hi }; }
template <int n>
inline U8 shiftLeft (U8 a) noexcept { return { shiftLeft<n> (a.lo), shiftLeft<n> (a.hi) }; }
template <int n>
inline U8 shiftRight (U8 a) noexcept { return { shiftRight<n> (a.lo), shiftRight<n> (a.hi) }; }
inline M8 equal (U8 a, U8 b) noexcept { return join (equal (a.lo, b.lo), equal (a.hi, b.hi)); }
// The halves compare as signed integers, as in the four-lane form, so lanes with the top bit set
// count as negative.
inline M8 lessSigned (U8 a, U8 b) noexcept { return join (lessSigned (a.lo, b.lo), lessSigned (a.hi, b.hi)); }
inline U8 select (M8 m, U8 a, U8 b) noexcept { return { select (lowHalf (m), a.lo, b.lo), select (highHalf (m), a.hi, b.hi) }; }
inline D8 signedToDouble (U8 a) noexcept { return { signedToDouble (a.lo), signedToDouble (a.hi) }; }
inline M8 isFiniteD (D8 a) noexcept { return join (isFiniteD (a.lo), isFiniteD (a.hi)); }
inline D8 absD (D8 a) noexcept { return { absD (a.lo), absD (a.hi) }; }
inline D8 negD (D8 a) noexcept { return { negD (a.lo), negD (a.hi) }; }
inline U8 operator- (U8 a, U8 b) noexcept { return { a.lo - b.lo, a.hi - b.hi }; }
inline U8 operator& (U8 a, U8 b) noexcept { return { a.lo & b.lo, a.hi & b.hi }; }
inline U8 operator| (U8 a, U8 b) noexcept { return { a.lo | b.lo, a.hi | b.hi }; }

inline D8 splatLike (D8, double x) noexcept { return splatD8 (x); }

// Twin forms of the functions above. Without AVX-512, D16 and U16 are Twins of D8 and U8, so
// generic code at sixteen lanes needs every function it calls to accept a Twin.
TYVESSA_TWIN_UNARY (absD)
TYVESSA_TWIN_UNARY (negD)
TYVESSA_TWIN_UNARY (isFiniteD)
TYVESSA_TWIN_UNARY (toDouble)
TYVESSA_TWIN_UNARY (toFloat)
TYVESSA_TWIN_UNARY (sinTwoPi)
TYVESSA_TWIN_UNARY (log1p)
TYVESSA_TWIN_UNARY (log1pShort)
TYVESSA_TWIN_UNARY (expNegative)
TYVESSA_TWIN_UNARY (signedToDouble)
template <typename T> inline auto equal (Twin<T> a, Twin<T> b) noexcept { return eachHalf (a, b, [] (T x, T y) { return equal (x, y); }); }
// The return type is deduced because the halves compare to masks, not to T.
template <typename T> inline auto lessSigned (Twin<T> a, Twin<T> b) noexcept
{
    return eachHalf (a, b, [] (T x, T y) { return lessSigned (x, y); });
}
template <int n, typename T> inline Twin<T> shiftLeft (Twin<T> a) noexcept { return { shiftLeft<n> (a.lo), shiftLeft<n> (a.hi) }; }
template <int n, typename T> inline Twin<T> shiftRight (Twin<T> a) noexcept { return { shiftRight<n> (a.lo), shiftRight<n> (a.hi) }; }
// Calls the overload for the half type on each side, so a Twin of D8 ends in two D8 constants; a
// serves only for its type.
template <typename T> inline Twin<T> splatLike (Twin<T> a, double x) noexcept { return { splatLike (a.lo, x), splatLike (a.hi, x) }; }

// Sixteen lanes of doubles and of integers, beside F16.
#if defined(TYVESSA_LANES_AVX512)
struct D16
{
    __m512d lo, hi; // lanes 0 to 7 and 8 to 15
};

struct U16
{
    __m512i v;
};

namespace detail
{
    // Bit i of an M16 is lane i: lo = 0x01 with hi = 0x80 makes 0x8001, lanes 0 and 15. lowMask
    // and highMask take the same split apart.
    inline M16 joinMasks (__mmask8 lo, __mmask8 hi) noexcept { return { (__mmask16) ((unsigned) lo | ((unsigned) hi << 8)) }; }
    inline __mmask8 lowMask (M16 m) noexcept { return (__mmask8) m.v; }
    inline __mmask8 highMask (M16 m) noexcept { return (__mmask8) (m.v >> 8); }
    // k is 0 for the lower four doubles; any other value takes the upper four.
    inline D4 quarter (__m512d x, int k) noexcept
    {
        return { k == 0 ? _mm512_castpd512_pd256 (x) : _mm512_extractf64x4_pd (x, 1) };
    }
    // The cast leaves the upper half undefined, and the insert overwrites all of it, so no
    // undefined lane escapes.
    inline __m512d fromQuarters (D4 a, D4 b) noexcept { return _mm512_insertf64x4 (_mm512_castpd256_pd512 (a.v), b.v, 1); }
    // Four doubles at a time, for the functions the narrower lanes hold.
    template <typename Op>
    inline D16 byQuarters (D16 x, Op op) noexcept
    {
        // Calls op four times in lane order on D4 values, so op has to treat each lane on its own.
        return { fromQuarters (op (quarter (x.lo, 0)), op (quarter (x.lo, 1))),
                 fromQuarters (op (quarter (x.hi, 0)), op (quarter (x.hi, 1))) };
    }
} // namespace detail

inline D16 operator+ (D16 a, D16 b) noexcept { return { _mm512_add_pd (a.lo, b.lo), _mm512_add_pd (a.hi, b.hi) }; }
inline D16 operator- (D16 a, D16 b) noexcept { return { _mm512_sub_pd (a.lo, b.lo), _mm512_sub_pd (a.hi, b.hi) }; }
inline D16 operator* (D16 a, D16 b) noexcept { return { _mm512_mul_pd (a.lo, b.lo), _mm512_mul_pd (a.hi, b.hi) }; }
inline D16 operator/ (D16 a, D16 b) noexcept { return { _mm512_div_pd (a.lo, b.lo), _mm512_div_pd (a.hi, b.hi) }; }
// One definition per comparison, undefined again below. The ordered predicates give a 0 bit when
// either side is NaN, as at the narrower widths.
#define TYVESSA_D16_COMPARE(op, predicate) \
    inline M16 operator op (D16 a, D16 b) noexcept \
    { \
        return detail::joinMasks (_mm512_cmp_pd_mask (a.lo, b.lo, predicate), _mm512_cmp_pd_mask (a.hi, b.hi, predicate)); \
    }
TYVESSA_D16_COMPARE (<, _CMP_LT_OQ)
TYVESSA_D16_COMPARE (>, _CMP_GT_OQ)
TYVESSA_D16_COMPARE (<=, _CMP_LE_OQ)
TYVESSA_D16_COMPARE (>=, _CMP_GE_OQ)
#undef TYVESSA_D16_COMPARE
inline D16 select (M16 where, D16 a, D16 b) noexcept
{
    // A set bit picks the last operand, so b comes first here too, as with the AVX2 blend.
    return { _mm512_mask_blend_pd (detail::lowMask (where), b.lo, a.lo), _mm512_mask_blend_pd (detail::highMask (where), b.hi, a.hi) };
}
inline D16 toDouble (F16 x) noexcept
{
    // Extracting eight floats at once needs the DQ part of AVX-512 besides the foundation, as do
    // the 512-bit bitwise operations on doubles below.
    return { _mm512_cvtps_pd (_mm512_castps512_ps256 (x.v)), _mm512_cvtps_pd (_mm512_extractf32x8_ps (x.v, 1)) };
}
inline F16 toFloat (D16 x) noexcept
{
    // The cast places lanes 0 to 7 and leaves the rest undefined until the insert fills lanes 8 to
    // 15.
    return { _mm512_insertf32x8 (_mm512_castps256_ps512 (_mm512_cvtpd_ps (x.lo)), _mm512_cvtpd_ps (x.hi), 1) };
}
inline D16 absD (D16 a) noexcept
{
    const __m512d sign = _mm512_set1_pd (-0.0);
    return { _mm512_andnot_pd (sign, a.lo), _mm512_andnot_pd (sign, a.hi) };
}
inline D16 negD (D16 a) noexcept
{
    const __m512d sign = _mm512_set1_pd (-0.0);
    return { _mm512_xor_pd (sign, a.lo), _mm512_xor_pd (sign, a.hi) };
}
inline D16 splatLike (D16, double x) noexcept { return { _mm512_set1_pd (x), _mm512_set1_pd (x) }; }
inline M16 isFiniteD (D16 a) noexcept { return absD (a) <= splatLike (a, 1.7976931348623157e308); }
// Reuses the four-lane code, so the results match the narrower widths bit for bit.
inline D16 sinTwoPi (D16 x) noexcept { return detail::byQuarters (x, [] (D4 q) { return sinTwoPi (q); }); }
inline D16 log1p (D16 x) noexcept { return detail::byQuarters (x, [] (D4 q) { return log1p (q); }); }
namespace detail
{
    // reduceShort's steps on eight doubles, the tests in mask registers.
    [[gnu::always_inline]] inline void reduceShort (__m512d x, __m512d& f, __m512d& k) noexcept
    {
        const __m512d one = _mm512_set1_pd (1.0);
        const __m512i bits = _mm512_castpd_si512 (_mm512_add_pd (one, x));
        const __m512i mantissa = _mm512_and_si512 (bits, _mm512_set1_epi64 (0x000fffffffffffffLL));
        // Mask registers hold one bit per lane, not -1, so the tricks that add or subtract upper
        // as a number in the AVX2 form become masked operations here.
        const __mmask8 upper = _mm512_cmpgt_epi64_mask (mantissa, _mm512_set1_epi64 ((0x6a09eLL << 32) - 1));
        const __mmask8 small = _mm512_cmplt_epi64_mask (_mm512_castpd_si512 (x), _mm512_set1_epi64 (0x3fda827aLL << 32));
        const __m512i near1 = _mm512_or_si512 (mantissa, _mm512_set1_epi64 (0x3ff0000000000000LL));
        // Takes one off the exponent field only in upper lanes, which halves m; the other lanes
        // pass near1 through unchanged.
        const __m512i reduced = _mm512_mask_sub_epi64 (near1, upper, near1, _mm512_set1_epi64 (1LL << 52));
        f = _mm512_mask_blend_pd (small, _mm512_sub_pd (_mm512_castsi512_pd (reduced), one), x);
        const __m512i exponent = _mm512_srli_epi64 (bits, 52);
        const __m512i k0 = _mm512_sub_epi64 (_mm512_mask_add_epi64 (exponent, upper, exponent, _mm512_set1_epi64 (1)),
                                             _mm512_set1_epi64 (1023));
        // AVX-512DQ converts 64-bit integers directly, so the 2^52 step is not needed. Lanes in
        // small are zeroed: their f is x itself and k must be 0.
        k = _mm512_maskz_cvtepi64_pd ((__mmask8) ~small, k0);
    }
} // namespace detail
// In whole registers: taking the lanes apart in fours costs more than the
// logarithm.
[[gnu::always_inline]] inline D16 log1pShort (D16 x) noexcept
{
    // Both halves must be reduced before log1pShortOf, which then runs on the D16 operators as a
    // whole.
    detail::ShortReduced<D16> reduced;
    detail::reduceShort (x.lo, reduced.f.lo, reduced.k.lo);
    detail::reduceShort (x.hi, reduced.f.hi, reduced.k.hi);
    return detail::log1pShortOf (reduced);
}
// All sixteen lanes in one register, by the very operations of the four.
inline F16 expNegative (F16 x) noexcept
{
    return detail::expNegative (x, [] (F16 n) {
        const __m512i exponent = _mm512_add_epi32 (_mm512_cvtps_epi32 (n.v), _mm512_set1_epi32 (127));
        return F16 { _mm512_castsi512_ps (_mm512_slli_epi32 (exponent, 23)) };
    });
}

inline U16 operator^ (U16 a, U16 b) noexcept { return { _mm512_xor_si512 (a.v, b.v) }; }
inline U16 operator+ (U16 a, U16 b) noexcept { return { _mm512_add_epi32 (a.v, b.v) }; }
inline U16 operator- (U16 a, U16 b) noexcept { return { _mm512_sub_epi32 (a.v, b.v) }; }
inline U16 operator& (U16 a, U16 b) noexcept { return { _mm512_and_si512 (a.v, b.v) }; }
inline U16 operator| (U16 a, U16 b) noexcept { return { _mm512_or_si512 (a.v, b.v) }; }
template <int n>
inline U16 shiftLeft (U16 a) noexcept { return { _mm512_slli_epi32 (a.v, n) }; }
template <int n>
inline U16 shiftRight (U16 a) noexcept { return { _mm512_srli_epi32 (a.v, n) }; }
inline M16 equal (U16 a, U16 b) noexcept { return { _mm512_cmpeq_epi32_mask (a.v, b.v) }; }
inline M16 lessSigned (U16 a, U16 b) noexcept { return { _mm512_cmplt_epi32_mask (a.v, b.v) }; }
// The operands are in reverse order because a set mask bit selects the last one, which has to be
// a.
inline U16 select (M16 where, U16 a, U16 b) noexcept { return { _mm512_mask_blend_epi32 (where.v, b.v, a.v) }; }
inline D16 signedToDouble (U16 a) noexcept
{
    // Eight integers fill a 256-bit half and become one full register of doubles, lanes 0 to 7
    // first.
    return { _mm512_cvtepi32_pd (_mm512_castsi512_si256 (a.v)), _mm512_cvtepi32_pd (_mm512_extracti32x8_epi32 (a.v, 1)) };
}
#else
using D16 = Twin<D8>;
using U16 = Twin<U8>;
#endif

// The float lanes for a lane count.
template <int W>
struct LanesOf;
// The primary template has no body, so a lane count without a specialization is a compile error
// and cannot fall back silently to another width. OneLane.h adds the one for W = 1.
template <>
struct LanesOf<4>
{
    using V = F4;
};
template <>
struct LanesOf<8>
{
    using V = F8;
};

// Lane-count-generic loads and stores for the wider types, beside Pack.
template <typename V>
struct Wide;

// The lanes:: prefix is needed: inside the struct a bare load or splat would find the member of
// that name, and the function would call itself.
template <>
struct Wide<F4>
{
    using D = D4;
    using U = U4;
    using M = M4;
    static constexpr int width = 4;
    static F4 load (const float* p) noexcept { return lanes::load (p); }
    static D4 loadD (const double* p) noexcept { return lanes::loadD (p); }
    static U4 loadU (const uint32_t* p) noexcept { return lanes::loadU (p); }
    static U4 loadI (const int32_t* p) noexcept { return lanes::loadI (p); }
    static void store (F4 x, float* p) noexcept { lanes::store (x, p); }
    static void storeD (D4 x, double* p) noexcept { lanes::storeD (x, p); }
    static void storeU (U4 x, uint32_t* p) noexcept { lanes::storeU (x, p); }
    static void storeI (U4 x, int32_t* p) noexcept { lanes::storeI (x, p); }
    static M4 mask (const bool* b) noexcept { return maskOf (b); }
    static void storeMask (M4 m, bool* b) noexcept { lanes::storeMask (m, b); }
    static F4 splat (float x) noexcept { return lanes::splat (x); }
    static D4 splatD (double x) noexcept { return lanes::splatD (x); }
    static U4 splatU (uint32_t x) noexcept { return lanes::splatU (x); }
};

template <>
struct Wide<F8>
{
    using D = D8;
    using U = U8;
    using M = M8;
    static constexpr int width = 8;
    static F8 load (const float* p) noexcept { return Pack<F8>::make (p); }
    // The second half starts four elements on, so p must give eight doubles; element i of memory
    // is lane i.
    static D8 loadD (const double* p) noexcept { return { lanes::loadD (p), lanes::loadD (p + 4) }; }
    static U8 loadU (const uint32_t* p) noexcept { return { lanes::loadU (p), lanes::loadU (p + 4) }; }
    static U8 loadI (const int32_t* p) noexcept { return { lanes::loadI (p), lanes::loadI (p + 4) }; }
    static void store (F8 x, float* p) noexcept { Pack<F8>::store (x, p); }
    static void storeD (D8 x, double* p) noexcept
    {
        lanes::storeD (x.lo, p);
        lanes::storeD (x.hi, p + 4);
    }
    static void storeU (U8 x, uint32_t* p) noexcept
    {
        lanes::storeU (x.lo, p);
        lanes::storeU (x.hi, p + 4);
    }
    static void storeI (U8 x, int32_t* p) noexcept
    {
        lanes::storeI (x.lo, p);
        lanes::storeI (x.hi, p + 4);
    }
    static M8 mask (const bool* b) noexcept { return join (maskOf (b), maskOf (b + 4)); }
    // Writes eight bools, and lowHalf and highHalf mirror the join in mask, so a mask written out
    // and read back is the same.
    static void storeMask (M8 m, bool* b) noexcept
    {
        lanes::storeMask (lowHalf (m), b);
        lanes::storeMask (highHalf (m), b + 4);
    }
    static F8 splat (float x) noexcept { return Pack<F8>::splat (x); }
    static D8 splatD (double x) noexcept { return splatD8 (x); }
    static U8 splatU (uint32_t x) noexcept { return { lanes::splatU (x), lanes::splatU (x) }; }
};

// Outside the #if because F16 names the sixteen-lane float type in both builds; only the contents
// of Wide<F16> differ.
template <>
struct LanesOf<16>
{
    using V = F16;
};

#if defined(TYVESSA_LANES_AVX512)
template <>
struct Wide<F16>
{
    using D = D16;
    using U = U16;
    using M = M16;
    static constexpr int width = 16;
    static F16 load (const float* p) noexcept { return { _mm512_loadu_ps (p) }; }
    // Eight doubles fill one register, so the second load starts at p + 8; floats and integers
    // need a single load for all sixteen lanes.
    static D16 loadD (const double* p) noexcept { return { _mm512_loadu_pd (p), _mm512_loadu_pd (p + 8) }; }
    static U16 loadU (const uint32_t* p) noexcept { return { _mm512_loadu_si512 (p) }; }
    static U16 loadI (const int32_t* p) noexcept { return { _mm512_loadu_si512 (p) }; }
    static void store (F16 x, float* p) noexcept { _mm512_storeu_ps (p, x.v); }
    static void storeD (D16 x, double* p) noexcept
    {
        _mm512_storeu_pd (p, x.lo);
        _mm512_storeu_pd (p + 8, x.hi);
    }
    static void storeU (U16 x, uint32_t* p) noexcept { _mm512_storeu_si512 (p, x.v); }
    static void storeI (U16 x, int32_t* p) noexcept { _mm512_storeu_si512 (p, x.v); }
    static M16 mask (const bool* b) noexcept { return maskOf16 (b); }
    static void storeMask (M16 m, bool* b) noexcept { lanes::storeMask (m, b); }
    static F16 splat (float x) noexcept { return { _mm512_set1_ps (x) }; }
    static D16 splatD (double x) noexcept { return { _mm512_set1_pd (x), _mm512_set1_pd (x) }; }
    static U16 splatU (uint32_t x) noexcept { return { _mm512_set1_epi32 ((int) x) }; }
};
#else
// The same interface without AVX-512, so callers need no #if. Each member hands lanes 0 to 7 and 8
// to 15 to Wide<F8>, which in turn splits doubles and integers into fours.
template <>
struct Wide<F16>
{
    using D = D16;
    using U = U16;
    using M = M16;
    using Half = Wide<F8>;
    static constexpr int width = 16;
    static F16 load (const float* p) noexcept { return { Half::load (p), Half::load (p + 8) }; }
    static D16 loadD (const double* p) noexcept { return { Half::loadD (p), Half::loadD (p + 8) }; }
    static U16 loadU (const uint32_t* p) noexcept { return { Half::loadU (p), Half::loadU (p + 8) }; }
    static U16 loadI (const int32_t* p) noexcept { return { Half::loadI (p), Half::loadI (p + 8) }; }
    static void store (F16 x, float* p) noexcept
    {
        Half::store (x.lo, p);
        Half::store (x.hi, p + 8);
    }
    static void storeD (D16 x, double* p) noexcept
    {
        Half::storeD (x.lo, p);
        Half::storeD (x.hi, p + 8);
    }
    static void storeU (U16 x, uint32_t* p) noexcept
    {
        Half::storeU (x.lo, p);
        Half::storeU (x.hi, p + 8);
    }
    static void storeI (U16 x, int32_t* p) noexcept
    {
        Half::storeI (x.lo, p);
        Half::storeI (x.hi, p + 8);
    }
    // Reads sixteen bools. storeMask below splits at the same place, so lanes keep their positions
    // in both directions.
    static M16 mask (const bool* b) noexcept { return { Half::mask (b), Half::mask (b + 8) }; }
    static void storeMask (M16 m, bool* b) noexcept
    {
        Half::storeMask (m.lo, b);
        Half::storeMask (m.hi, b + 8);
    }
    static F16 splat (float x) noexcept { return { Half::splat (x), Half::splat (x) }; }
    static D16 splatD (double x) noexcept { return { Half::splatD (x), Half::splatD (x) }; }
    static U16 splatU (uint32_t x) noexcept { return { Half::splatU (x), Half::splatU (x) }; }
};
#endif

} // namespace TYVESSA_LANES_ISA
} // namespace lanes
