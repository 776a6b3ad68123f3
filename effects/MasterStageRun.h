#pragma once

#include "effects/MasterOutput.h"

#include "dsp/lanes/LaneMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
 #define TYVESSA_MASTER_SSE2 1
 #include <emmintrin.h>
#endif

// The master stage's run, built once per instruction set: the file that
// includes this header decides which (see FloatLanes.h). Every build gives
// the same bits.
//
// A run's values sit side by side in small arrays, both channels of a
// sample next to each other (left, right, left, right, ...), with room for
// a whole last group of eight lanes (the widest build's groups).
namespace masterstage
{
// The whole stage over a run, built for AVX2 (MasterStageAvx2.cpp).
bool stageRunWithAvx2 (ConsoleSaturator& c, OutputHighPass& h, const float* dry, const float* mixes, float* out,
                       int n) noexcept;

inline namespace TYVESSA_LANES_ISA
{
constexpr int runLength = 64;
constexpr int runFloats = 2 * runLength + 8;

inline int laneGroups (int samples) noexcept { return (2 * samples + 3) / 4; }

// The lanes after a run's last sample, up to its last group of eight.
inline void padAfter (float* values, int samples, float value) noexcept
{
    for (int i = 2 * samples; i < (2 * samples + 7) / 8 * 8; ++i)
        values[i] = value;
}

#if TYVESSA_MASTER_SSE2

inline __m128 splat (float v) noexcept { return _mm_set1_ps (v); }
// Lanes 0 and 1 (left and right), 2 and 3 zero.
inline __m128 pairOf (float l, float r) noexcept { return _mm_setr_ps (l, r, 0.0f, 0.0f); }
inline __m128 absOf (__m128 v) noexcept { return _mm_and_ps (v, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff))); }
inline __m128 finiteMask (__m128 v) noexcept { return _mm_cmple_ps (absOf (v), _mm_set1_ps (FLT_MAX)); }
inline __m128 keepWhere (__m128 mask, __m128 v) noexcept { return _mm_and_ps (mask, v); }
// tanhLanes, cheaper for the quiet signals that rarely leave its polynomial.
inline __m128 mostlyQuietTanh (__m128 v) noexcept { return lanes::tanhLanesMostlyNear (lanes::F4 { v }).v; }
inline __m128 loadPair (const float* p) noexcept { return _mm_loadl_pi (_mm_setzero_ps(), (const __m64*) p); }
inline void storePair (float* p, __m128 v) noexcept { _mm_storel_pi ((__m64*) p, v); }
inline __m128 allLanes() noexcept { return _mm_castsi128_ps (_mm_set1_epi32 (-1)); }
inline bool everyLane (__m128 mask) noexcept { return _mm_movemask_ps (mask) == 15; }
// lo <= v <= hi, false for NaN.
inline __m128 between (__m128 v, float lo, float hi) noexcept
{
    return _mm_and_ps (_mm_cmpge_ps (v, splat (lo)), _mm_cmple_ps (v, splat (hi)));
}
inline __m128 choose (__m128 mask, __m128 a, __m128 b) noexcept { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }

