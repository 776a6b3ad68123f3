#pragma once

#include "dsp/core/BbdChorus.h"
#include "dsp/core/SectionHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// GCC builds the chorus's runs once more for AVX2, with a target pragma.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && ! defined(__clang__)
 #define BBD_CHORUS_AVX2_RUNS 1
#else
 #define BBD_CHORUS_AVX2_RUNS 0
#endif

// The chorus's steps that the sample-by-sample path and the run path share.
namespace bbdchorus
{
// What each mode glides to. OFF keeps the current sweep, so that the wet
// signal fades out on the sweep it had.
struct ModeTargets
{
    bool keepSweep;
    double rate, depth;   // Hz, ms
    double rate2, depth2; // Hz, ms
    float gain;
};

inline constexpr ModeTargets modeTargets[4] = {
    { true, 0.0, 0.0, 0.0, 0.0, 1.22f },    // OFF
    { false, 0.513, 1.45, 0.0, 0.0, 1.22f }, // I
    { false, 0.865, 2.65, 0.0, 0.0, 1.25f }, // II
    { false, 1.0, 1.6, 8.2, 0.65, 1.28f },   // I+II
};

// Transposed direct form II. A state that leaves the finite range is cleared
// so that one bad sample cannot hold the filter in noise or silence.
inline float runBiquad (const BbdChorus::Biquad& c, float (&s)[2], float x) noexcept
{
    const float y = c.b0 * x + s[0];
    float s1 = c.b1 * x - c.a1 * y + s[1];
    float s2 = c.b2 * x - c.a2 * y;
    if (! std::isfinite (s1) || ! std::isfinite (s2))
        s1 = s2 = 0.0f;
    s[0] = s1;
    s[1] = s2;
    return std::isfinite (y) ? y : 0.0f;
}

// One wet sample's glides toward its mode's targets, on anything that holds
// the chorus's glides (the chorus itself, or a copy of them that a run
// keeps in registers).
template <typename Glides>
inline void glideSweep (Glides& g, const ModeTargets& target, float coeff) noexcept
{
    if (! target.keepSweep)
    {
        g.rate += (target.rate - g.rate) * coeff;
        g.depth += (target.depth - g.depth) * coeff;
    }
    g.rate2 += (target.rate2 - g.rate2) * coeff;
    g.depth2 += (target.depth2 - g.depth2) * coeff;
    g.gain += (target.gain - g.gain) * coeff;
}

inline void glideSweep (BbdChorus& c, const ModeTargets& target) noexcept
{
    glideSweep (c, target, c.glideCoeff);
}

// The LFOs' step on for one sample; the second one moves only while it has
// a rate.
inline void advancePhases (double& phase1, double& phase2, double step1, double step2, bool second) noexcept
{
    advancePhase (phase1, step1);
    if (second)
        advancePhase (phase2, step2);
}

// One sample's glides and sweep while the chorus is wet. Returns the offset
// in ms by which the left line reads behind the centre delay (the right one
// reads as far ahead of it).
inline double stepSweep (BbdChorus& c, const ModeTargets& target) noexcept
{
    glideSweep (c, target);
    const bool second = c.rate2 > 0.0;
    advancePhases (c.phase1, c.phase2, c.rate / c.sampleRate, c.rate2 / c.sampleRate, second);

    const double lfo1 = c.lfoValue (c.phase1);
    const double lfo2 = second ? c.lfoValue (c.phase2) : 0.0;
    return c.depth2 * lfo2 + c.depth * lfo1;
}

// Where a phase falls in the LFO's table: the entry at or before it and the
// fraction past it.
struct LfoPoint
{
    int at;
    double t;
};

inline LfoPoint lfoPoint (double phase) noexcept
{
    const double cycle = phase >= 0.0 && phase < 1.0 ? phase : phase - std::floor (phase);
    const double pos = cycle * BbdChorus::lfoTableSize;
    const int i = (int) pos;
    return { std::clamp (i, 0, BbdChorus::lfoTableSize - 1), pos - i };
}

// What the sweep and the glides of a run move, kept to take the run back.
struct SweepState
{
    double phase1, phase2, rate, depth, rate2, depth2;
    float wet, gain;

    static SweepState of (const BbdChorus& c) noexcept
    {
        return { c.phase1, c.phase2, c.rate, c.depth, c.rate2, c.depth2, c.wet, c.gain };
    }

    void into (BbdChorus& c) const noexcept
    {
        c.phase1 = phase1;
        c.phase2 = phase2;
        c.rate = rate;
        c.depth = depth;
        c.rate2 = rate2;
        c.depth2 = depth2;
        c.wet = wet;
        c.gain = gain;
    }
};

// What one stereo sample puts into the lines. The line input keeps a
// quarter of the mono sum in both channels. Only inputs near the float limit
// can overflow here; one such sample enters as silence rather than as an
// infinity.
inline void lineEntries (float left, float right, float& intoL, float& intoR) noexcept
{
    const float mono = (left + right) * 0.5f * 0.25f;
    const float inL = 0.75f * left + mono;
    const float inR = 0.75f * right + mono;
    intoL = std::isfinite (inL) ? inL : 0.0f;
    intoR = std::isfinite (inR) ? inR : 0.0f;
}

inline void enterLines (BbdChorus& c, int32_t at, float left, float right) noexcept
{
    lineEntries (left, right, c.lineL[(size_t) at], c.lineR[(size_t) at]);
}

// The bucket-brigade's soft overload, without a hard limit.
inline float overload (float tap) noexcept
{
    const float x = 1.08f * tap;
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// One channel's wet path after the overload: the presence peak, the
// low-pass and the DC blocker.
inline float wetChannel (BbdChorus& c, int ch, float curved) noexcept
{
    float y = runBiquad (c.peak, c.peakState[ch], curved);
    y = runBiquad (c.lowPass, c.lowPassState[ch], y);

    c.dcState[ch] += (y - c.dcState[ch]) * c.dcCoeff;
    if (! std::isfinite (c.dcState[ch]))
        c.dcState[ch] = 0.0f;
    return y - c.dcState[ch];
}

// The wet signal's blend with the dry sample.
inline float blend (float w, float dry, float gain, float wet) noexcept
{
    return (0.85f * w + dry) * gain * wet + (1.0f - wet) * dry;
}

// One cycle of the LFO, built once for every chorus.
const double* sharedLfoTable() noexcept;
} // namespace bbdchorus
