#pragma once

#include "dsp/lanes/OneLane.h"
#include "dsp/lanes/WideLanes.h"

#include <cstdint>
#include <cstring>

// What the lane-wide special functions and table reads need beyond the
// arithmetic of the lane types: a float lane's bit pattern as an integer
// lane and back (for every width; the four-wide ones are in WideLanes.h and
// OneLane.h), double lanes truncated to 32-bit integers, and one float per
// lane read from a table at per-lane indices.
namespace lanes
{
inline namespace TYVESSA_LANES_ISA
{
// ---- Bit patterns --------------------------------------------------------

inline F1 bitsAsFloat (U1 a) noexcept
{
    F1 r;
    std::memcpy (&r.v, &a.v, sizeof r.v);
    return r;
}

#if defined(TYVESSA_LANES_AVX2)
inline U8 floatAsBits (F8 a) noexcept
{
    const __m256i bits = _mm256_castps_si256 (a.v);
    return { { _mm256_castsi256_si128 (bits) }, { _mm256_extracti128_si256 (bits, 1) } };
}
inline F8 bitsAsFloat (U8 a) noexcept
{
    return { _mm256_castsi256_ps (_mm256_inserti128_si256 (_mm256_castsi128_si256 (a.lo.v), a.hi.v, 1)) };
}
#else
inline U8 floatAsBits (F8 a) noexcept { return { floatAsBits (a.lo), floatAsBits (a.hi) }; }
inline F8 bitsAsFloat (U8 a) noexcept { return { bitsAsFloat (a.lo), bitsAsFloat (a.hi) }; }
#endif

#if defined(TYVESSA_LANES_AVX512)
inline U16 floatAsBits (F16 a) noexcept { return { _mm512_castps_si512 (a.v) }; }
inline F16 bitsAsFloat (U16 a) noexcept { return { _mm512_castsi512_ps (a.v) }; }
#else
TYVESSA_TWIN_UNARY (floatAsBits)
TYVESSA_TWIN_UNARY (bitsAsFloat)
#endif

// ---- Truncation of doubles to integers -------------------------------------

// Each lane's integer part, for lanes within the 32-bit range.
inline U1 truncateToInt (D1 x) noexcept { return { (uint32_t) (int32_t) x.v }; }

#if TYVESSA_FLOAT_LANES_SSE2
 #if defined(TYVESSA_LANES_AVX2)
inline U4 truncateToInt (D4 x) noexcept { return { _mm256_cvttpd_epi32 (x.v) }; }
 #else
inline U4 truncateToInt (D4 x) noexcept { return { _mm_unpacklo_epi64 (_mm_cvttpd_epi32 (x.lo), _mm_cvttpd_epi32 (x.hi)) }; }
 #endif
#else
inline U4 truncateToInt (D4 x) noexcept
{
    U4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = (uint32_t) (int32_t) x.v[i];
    return r;
}
#endif
inline U8 truncateToInt (D8 x) noexcept { return { truncateToInt (x.lo), truncateToInt (x.hi) }; }
#if defined(TYVESSA_LANES_AVX512)
inline U16 truncateToInt (D16 x) noexcept
{
    return { _mm512_inserti64x4 (_mm512_castsi256_si512 (_mm512_cvttpd_epi32 (x.lo)), _mm512_cvttpd_epi32 (x.hi), 1) };
}
#else
TYVESSA_TWIN_UNARY (truncateToInt)
#endif

// ---- Table reads -----------------------------------------------------------

// table[index] in each lane; every index must lie inside the table. The
// same for a table of doubles: gatherD.
inline F1 gather (const float* table, U1 index) noexcept { return { table[index.v] }; }
inline D1 gatherD (const double* table, U1 index) noexcept { return { table[index.v] }; }

#if defined(TYVESSA_LANES_AVX2)
// The masked forms, with every lane enabled, from a defined register (the
// plain forms start from an undefined one, which GCC warns of).
inline F4 gather (const float* table, U4 index) noexcept
{
    const __m128 all = _mm_castsi128_ps (_mm_set1_epi32 (-1));
    return { _mm_mask_i32gather_ps (_mm_setzero_ps(), table, index.v, all, 4) };
}
inline D4 gatherD (const double* table, U4 index) noexcept
{
    const __m256d all = _mm256_castsi256_pd (_mm256_set1_epi64x (-1));
    return { _mm256_mask_i32gather_pd (_mm256_setzero_pd(), table, index.v, all, 8) };
}
inline F8 gather (const float* table, U8 index) noexcept
{
    const __m256i at = _mm256_inserti128_si256 (_mm256_castsi128_si256 (index.lo.v), index.hi.v, 1);
    const __m256 all = _mm256_castsi256_ps (_mm256_set1_epi32 (-1));
    return { _mm256_mask_i32gather_ps (_mm256_setzero_ps(), table, at, all, 4) };
}
#else
inline F4 gather (const float* table, U4 index) noexcept
{
    uint32_t at[4];
    storeU (index, at);
    return make (table[at[0]], table[at[1]], table[at[2]], table[at[3]]);
}
inline F8 gather (const float* table, U8 index) noexcept { return { gather (table, index.lo), gather (table, index.hi) }; }
inline D4 gatherD (const double* table, U4 index) noexcept
{
    uint32_t at[4];
    storeU (index, at);
    const double v[4] = { table[at[0]], table[at[1]], table[at[2]], table[at[3]] };
    return loadD (v);
}
#endif
inline D8 gatherD (const double* table, U8 index) noexcept { return { gatherD (table, index.lo), gatherD (table, index.hi) }; }

#if defined(TYVESSA_LANES_AVX512)
inline F16 gather (const float* table, U16 index) noexcept { return { _mm512_i32gather_ps (index.v, table, 4) }; }
inline D16 gatherD (const double* table, U16 index) noexcept
{
    return { _mm512_i32gather_pd (_mm512_castsi512_si256 (index.v), table, 8),
             _mm512_i32gather_pd (_mm512_extracti64x4_epi64 (index.v, 1), table, 8) };
}
#else
inline F16 gather (const float* table, U16 index) noexcept { return { gather (table, index.lo), gather (table, index.hi) }; }
inline D16 gatherD (const double* table, U16 index) noexcept { return { gatherD (table, index.lo), gatherD (table, index.hi) }; }
#endif
} // namespace TYVESSA_LANES_ISA
} // namespace lanes
