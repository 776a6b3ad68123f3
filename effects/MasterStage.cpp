#include "effects/MasterOutput.h"

#include "effects/MasterStageRun.h"

#include "dsp/lanes/KernelChoice.h"

#include <algorithm>

// The master stage goes in runs of samples (see MasterStageRun.h).
namespace
{
using namespace masterstage;

// The saturator on a run's first n samples one after the other, as
// processTwoPairs and processPair take them.
void saturateBySample (ConsoleSaturator& c, const float* in, float* out, int n) noexcept
{
    float l[runLength], r[runLength];
    for (int k = 0; k < n; ++k)
    {
        l[k] = in[2 * k];
        r[k] = in[2 * k + 1];
    }
    int k = 0;
    for (; k + 1 < n; k += 2)
        c.processTwoPairs (l + k, r + k);
    if (k < n)
        c.processPair (l[k], r[k]);
    for (k = 0; k < n; ++k)
    {
        out[2 * k] = l[k];
        out[2 * k + 1] = r[k];
    }
}

// The saturated samples (the first `saturated` of the run) blended into the
// dry ones by their mix values (one per lane).
void blendRun (const float* dry, const float* wet, const float* mixes, int saturated, int n, float* blended) noexcept
{
#if TYVESSA_MASTER_SSE2
    const __m128i limit = _mm_set1_epi32 (2 * saturated);
    for (int g = 0; g < laneGroups (n); ++g)
    {
        const __m128 x = _mm_load_ps (dry + 4 * g);
        const __m128 mixed = busBlend (x, _mm_load_ps (wet + 4 * g), _mm_load_ps (mixes + 4 * g));
        const __m128 isWet = _mm_castsi128_ps (_mm_cmplt_epi32 (_mm_setr_epi32 (4 * g, 4 * g + 1, 4 * g + 2, 4 * g + 3), limit));
        _mm_store_ps (blended + 4 * g, choose (isWet, mixed, x));
    }
#else
    for (int i = 0; i < 2 * n; ++i)
    {
        const float x = dry[i];
        blended[i] = i < 2 * saturated ? x + (wet[i] - 0.00025f * wet[i ^ 1] - x) * mixes[i] : x;
    }
#endif
}

// The output high-pass over a run, then the guard: 0 for a non-finite
// sample, the rest clamped to +-2.
void highPassRun (OutputHighPass& h, const float* x, float* y, int n) noexcept
{
#if TYVESSA_MASTER_SSE2
    __m128 finite = allLanes();
    for (int g = 0; g < laneGroups (n); ++g)
        finite = _mm_and_ps (finite, finiteMask (_mm_load_ps (x + 4 * g)));
    if (everyLane (finite))
    {
        // From finite inputs and states the states stay finite (they never
        // come near the double range), so the filter needs no guard.
        HighPassLanes hp (h);
        for (int k = 0; k < n; ++k)
            storePair (y + 2 * k, hp.step (loadPair (x + 2 * k)));
        hp.storeTo (h);
        padAfter (y, n, 0.0f);
        for (int g = 0; g < laneGroups (n); ++g)
        {
            const __m128 v = _mm_load_ps (y + 4 * g);
            // std::clamp of a finite value.
            _mm_store_ps (y + 4 * g, keepWhere (finiteMask (v), _mm_min_ps (_mm_max_ps (v, splat (-2.0f)), splat (2.0f))));
        }
        return;
    }
#endif
    for (int i = 0; i < 2 * n; ++i)
    {
        const float v = h.process (x[i], i & 1);
        y[i] = std::isfinite (v) ? std::clamp (v, -2.0f, 2.0f) : 0.0f;
    }
}

// The gain and the mix glide over a run: the dry samples, the mix of each
// (both side by side), and how many of the run go through the saturator.
// Once the mix has faded out the saturator rests (keeping its state) for
// the rest of the call, so the saturated samples come first.
int glideRun (const float* left, const float* right, int n, bool consoleOn, OnePoleSmoother& gain,
              ConsoleSaturator& console, float* dry, float* mixes) noexcept
{
    // A smoother at rest stays there, and so does a mix at either end: then
    // every sample of the run takes the same value.
    if (gain.atRest() && (consoleOn ? console.mix > 0.999f : console.mix < 0.001f))
    {
        const float g = gain.current;
        if (consoleOn)
            console.mix = 1.0f;
        int k = 0;
#if TYVESSA_MASTER_SSE2
        const __m128 gains = splat (g), mix = splat (console.mix);
        for (; k + 4 <= n; k += 4)
        {
            const __m128 l = _mm_mul_ps (_mm_loadu_ps (left + k), gains);
            const __m128 r = right != nullptr ? _mm_mul_ps (_mm_loadu_ps (right + k), gains) : l;
            _mm_store_ps (dry + 2 * k, _mm_unpacklo_ps (l, r));
            _mm_store_ps (dry + 2 * k + 4, _mm_unpackhi_ps (l, r));
            _mm_store_ps (mixes + 2 * k, mix);
            _mm_store_ps (mixes + 2 * k + 4, mix);
        }
#endif
        for (; k < n; ++k)
        {
            dry[2 * k] = left[k] * g;
            dry[2 * k + 1] = right != nullptr ? right[k] * g : dry[2 * k];
            mixes[2 * k] = mixes[2 * k + 1] = console.mix;
        }
        return consoleOn ? n : 0;
    }

    int saturated = n;
    for (int k = 0; k < n; ++k)
    {
        const float g = gain.step();
        dry[2 * k] = left[k] * g;
        dry[2 * k + 1] = right != nullptr ? right[k] * g : dry[2 * k];

        if (consoleOn)
        {
            if (console.mix > 0.999f)
                console.mix = 1.0f;
            else
                console.mix += (1.0f - console.mix) * console.mixCoefficient;
        }
        else if (console.mix < 0.001f)
        {
            saturated = std::min (saturated, k);
        }
        else
        {
            console.mix += (0.0f - console.mix) * console.mixCoefficient;
        }
        mixes[2 * k] = mixes[2 * k + 1] = console.mix;
    }
    return saturated;
}

// The saturator, the blend and the high-pass over a run sample by sample
// (out gets the guarded samples side by side).
void finishBySample (ConsoleSaturator& console, OutputHighPass& highPass, const float* dry, const float* mixes,
                     int saturated, int n, float* out) noexcept
{
    alignas (16) float wet[runFloats];
    saturateBySample (console, dry, wet, saturated);
    std::copy (dry + 2 * saturated, dry + 4 * laneGroups (n), wet + 2 * saturated);
    blendRun (dry, wet, mixes, saturated, n, out);
    highPassRun (highPass, out, out, n);
}
} // namespace