// The passes without a recursion go a group of lanes at a time: four on
// the baseline build, eight (four samples) with AVX2. Their arithmetic and
// comparisons come from the lane types (lanes::F4, lanes::F8); only the
// loads, stores, bit masks and moves between lanes differ with the width.
#if defined(TYVESSA_LANES_AVX2)
using Lanes = lanes::F8;
using Group = __m256;
inline Group loadGroup (const float* p) noexcept { return _mm256_load_ps (p); }
inline void storeGroup (float* p, Group v) noexcept { _mm256_store_ps (p, v); }
inline Group both (Group a, Group b) noexcept { return _mm256_and_ps (a, b); }
inline Group either (Group a, Group b) noexcept { return _mm256_or_ps (a, b); }
inline Group secondNotFirst (Group a, Group b) noexcept { return _mm256_andnot_ps (a, b); }
inline int laneBits (Group mask) noexcept { return _mm256_movemask_ps (mask); }
// The pairs' absOf and everyLane serve the four-lane group.
inline Group absOf (Group v) noexcept { return abs (Lanes { v }).v; }
inline bool everyLane (Group mask) noexcept { return laneBits (mask) == 255; }
// Both channels' last samples in the top two lanes.
inline Group lastPairOf (float l, float r) noexcept { return _mm256_setr_ps (0, 0, 0, 0, 0, 0, l, r); }
// Each lane's sample before: the last of the group before, then the first
// three of this one.
inline Group samplesBefore (Group before, Group now) noexcept
{
    return _mm256_shuffle_ps (_mm256_permute2f128_ps (before, now, 0x21), now, _MM_SHUFFLE (1, 0, 3, 2));
}
inline Group joinPairs (const __m128* pairs) noexcept
{
    return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_movelh_ps (pairs[0], pairs[1])), _mm_movelh_ps (pairs[2], pairs[3]), 1);
}
inline __m128 pairAt (Group v, int sample) noexcept
{
    const __m128 half = sample < 2 ? _mm256_castps256_ps128 (v) : _mm256_extractf128_ps (v, 1);
    return sample % 2 == 0 ? half : _mm_movehl_ps (half, half);
}
#else
using Lanes = lanes::F4;
using Group = __m128;
inline Group loadGroup (const float* p) noexcept { return _mm_load_ps (p); }
inline void storeGroup (float* p, Group v) noexcept { _mm_store_ps (p, v); }
inline Group both (Group a, Group b) noexcept { return _mm_and_ps (a, b); }
inline Group either (Group a, Group b) noexcept { return _mm_or_ps (a, b); }
inline Group secondNotFirst (Group a, Group b) noexcept { return _mm_andnot_ps (a, b); }
inline int laneBits (Group mask) noexcept { return _mm_movemask_ps (mask); }
inline Group lastPairOf (float l, float r) noexcept { return _mm_setr_ps (0.0f, 0.0f, l, r); }
inline Group samplesBefore (Group before, Group now) noexcept { return _mm_shuffle_ps (before, now, _MM_SHUFFLE (1, 0, 3, 2)); }
// A group from the pairs of its samples (both channels in lanes 0 and 1 of
// each), and back.
inline Group joinPairs (const __m128* pairs) noexcept { return _mm_movelh_ps (pairs[0], pairs[1]); }
inline __m128 pairAt (Group v, int sample) noexcept { return sample == 0 ? v : _mm_movehl_ps (v, v); }
#endif
constexpr int groupLanes = (int) (sizeof (Group) / sizeof (float));
inline Group groupOf (float v) noexcept { return lanes::Pack<Lanes>::splat (v).v; }
inline Group add (Group a, Group b) noexcept { return (Lanes { a } + Lanes { b }).v; }
inline Group sub (Group a, Group b) noexcept { return (Lanes { a } - Lanes { b }).v; }
inline Group mul (Group a, Group b) noexcept { return (Lanes { a } * Lanes { b }).v; }
inline Group lowest (Group a, Group b) noexcept { return minOf (Lanes { a }, Lanes { b }).v; }
inline Group highest (Group a, Group b) noexcept { return maxOf (Lanes { a }, Lanes { b }).v; }
inline Group below (Group a, Group b) noexcept { return (Lanes { a } < Lanes { b }).v; }
inline Group atMost (Group a, Group b) noexcept { return (Lanes { a } <= Lanes { b }).v; }
inline Group atLeast (Group a, Group b) noexcept { return (Lanes { a } >= Lanes { b }).v; }
// tanhLanes, cheaper for the quiet signals that rarely leave its polynomial.
inline Group groupTanh (Group v) noexcept { return lanes::tanhLanesMostlyNear (Lanes { v }).v; }
constexpr int everyGroupLane = (1 << groupLanes) - 1, samplesPerGroup = groupLanes / 2;
inline int groupsOf (int samples) noexcept { return (2 * samples + groupLanes - 1) / groupLanes; }
inline Group everyLaneOf() noexcept { return below (groupOf (0.0f), groupOf (1.0f)); }
inline Group finiteLanes (Group v) noexcept { return atMost (absOf (v), groupOf (FLT_MAX)); }
// lo <= v <= hi, false for NaN.
inline Group within (Group v, float lo, float hi) noexcept { return both (atLeast (v, groupOf (lo)), atMost (v, groupOf (hi))); }
// std::clamp of a finite value to +-2; 0 for any other.
inline Group guarded (Group v) noexcept
{
    return both (finiteLanes (v), lowest (highest (v, groupOf (-2.0f)), groupOf (2.0f)));
}

