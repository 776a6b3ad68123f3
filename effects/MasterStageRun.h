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
inline __m128 loadPair (const float* p) noexcept { return _mm_loadl_pi (_mm_setzero_ps(), (const __m64*) p); }
inline void storePair (float* p, __m128 v) noexcept { _mm_storel_pi ((__m64*) p, v); }
inline __m128 allLanes() noexcept { return _mm_castsi128_ps (_mm_set1_epi32 (-1)); }
inline bool everyLane (__m128 mask) noexcept { return _mm_movemask_ps (mask) == 15; }
inline __m128 choose (__m128 mask, __m128 a, __m128 b) noexcept { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }

// The passes without a recursion go a group of lanes at a time, in the lane
// types: four lanes (lanes::F4) on the baseline build, eight (four samples,
// lanes::F8) with AVX2. Only a mask's bits, the absolute value and the moves
// between lanes are written for each width.
#if defined(TYVESSA_LANES_AVX2)
using Lanes = lanes::F8;
inline int laneBits (lanes::M8 mask) noexcept { return _mm256_movemask_ps (mask.v); }
// The lanes' abs: its and-not of -0 costs the three-operand instructions
// nothing more.
inline Lanes absOf (Lanes v) noexcept { return abs (v); }
// Both channels' last samples in the top two lanes.
inline Lanes lastPairOf (float l, float r) noexcept { return { _mm256_setr_ps (0, 0, 0, 0, 0, 0, l, r) }; }
// Each lane's sample before: the last of the group before, then the first
// three of this one.
inline Lanes samplesBefore (Lanes before, Lanes now) noexcept
{
    return { _mm256_shuffle_ps (_mm256_permute2f128_ps (before.v, now.v, 0x21), now.v, _MM_SHUFFLE (1, 0, 3, 2)) };
}
inline Lanes joinPairs (const __m128* pairs) noexcept
{
    return lanes::join (lanes::F4 { _mm_movelh_ps (pairs[0], pairs[1]) }, lanes::F4 { _mm_movelh_ps (pairs[2], pairs[3]) });
}
inline __m128 pairAt (Lanes v, int sample) noexcept
{
    const __m128 half = (sample < 2 ? lanes::lowHalf (v) : lanes::highHalf (v)).v;
    return sample % 2 == 0 ? half : _mm_movehl_ps (half, half);
}
#else
using Lanes = lanes::F4;
inline int laneBits (lanes::M4 mask) noexcept { return _mm_movemask_ps (mask.v); }
// The pairs' absOf, an and that clears the sign bit: the lanes' abs, an
// and-not of -0, costs the two-operand instructions a copy of the constant
// each time.
inline Lanes absOf (Lanes v) noexcept { return { absOf (v.v) }; }
inline Lanes lastPairOf (float l, float r) noexcept { return lanes::make (0.0f, 0.0f, l, r); }
inline Lanes samplesBefore (Lanes before, Lanes now) noexcept { return { _mm_shuffle_ps (before.v, now.v, _MM_SHUFFLE (1, 0, 3, 2)) }; }
// A group from the pairs of its samples (both channels in lanes 0 and 1 of
// each), and back.
inline Lanes joinPairs (const __m128* pairs) noexcept { return { _mm_movelh_ps (pairs[0], pairs[1]) }; }
inline __m128 pairAt (Lanes v, int sample) noexcept { return sample == 0 ? v.v : _mm_movehl_ps (v.v, v.v); }
#endif
using Group = lanes::Wide<Lanes>;
using Mask = Group::M;
constexpr int groupLanes = Group::width;
constexpr int everyGroupLane = (1 << groupLanes) - 1, samplesPerGroup = groupLanes / 2;
inline int groupsOf (int samples) noexcept { return (2 * samples + groupLanes - 1) / groupLanes; }
inline Lanes groupOf (float v) noexcept { return Group::splat (v); }
inline Mask everyLaneOf() noexcept { return groupOf (0.0f) < groupOf (1.0f); }
// v where the mask holds, +0 elsewhere: a mask sits in a register like the
// values', all ones or all zeros a lane, so the masks' own and does it (a
// select of zero costs AVX2 a widening of the sign bits first).
inline Lanes keptWhere (Mask m, Lanes v) noexcept { return { (m & Mask { v.v }).v }; }
inline Mask finiteLanes (Lanes v) noexcept { return absOf (v) <= groupOf (FLT_MAX); }
// lo <= v <= hi, false for NaN.
inline Mask within (Lanes v, float lo, float hi) noexcept { return (v >= groupOf (lo)) & (v <= groupOf (hi)); }
// std::clamp of a finite value to +-2; 0 for any other.
inline Lanes guarded (Lanes v) noexcept
{
    return keptWhere (finiteLanes (v), minOf (maxOf (v, groupOf (-2.0f)), groupOf (2.0f)));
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
    Mask inputsFine = everyLaneOf();
    for (int g = 0; g < wideGroups; ++g)
        inputsFine = inputsFine & finiteLanes (Group::load (dry + groupLanes * g));
    if (! all (inputsFine))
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
        Mask emphasisFine = everyLaneOf();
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
            const Lanes yg = joinPairs (ys + 1), lg = joinPairs (levels);
            // The silence test less its de-emphasis term (a sample that
            // fails it cannot reset), on each sample's input and the
            // emphasis of the sample before.
            const Lanes silence = groupOf (0.00001f);
            const Mask quietIn = absOf (Group::load (dry + groupLanes * g)) < silence;
            const Mask quietBefore = absOf (joinPairs (ys)) < silence;
            quiet |= laneBits (quietIn & quietBefore) & ((1 << (2 * count)) - 1);
            const Lanes size = absOf (yg);
            emphasisFine = emphasisFine & (within (size, 1.0e-12f, FLT_MAX) & within (lg, 1.0e-6f, FLT_MAX));
            const Lanes capped = minOf (lg, groupOf (1.0f));
            const Lanes bend = ((capped * groupOf (0.016f) + groupOf (0.022f)) * size) * yg;
            const Lanes dg = (yg + bend) * groupOf (0.94f);
            Group::store (dg, d + groupLanes * g);
            const Lanes tg = lanes::tanhLanesMostlyNear (dg);
            for (int j = 0; j < count; ++j)
            {
                ts = _mm_add_ps (ts, _mm_mul_ps (_mm_sub_ps (pairAt (tg, j), ts), tanhFollow));
                storePair (smooth + 2 * (first + j), ts);
            }
        }
        if (quiet != 0 || ! all (emphasisFine))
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
    Lanes before = lastPairOf (sl.lastDriven, sr.lastDriven);
    Mask drivenFine = everyLaneOf();
    for (int g = 0; g < wideGroups; ++g)
    {
        const Lanes sg = Group::load (smooth + groupLanes * g), dg = Group::load (d + groupLanes * g);
        const Mask settled = (absOf (dg) < groupOf (1.0e-6f)) & (absOf (sg) < groupOf (0.00001f));
        drivenFine = drivenFine & andNot (settled, finiteLanes (sg));
        const Lanes u = (groupOf (0.2f) * sg + groupOf (0.8f) * dg) * groupOf (1.04f);
        Group::store (u, driven + groupLanes * g);
        // The sample before's driven value as the memory keeps it.
        const Lanes shifted = samplesBefore (before, u);
        const Lanes p = keptWhere (finiteLanes (shifted), shifted);
        before = u;
        Group::store (p, previous + groupLanes * g);
        const Mask direct = (absOf (u) < groupOf (0.08f)) | (absOf (u - p) < groupOf (0.03f));
        directLanes[g] = laneBits (direct);
        directBefore = directAll;
        directAll &= directLanes[g];
        Group::store (lanes::tanhLanesMostlyNear (keptWhere (direct, (u + p) * groupOf (0.5f))), o + groupLanes * g);
    }
    if (! all (drivenFine))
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
    Mask outputsFine = everyLaneOf();
    for (int g = 0; g < wideGroups; ++g)
    {
        outputsFine = outputsFine & (within (absOf (Group::load (z + groupLanes * g)), 1.0e-12f, FLT_MAX)
                                     & finiteLanes (Group::load (wet + groupLanes * g)));
        Group::store (guarded (Group::load (out + groupLanes * g)), out + groupLanes * g);
    }
    if (! all (outputsFine))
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