void processMasterStage (float* left, float* right, int numSamples, bool consoleOn,
                         OnePoleSmoother& gain, ConsoleSaturator& console,
                         OutputHighPass& highPass) noexcept
{
    if (left == nullptr)
        return;

    // Runs of samples: the gain and the mix glide first, then the rest. Each
    // stage keeps its own state, so the order between them within the run
    // changes nothing.
    for (int start = 0; start < numSamples; start += runLength)
    {
        const int n = std::min (runLength, numSamples - start);
        alignas (32) float dry[runFloats], mixes[runFloats], out[runFloats];
        const int saturated = glideRun (left + start, right != nullptr ? right + start : nullptr, n, consoleOn, gain,
                                        console, dry, mixes);
        padAfter (dry, n, 0.0f);
        padAfter (mixes, n, 0.0f);

        bool done = false;
#if TYVESSA_MASTER_SSE2
        if (saturated == n)
        {
 #if TYVESSA_HAS_AVX2_KERNELS
            if (lanes::wideKernelsInUse())
                done = masterstage::stageRunWithAvx2 (console, highPass, dry, mixes, out, n);
            else
 #endif
                done = stageRun (console, highPass, dry, mixes, out, n);
        }
#endif
        if (! done)
            finishBySample (console, highPass, dry, mixes, saturated, n, out);

        int k = 0;
#if TYVESSA_MASTER_SSE2
        for (; k + 4 <= n; k += 4)
        {
            const __m128 a = _mm_load_ps (out + 2 * k), b = _mm_load_ps (out + 2 * k + 4);
            _mm_storeu_ps (left + start + k, _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)));
            if (right != nullptr)
                _mm_storeu_ps (right + start + k, _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1)));
        }
#endif
        for (; k < n; ++k)
        {
            left[start + k] = out[2 * k];
            if (right != nullptr)
                right[start + k] = out[2 * k + 1];
        }
    }
}