// One step of a bare one-pole: (b0 x + b1 x1) - a1 y1.
inline __m128 onePole (__m128 b0, __m128 b1, __m128 a1, __m128 x, __m128 x1, __m128 y1) noexcept
{
    return _mm_sub_ps (_mm_add_ps (_mm_mul_ps (b0, x), _mm_mul_ps (b1, x1)), _mm_mul_ps (a1, y1));
}

// output + std::clamp (change, down, up) for the change to z. The lane
// minimum and maximum take their second operand where either is NaN, so a
// NaN change passes through as std::clamp passes it.
inline __m128 slew (__m128 output, __m128 z, __m128 up, __m128 down) noexcept
{
    return _mm_add_ps (output, _mm_min_ps (up, _mm_max_ps (down, _mm_sub_ps (z, output))));
}

// The saturated samples wet blended into the dry ones by their mixes, both
// channels of a sample in neighbouring lanes: the other channel leaks in at
// -72 dB, as through a console bus.
inline __m128 busBlend (__m128 dry, __m128 wet, __m128 mix) noexcept
{
    const __m128 other = _mm_shuffle_ps (wet, wet, _MM_SHUFFLE (2, 3, 0, 1));
    return _mm_add_ps (dry, _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (wet, _mm_mul_ps (splat (0.00025f), other)), dry), mix));
}

// One output high-pass step of both channels without the guard.
struct HighPassLanes
{
    __m128d b0, b1, b2, a1, a2, s1, s2;

    explicit HighPassLanes (const OutputHighPass& h) noexcept
        : b0 (_mm_set1_pd (h.b0)), b1 (_mm_set1_pd (h.b1)), b2 (_mm_set1_pd (h.b2)), a1 (_mm_set1_pd (h.a1)),
          a2 (_mm_set1_pd (h.a2)), s1 (_mm_loadu_pd (h.z1)), s2 (_mm_loadu_pd (h.z2))
    {
    }

    __m128 step (__m128 x) noexcept
    {
        const __m128d xd = _mm_cvtps_pd (x);
        const __m128d y = _mm_add_pd (_mm_mul_pd (b0, xd), s1);
        s1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (b1, xd), _mm_mul_pd (a1, y)), s2);
        s2 = _mm_sub_pd (_mm_mul_pd (b2, xd), _mm_mul_pd (a2, y));
        return _mm_cvtpd_ps (y);
    }

    void storeTo (OutputHighPass& h) const noexcept
    {
        _mm_storeu_pd (h.z1, s1);
        _mm_storeu_pd (h.z2, s2);
    }
};

