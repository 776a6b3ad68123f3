// The plate runs' sweep delays for processors with AVX-512: the sines of the
// sweeps' phases, a long chain of double multiplies and adds, take eight
// phases to a register rather than four. Only this function is built for
// AVX-512 (the target pragma below): the header included before it stays
// baseline code, so no inline function the rest of the program shares comes
// from here.
#include "effects/PlateReverbRunKernel.h"

#include "dsp/lanes/KernelChoice.h"

#if TYVESSA_HAS_AVX512_KERNELS

#include <immintrin.h>

// Without fused multiply-adds, which AVX-512F brings along whatever the FMA
// flag says: a lane must round exactly as the scalar code does. The build
// also compiles this file with -ffp-contract=off, so that no a * b + c is
// ever fused.
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512dq,avx512bw,avx512vl,no-fma")
// GCC 12's AVX-512 min and max intrinsics read an undefined register they
// never use, and say so once per use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"

namespace
{
// fastmath::sinTwoPi of eight phases, operation for operation, as float.
__m256 sinesOf (__m512d phase) noexcept
{
    const __m512d shift = _mm512_set1_pd (6755399441055744.0), sign = _mm512_set1_pd (-0.0);
    const __m512d t = _mm512_sub_pd (phase, _mm512_sub_pd (_mm512_add_pd (phase, shift), shift));
    const __m512d negative = _mm512_maskz_mov_pd (_mm512_cmp_pd_mask (t, _mm512_setzero_pd(), _CMP_LT_OQ), sign);
    const __m512d a = _mm512_xor_pd (t, negative);
    const __m512d u = _mm512_min_pd (a, _mm512_sub_pd (_mm512_set1_pd (0.5), a)); // a where a < 0.5 - a
    const __m512d x = _mm512_mul_pd (_mm512_set1_pd (6.283185307179586), u);
    const __m512d x2 = _mm512_mul_pd (x, x);
    __m512d p = _mm512_set1_pd (-1.9572941063391263e-20);
    for (double term : platereverbruns::sineTerms)
        p = _mm512_add_pd (_mm512_mul_pd (p, x2), _mm512_set1_pd (term));
    const __m512d s = _mm512_sub_pd (x, _mm512_mul_pd (_mm512_mul_pd (x, x2), p));
    return _mm512_cvtpd_ps (_mm512_xor_pd (s, negative));
}
} // namespace

bool platereverbruns::sweptDelaysWithAvx512 (const SweptDelays& s, int count, float* delaysA, float* delaysB) noexcept
{
    const __m512d startA = _mm512_set1_pd (s.startA), gridA = _mm512_set1_pd (s.gridA);
    const __m512d startB = _mm512_set1_pd (s.startB), gridB = _mm512_set1_pd (s.gridB);
    const __m512d quarter = _mm512_set1_pd (0.25), last = _mm512_set1_pd ((double) s.n), eight = _mm512_set1_pd (8.0);
    const __m256 depth = _mm256_set1_ps (s.depth), centreA = _mm256_set1_ps (s.centreA), centreB = _mm256_set1_ps (s.centreB);
    const __m256 nearest = _mm256_set1_ps (s.nearest), farthestA = _mm256_set1_ps (s.farthestA);
    const __m256 farthestB = _mm256_set1_ps (s.farthestB);
    __m256 clear = _mm256_castsi256_ps (_mm256_set1_epi32 (-1));
    __m512d steps = _mm512_setr_pd (1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0);
    // A last group of four takes eight lanes all the same: the four past
    // count repeat the run's last phase, whose delay the lanes before them
    // already hold.
    for (int k = 0; k < count; k += 8, steps = _mm512_add_pd (steps, eight))
    {
        // The first sweep's stored phases added 0, which changes no
        // positive phase.
        const __m512d m = _mm512_min_pd (steps, last);
        const __m512d a = _mm512_add_pd (startA, _mm512_mul_pd (m, gridA));
        const __m512d b = _mm512_add_pd (_mm512_add_pd (startB, _mm512_mul_pd (m, gridB)), quarter);
        const __m256 dA = _mm256_add_ps (_mm256_mul_ps (sinesOf (a), depth), centreA);
        const __m256 dB = _mm256_add_ps (_mm256_mul_ps (sinesOf (b), depth), centreB);
        const __m256 inA = _mm256_and_ps (_mm256_cmp_ps (dA, nearest, _CMP_GE_OQ), _mm256_cmp_ps (dA, farthestA, _CMP_LE_OQ));
        const __m256 inB = _mm256_and_ps (_mm256_cmp_ps (dB, nearest, _CMP_GE_OQ), _mm256_cmp_ps (dB, farthestB, _CMP_LE_OQ));
        clear = _mm256_and_ps (clear, _mm256_and_ps (inA, inB));
        _mm256_storeu_ps (delaysA + k, dA);
        _mm256_storeu_ps (delaysB + k, dB);
    }
    return _mm256_movemask_ps (clear) == 255;
}

#pragma GCC diagnostic pop
#pragma GCC pop_options

#endif
