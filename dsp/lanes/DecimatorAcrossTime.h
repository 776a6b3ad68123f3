#pragma once

#include "dsp/core/HalfbandDecimator.h"
#include "dsp/lanes/WideLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

// A halfband decimator over a run of sample pairs, for a voice alone (or
// two, side by side).
// Each branch is a chain of allpass sections, and a section reads only its
// own state and the section before it, so the six sections of a branch run
// side by side, section k a sample behind section k - 1: one step of eight
// lanes moves every section of a branch at once. Every value is the one
// HalfbandDecimator::process computes, by the same operations.
namespace voicelanes
{
inline namespace TYVESSA_LANES_ISA
{
namespace decimation
{
// The scalar form, a pair at a time: out[t] from in[2t] and in[2t + 1].
inline void runPairs (HalfbandDecimator& d, const float* in, int n, float* out) noexcept
{
    for (int t = 0; t < n; ++t)
        out[t] = d.process (in[2 * t], in[2 * t + 1]);
}

#if defined(TYVESSA_LANES_AVX2)
// Whether the n values are all finite: x * 0 is 0 for a finite x and NaN
// for any other, so one sum tells for eight at a time.
inline bool allFinite (const float* x, int n) noexcept
{
    const __m256 zero = _mm256_setzero_ps();
    __m256 probe = zero;
    int t = 0;
    for (; t + 8 <= n; t += 8)
        probe = _mm256_add_ps (probe, _mm256_mul_ps (_mm256_loadu_ps (x + t), zero));
    bool finite = _mm256_movemask_ps (_mm256_cmp_ps (probe, probe, _CMP_UNORD_Q)) == 0;
    for (; t < n; ++t)
        finite = finite && std::isfinite (x[t]);
    return finite;
}

// The lanes of y one up (as `up` orders them) with x in lane 0: each
// section's input, the section below's last output. On AVX-512 one permute
// that keeps lane 0 from x, a step shorter on the chain than a permute and
// a blend.
[[gnu::always_inline]] inline __m256 shiftIn (__m256 y, __m256i up, float x) noexcept
{
#if defined(TYVESSA_LANES_AVX512)
    return _mm256_mask_permutexvar_ps (_mm256_set1_ps (x), (__mmask8) 0xfe, up, y);
#else
    return _mm256_blend_ps (_mm256_permutevar8x32_ps (y, up), _mm256_set1_ps (x), 1);
#endif
}

// f (std::integral_constant<int, j>) for each j in turn.
template <typename F, int... j>
[[gnu::always_inline]] inline void eachStep (std::integer_sequence<int, j...>, F&& f) noexcept
{
    (f (std::integral_constant<int, j> {}), ...);
}

// The side-by-side form, for `count` decimators over runs of one length at
// once (their chains overlap). took[k] tells whether decimator k took its
// run: where some output would not be finite it is left as it was (the
// scalar form's repair then decides).
template <int count>
inline void runAcross (HalfbandDecimator* const* d, const float* const* in, int n, float* const* out, bool* took) noexcept
{
    constexpr int S = HalfbandDecimator::sectionsPerBranch;
    static_assert (S <= 8, "a branch fits one register");
    // The sections' lanes, loaded and stored as they are (the lanes above
    // them load as 0).
    const __m256i lane = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i sections = _mm256_cmpgt_epi32 (_mm256_set1_epi32 (S), lane);
    const __m256 cA = _mm256_maskload_ps (HalfbandDecimator::branchA, sections);
    const __m256 cB = _mm256_maskload_ps (HalfbandDecimator::branchB, sections);
    __m256 sA[(std::size_t) count], sB[(std::size_t) count], yA[(std::size_t) count], yB[(std::size_t) count];
    float odd[(std::size_t) count];
    for (int i = 0; i < count; ++i)
    {
        sA[i] = _mm256_maskload_ps (d[i]->stateA, sections);
        sB[i] = _mm256_maskload_ps (d[i]->stateB, sections);
        yA[i] = yB[i] = _mm256_setzero_ps();
        odd[i] = d[i]->delayedOdd;
    }
    // Each lane takes the output of the lane below it, one step old.
    const __m256i up = _mm256_setr_epi32 (0, 0, 1, 2, 3, 4, 5, 6);
    const __m256i last = _mm256_set1_epi32 (S - 1);
    const __m256 half = _mm256_set1_ps (0.5f);
    // Lane k works on sample step - k, while that is one of the run's.
    const auto activeAt = [&lane, n] (int step) {
        const __m256i k = _mm256_sub_epi32 (_mm256_set1_epi32 (step), lane);
        return _mm256_castsi256_ps (
            _mm256_andnot_si256 (_mm256_cmpgt_epi32 (_mm256_setzero_si256(), k), _mm256_cmpgt_epi32 (_mm256_set1_epi32 (n), k)));
    };
    // One step of every decimator. Busy: every section works on one of the
    // run's samples (the first and last S - 1 steps of a run leave some
    // idle), so no section's state needs holding, and the state's own chain
    // goes without the blend.
    const auto stepAt = [&] (int step, auto busy) {
        constexpr bool everySection = decltype (busy)::value;
        const bool feeds = everySection || step < n;
        const __m256 active = everySection ? __m256 {} : activeAt (step);
        for (int i = 0; i < count; ++i)
        {
            const float even = feeds ? in[i][2 * step] : 0.0f;
            const float delayed = feeds ? odd[i] : 0.0f;
            if (feeds)
                odd[i] = in[i][2 * step + 1];
            const __m256 xA = shiftIn (yA[i], up, even);
            const __m256 xB = shiftIn (yB[i], up, delayed);
            const __m256 nA = _mm256_add_ps (_mm256_mul_ps (cA, xA), sA[i]);
            const __m256 nB = _mm256_add_ps (_mm256_mul_ps (cB, xB), sB[i]);
            const __m256 tA = _mm256_sub_ps (xA, _mm256_mul_ps (cA, nA));
            const __m256 tB = _mm256_sub_ps (xB, _mm256_mul_ps (cB, nB));
            // The lanes above the last section feed nothing: theirs may move.
            sA[i] = everySection ? tA : _mm256_blendv_ps (sA[i], tA, active);
            sB[i] = everySection ? tB : _mm256_blendv_ps (sB[i], tB, active);
            yA[i] = nA;
            yB[i] = nB;
            if (everySection || step >= S - 1)
            {
                const __m256 y = _mm256_mul_ps (_mm256_add_ps (nA, nB), half);
                out[i][step - (S - 1)] = _mm_cvtss_f32 (_mm256_castps256_ps128 (_mm256_permutevar8x32_ps (y, last)));
            }
        }
    };
    if (n >= S - 1)
    {
        // A run as long as the chain: its first and last S - 1 steps known
        // at compile time, so the sections that wait or are done keep their
        // state by a blend of fixed lanes, and each delayed odd sample comes
        // straight from the run (the step before's).
        const auto stepKnown = [&] (int step, const float* even, const float* delayed, auto keep) {
            constexpr int working = decltype (keep)::value;
            for (int i = 0; i < count; ++i)
            {
                const __m256 xA = shiftIn (yA[i], up, even[i]);
                const __m256 xB = shiftIn (yB[i], up, delayed[i]);
                const __m256 nA = _mm256_add_ps (_mm256_mul_ps (cA, xA), sA[i]);
                const __m256 nB = _mm256_add_ps (_mm256_mul_ps (cB, xB), sB[i]);
                const __m256 tA = _mm256_sub_ps (xA, _mm256_mul_ps (cA, nA));
                const __m256 tB = _mm256_sub_ps (xB, _mm256_mul_ps (cB, nB));
                sA[i] = working == 0xff ? tA : _mm256_blend_ps (sA[i], tA, working);
                sB[i] = working == 0xff ? tB : _mm256_blend_ps (sB[i], tB, working);
                yA[i] = nA;
                yB[i] = nB;
                if (step >= S - 1)
                {
                    const __m256 y = _mm256_mul_ps (_mm256_add_ps (nA, nB), half);
                    out[i][step - (S - 1)] = _mm_cvtss_f32 (_mm256_castps256_ps128 (_mm256_permutevar8x32_ps (y, last)));
                }
            }
        };
        float even[(std::size_t) count], delayed[(std::size_t) count];
        // Filling: sections 0 to j work at step j.
        eachStep (std::make_integer_sequence<int, S - 1> {}, [&] (auto j) {
            constexpr int step = decltype (j)::value;
            for (int i = 0; i < count; ++i)
            {
                even[i] = in[i][2 * step];
                delayed[i] = step == 0 ? odd[i] : in[i][2 * step - 1];
            }
            stepKnown (step, even, delayed, std::integral_constant<int, (2 << step) - 1> {});
        });
        for (int step = S - 1; step < n; ++step)
        {
            for (int i = 0; i < count; ++i)
            {
                even[i] = in[i][2 * step];
                delayed[i] = in[i][2 * step - 1];
            }
            stepKnown (step, even, delayed, std::integral_constant<int, 0xff> {});
        }
        for (int i = 0; i < count; ++i)
        {
            odd[i] = in[i][2 * n - 1];
            even[i] = delayed[i] = 0.0f;
        }
        // Draining: sections 0 to j are done at step n + j.
        eachStep (std::make_integer_sequence<int, S - 1> {}, [&] (auto j) {
            constexpr int done = decltype (j)::value;
            stepKnown (n + done, even, delayed, std::integral_constant<int, 0xff & ~((2 << done) - 1)> {});
        });
    }
    else
    {
        const int busyFrom = std::min (S - 1, n);
        int step = 0;
        for (; step < busyFrom; ++step)
            stepAt (step, std::false_type {});
        for (; step < n; ++step)
            stepAt (step, std::true_type {});
        for (; step < n + S - 1; ++step)
            stepAt (step, std::false_type {});
    }

    for (int i = 0; i < count; ++i)
    {
        took[i] = allFinite (out[i], n);
        if (! took[i])
            continue;
        _mm256_maskstore_ps (d[i]->stateA, sections, sA[i]);
        _mm256_maskstore_ps (d[i]->stateB, sections, sB[i]);
        d[i]->delayedOdd = odd[i];
    }
}
#endif

// out[t] for t < n from the pairs in[2t], in[2t + 1].
inline void run (HalfbandDecimator& d, const float* in, int n, float* out) noexcept
{
#if defined(TYVESSA_LANES_AVX2)
    HalfbandDecimator* const one[] = { &d };
    bool took = false;
    if (n > 0)
        runAcross<1> (one, &in, n, &out, &took);
    if (took)
        return;
#endif
    runPairs (d, in, n, out);
}

// run for two decimators over runs of one length, side by side.
inline void runTwo (HalfbandDecimator* const* d, const float* const* in, int n, float* const* out) noexcept
{
    bool took[2] = { false, false };
#if defined(TYVESSA_LANES_AVX2)
    if (n > 0)
        runAcross<2> (d, in, n, out, took);
#endif
    for (int i = 0; i < 2; ++i)
        if (! took[i])
            runPairs (*d[i], in[i], n, out[i]);
}
} // namespace decimation
} // namespace TYVESSA_LANES_ISA
} // namespace voicelanes