// The whole stage over a run whose samples all go through the saturator
// (dry and mixes side by side as processMasterStage keeps them, padded with
// zeros to whole groups; out gets the guarded samples the same way): exactly
// what processPair, the blend and the high-pass give sample by sample, for a
// run where none of the saturator's rare rules engages: every input finite,
// no silence reset, and no memory that a rule would clear (a pre- or
// de-emphasis output out of range or below 1e-12, a level below 1e-6, a tanh
// smoother out of range or settled). Then each recursion is a bare one-liner
// and the rest goes a group of lanes (two samples, four with AVX2) at a
// time; the rules' conditions are checked over the run as it goes. The
// recursions go in two passes, the saturator's input side and its output
// side, with the lane work beside them: in one pass the two sides' chains
// together hold more work in flight than the core overlaps, and it runs
// slower. With finite inputs the high-pass states stay finite (far inside
// the double range), so it needs no guard either. Returns false, with every
// state untouched, for a run where a rule would engage.
bool stageRun (ConsoleSaturator& c, OutputHighPass& h, const float* dry, const float* mixes, float* out, int n) noexcept
{
    const int wideGroups = groupsOf (n);
    Group inputsFine = everyLaneOf();
    for (int g = 0; g < wideGroups; ++g)
        inputsFine = both (inputsFine, finiteLanes (loadGroup (dry + groupLanes * g)));
    if (! everyLane (inputsFine))
        return false;

    ConsoleChannelState& sl = c.left;
    ConsoleChannelState& sr = c.right;
    alignas (32) float d[runFloats], smooth[runFloats];
    alignas (32) float o[runFloats], z[runFloats], wet[runFloats];

    // Pre-emphasis and level follower sample by sample, then drive and its
    // tanh for the group's samples at once, then the group's steps of the
    // tanh smoother.
    const __m128 one = splat (1.0f);
    __m128 preX = pairOf (sl.preX, sr.preX), preY = pairOf (sl.preY, sr.preY);
    __m128 lv = pairOf (sl.level, sr.level);
    __m128 ts = pairOf (sl.tanhSmooth, sr.tanhSmooth);
    {
        const __m128 b0 = splat (c.preB0), b1 = splat (c.preB1), a1 = splat (c.preA1);
        const __m128 follow = splat (c.levelCoefficient), tanhFollow = splat (c.tanhCoefficient);
        int quiet = 0;
        Group emphasisFine = everyLaneOf();
        for (int g = 0; g < wideGroups; ++g)
        {
            const int first = samplesPerGroup * g, count = std::min (samplesPerGroup, n - first);
            // Each sample's emphasis and level, after the emphasis of the
            // sample before; a sample past the end takes 1 for both.
            __m128 ys[samplesPerGroup + 1], levels[samplesPerGroup];
            ys[0] = preY;
            for (int j = 0; j < samplesPerGroup; ++j)
            {
                ys[j + 1] = levels[j] = one;
                if (j < count)
                {
                    const __m128 x = loadPair (dry + 2 * (first + j));
                    preY = onePole (b0, b1, a1, x, preX, preY);
                    preX = x;
                    lv = _mm_add_ps (lv, _mm_mul_ps (_mm_sub_ps (absOf (preY), lv), follow));
                    ys[j + 1] = preY;
                    levels[j] = lv;
                }
            }
            const Group yg = joinPairs (ys + 1), lg = joinPairs (levels);
            // The silence test less its de-emphasis term (a sample that
            // fails it cannot reset), on each sample's input and the
            // emphasis of the sample before.
            const Group silence = groupOf (0.00001f);
            const Group quietIn = below (absOf (loadGroup (dry + groupLanes * g)), silence);
            const Group quietBefore = below (absOf (joinPairs (ys)), silence);
            quiet |= laneBits (both (quietIn, quietBefore)) & ((1 << (2 * count)) - 1);
            const Group size = absOf (yg);
            emphasisFine = both (emphasisFine, both (within (size, 1.0e-12f, FLT_MAX), within (lg, 1.0e-6f, FLT_MAX)));
            const Group capped = lowest (lg, groupOf (1.0f));
            const Group bend = mul (mul (add (mul (capped, groupOf (0.016f)), groupOf (0.022f)), size), yg);
            const Group dg = mul (add (yg, bend), groupOf (0.94f));
            storeGroup (d + groupLanes * g, dg);
            const Group tg = groupTanh (dg);
            for (int j = 0; j < count; ++j)
            {
                ts = _mm_add_ps (ts, _mm_mul_ps (_mm_sub_ps (pairAt (tg, j), ts), tanhFollow));
                storePair (smooth + 2 * (first + j), ts);
            }
        }
        if (quiet != 0 || ! everyLane (emphasisFine))
            return false;
    }

    // The lanes after the last sample take values that pass every test
    // below.
    padAfter (smooth, n, 1.0f);
    padAfter (d, n, 0.0f);
    // The driven values and the tanh of the direct branch's means a group
    // at a time; the antiderivative's samples afterwards, so that the groups'
    // loop calls nothing and keeps its constants in registers.
    alignas (32) float driven[runFloats], previous[runFloats];
    int directLanes[runFloats / groupLanes];
    // Every lane direct, over the groups before the last and over all.
    int directBefore = everyGroupLane, directAll = everyGroupLane;
    // The driven values of the group before.
    Group before = lastPairOf (sl.lastDriven, sr.lastDriven);
    Group drivenFine = everyLaneOf();
    for (int g = 0; g < wideGroups; ++g)
    {
        const Group sg = loadGroup (smooth + groupLanes * g), dg = loadGroup (d + groupLanes * g);
        const Group settled = both (below (absOf (dg), groupOf (1.0e-6f)), below (absOf (sg), groupOf (0.00001f)));
        drivenFine = both (drivenFine, secondNotFirst (settled, finiteLanes (sg)));
        const Group u = mul (add (mul (groupOf (0.2f), sg), mul (groupOf (0.8f), dg)), groupOf (1.04f));
        storeGroup (driven + groupLanes * g, u);
        // The sample before's driven value as the memory keeps it.
        const Group shifted = samplesBefore (before, u);
        const Group p = both (finiteLanes (shifted), shifted);
        before = u;
        storeGroup (previous + groupLanes * g, p);
        const Group direct = either (below (absOf (u), groupOf (0.08f)), below (absOf (sub (u, p)), groupOf (0.03f)));
        directLanes[g] = laneBits (direct);
        directBefore = directAll;
        directAll &= directLanes[g];
        storeGroup (o + groupLanes * g, groupTanh (both (direct, mul (add (u, p), groupOf (0.5f)))));
    }
    if (! everyLane (drivenFine))
        return false;
    // The last group's lanes after the last sample count as direct.
    const int pastTheEnd = everyGroupLane & ~((1 << (2 * n - groupLanes * (wideGroups - 1))) - 1);
    const bool allDirect = (directBefore & (directLanes[wideGroups - 1] | pastTheEnd)) == everyGroupLane;

    double lastLogCosh[2] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN() };
    if (! allDirect)
        for (int ch = 0; ch < 2; ++ch)
        {
            double& kept = lastLogCosh[ch];
            kept = (ch == 0 ? sl : sr).lastLogCosh;
            for (int i = ch; i < 2 * n; i += 2)
            {
                if ((directLanes[i / groupLanes] >> (i % groupLanes)) & 1)
                    kept = std::numeric_limits<double>::quiet_NaN();
                else
                    o[i] = consoleAntiderivativeStep (driven[i], previous[i], kept);
            }
        }

    // De-emphasis, slew, blend and high-pass in one loop: their chains
    // overlap.
    HighPassLanes hp (h);
    const __m128 postB0 = splat (c.postB0), postB1 = splat (c.postB1), postA1 = splat (c.postA1);
    const __m128 up = splat (c.slewLimit), down = splat (-c.slewLimit);
    __m128 postX = pairOf (sl.postX, sr.postX), postY = pairOf (sl.postY, sr.postY);
    __m128 output = pairOf (sl.output, sr.output);
    for (int k = 0; k < n; ++k)
    {
        const __m128 ok = loadPair (o + 2 * k);
        const __m128 zk = onePole (postB0, postB1, postA1, ok, postX, postY);
        postX = ok;
        postY = zk;
        output = slew (output, zk, up, down);
        storePair (z + 2 * k, zk);
        storePair (wet + 2 * k, output);
        storePair (out + 2 * k, hp.step (busBlend (loadPair (dry + 2 * k), output, loadPair (mixes + 2 * k))));
    }

    padAfter (z, n, 1.0f);
    padAfter (wet, n, 0.0f);
    padAfter (out, n, 0.0f);
    Group outputsFine = everyLaneOf();
    for (int g = 0; g < wideGroups; ++g)
    {
        outputsFine = both (outputsFine, both (within (absOf (loadGroup (z + groupLanes * g)), 1.0e-12f, FLT_MAX),
                                               finiteLanes (loadGroup (wet + groupLanes * g))));
        storeGroup (out + groupLanes * g, guarded (loadGroup (out + groupLanes * g)));
    }
    if (! everyLane (outputsFine))
        return false;

    const auto laneOf = [] (__m128 v, int i) noexcept {
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, v);
        return lanes[i];
    };
    const int last = 2 * (n - 1);
    ConsoleChannelState* states[2] = { &sl, &sr };
    for (int ch = 0; ch < 2; ++ch)
    {
        ConsoleChannelState& s = *states[ch];
        const int i = last + ch;
        s.preX = dry[i];
        s.preY = laneOf (preY, ch);
        s.level = laneOf (lv, ch);
        s.tanhSmooth = smooth[i];
        s.lastDriven = std::isfinite (driven[i]) ? driven[i] : 0.0f;
        s.postX = o[i];
        s.postY = z[i];
        s.output = wet[i];
        s.lastLogCosh = lastLogCosh[ch];
    }
    hp.storeTo (h);
    return true;
}
#endif
} // namespace TYVESSA_LANES_ISA
} // namespace masterstage
