#pragma once

#include "dsp/core/RationalTanh.h"
#include "effects/modules/GrainTools.h"
#include "effects/modules/ModuleLanes.h"
#include "effects/modules/Reverbs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// The AH GALAXY voices' frames: built once for the baseline target with the
// rest of the module, and once more for AVX2 (CosmicHarmonicsAvx2.cpp), where
// its four-double lanes take one register instead of two. Every lane's
// arithmetic is the scalar arithmetic in both builds, so both give the same
// bits. Each build instantiates the members below with its own Build, so the
// two never stand in for each other.
namespace cosmicharmonics
{
inline namespace TYVESSA_LANES_ISA
{
struct Build
{
};

namespace detail
{
using fxtools::clamp01;
using TyvFx::mixWet;
using TyvFx::referenceRate;

// The voices range from about 70 Hz to 9.1 kHz, where a 44.1 kHz resonator
// of this kind reaches its ends, whatever the rate.
constexpr double cosmicLowest = 0.01 * referenceRate / TyvFx::twoPi;
constexpr double cosmicHighest = 1.3 * referenceRate / TyvFx::twoPi;

// The five voices side by side, in two groups of four lanes (the last
// three lanes tune voices that are never heard).
constexpr float cosmicIntervals[8] = { 0.0f, 7.0f, 14.0f, 19.0f, 26.0f, 0.0f, 0.0f, 0.0f };
constexpr double cosmicDriftRates[8] = { 1.0 + 0.73 * 0, 1.0 + 0.73 * 1, 1.0 + 0.73 * 2, 1.0 + 0.73 * 3,
                                         1.0 + 0.73 * 4, 1.0, 1.0, 1.0 };

inline lanes::F4 cosmicSemitones (lanes::F4 drift, float swing, float cluster, float expand, int group) noexcept
{
    using namespace lanes;
    return (splat (swing) * drift + splat (cluster) * load (cosmicIntervals + group)) * splat (expand);
}
} // namespace detail
} // namespace TYVESSA_LANES_ISA
} // namespace cosmicharmonics

template <typename Build>
void CosmicHarmonicsModule::runFrames (float* l, float* r, int numFrames, const float* knobs) noexcept
{
    for (int i = 0; i < numFrames; ++i)
        frame<Build> (l[i], r[i], knobs, i == 0);
}

template <typename Build>
void CosmicHarmonicsModule::tuneVoices (double phase, const Tuning& tuning, bool knot) noexcept
{
    using namespace cosmicharmonics::detail;
    using namespace lanes;
    double frequency[8];
    for (int group = 0; group < 8; group += 4)
    {
        const D4 turns = loadD (cosmicDriftRates + group) * splatD (phase) * splatD (1.0 / TyvFx::twoPi);
        const D4 sine = sinTwoPi (turns);
        const F4 semitones = cosmicSemitones (toFloat (sine), tuning.swing, tuning.cluster, tuning.expand, group);
        const D4 f = splatD (196.0) * fxlanes::exp2 (toDouble (semitones) / splatD (12.0));
        const D4 clamped = fxlanes::clampD (f, cosmicLowest, cosmicHighest);
        storeD (fxlanes::tan (splatD (3.141592653589793) * clamped / splatD (sampleRate)), coefficient + group);
        if (knot)
        {
            storeD (sine, knotSine + group);
            storeD (sinTwoPi (turns + splatD (0.25)), knotCosine + group);
            storeD (toDouble (semitones), knotSemitones + group);
            storeD (f, frequency + group);
        }
    }
    if (! knot)
        return;

    // g = tan x, x = c 2^(s / 12): dg/ds = (1 + g^2) k x and
    // d2g/ds2 = (1 + g^2) k^2 x (2 g x + 1), k = ln 2 / 12. Away from the
    // knot by at most `reach` semitones the next term stays below 1e-12.
    constexpr double k = 0.057762265046662105;
    constexpr double reach = 1.0e-3, margin = 1.0e-6;
    const double lowestAt = 12.0 * std::log2 (cosmicLowest / 196.0);
    const double highestAt = 12.0 * std::log2 (cosmicHighest / 196.0);
    knotPhase = phase;
    for (int i = 0; i < 8; ++i)
    {
        const double g = coefficient[i], s = knotSemitones[i];
        knotCoefficient[i] = g;
        knotSlope[i] = knotHalfCurve[i] = 0.0;
        if (frequency[i] >= cosmicHighest)
        {
            lowestSemitones[i] = highestAt + margin;
            highestSemitones[i] = std::numeric_limits<double>::infinity();
        }
        else if (frequency[i] <= cosmicLowest)
        {
            lowestSemitones[i] = -std::numeric_limits<double>::infinity();
            highestSemitones[i] = lowestAt - margin;
        }
        else
        {
            const double x = 3.141592653589793 * frequency[i] / sampleRate;
            knotSlope[i] = (1.0 + g * g) * k * x;
            knotHalfCurve[i] = 0.5 * knotSlope[i] * k * (2.0 * g * x + 1.0);
            lowestSemitones[i] = std::max (lowestAt + margin, s - reach);
            highestSemitones[i] = std::min (highestAt - margin, s + reach);
        }
    }
}

template <typename Build>
bool CosmicHarmonicsModule::tuneFromKnot (const Tuning& tuning) noexcept
{
    using namespace cosmicharmonics::detail;
    // sin (a + u) from the knot's sine and cosine; u stays below 4e-4, so
    // the terms left out are below 1e-19. Voices 0 to 3 side by side, voice
    // 4 alone: lanes 5 to 7 drift as voice 0 does and tell nothing more.
    using namespace lanes;
    const double since = driftPhase - knotPhase;
    const D4 u = loadD (cosmicDriftRates) * splatD (since);
    const D4 u2 = u * u;
    const D4 c = splatD (1.0) - u2 * (splatD (0.5) - u2 * splatD (1.0 / 24.0));
    const D4 s = u * (splatD (1.0) - u2 * splatD (1.0 / 6.0));
    const D4 sine = loadD (knotSine) * c + loadD (knotCosine) * s;
    const D4 semitones = toDouble (cosmicSemitones (toFloat (sine), tuning.swing, tuning.cluster, tuning.expand, 0));
    bool inside = all (loadD (lowestSemitones) < semitones) && all (semitones < loadD (highestSemitones));
    const D4 d = semitones - loadD (knotSemitones);
    storeD (loadD (knotCoefficient) + d * (loadD (knotSlope) + d * loadD (knotHalfCurve)), coefficient);

    constexpr int v = 4;
    const double u4 = cosmicDriftRates[v] * since;
    const double u42 = u4 * u4;
    const double c4 = 1.0 - u42 * (0.5 - u42 * (1.0 / 24.0));
    const double s4 = u4 * (1.0 - u42 * (1.0 / 6.0));
    const float drift4 = (float) (knotSine[v] * c4 + knotCosine[v] * s4);
    const double semitones4 = (double) ((tuning.swing * drift4 + tuning.cluster * cosmicIntervals[v]) * tuning.expand);
    inside = inside && lowestSemitones[v] < semitones4 && semitones4 < highestSemitones[v];
    const double d4 = semitones4 - knotSemitones[v];
    coefficient[v] = knotCoefficient[v] + d4 * (knotSlope[v] + d4 * knotHalfCurve[v]);
    return inside;
}

template <typename Build>
void CosmicHarmonicsModule::frame (float& l, float& r, const float* knobs, bool knobsMoved) noexcept
{
    using namespace cosmicharmonics::detail;
    const float p1 = knobs[0], p2 = knobs[1];
    const float gravity = clamp01 (knobs[2] / 10.0f);
    const float k4 = knobs[3] / 10.0f;
    const float w = clamp01 (knobs[4] / 10.0f);
    const Tuning tuning { 0.8f * (1.0f - 0.7f * gravity), 0.5f + 0.2f * p1, 0.5f + 0.25f * p2 };
    constexpr float damping = 1.0f / 12.0f; // a Q of 12

    driftPhase += (0.05 + 0.8 * (double) k4) / sampleRate;
    bool wrapped = false;
    if (driftPhase >= 1000.0)
    {
        driftPhase = 0.0;
        wrapped = true;
    }

    if (spanLeft <= 0 || wrapped || (knobsMoved && std::memcmp (tunedKnobs, knobs, sizeof (tunedKnobs)) != 0))
    {
        std::memcpy (tunedKnobs, knobs, sizeof (tunedKnobs));
        tuneVoices<Build> (driftPhase, tuning, true);
        spanLeft = span;
    }
    else if (! tuneFromKnot<Build> (tuning))
    {
        tuneVoices<Build> (driftPhase, tuning, false);
    }
    --spanLeft;

    // Each voice is a state-variable band-pass; scaled by its damping its
    // peak passes the input at unity gain. Voices 0 to 3 side by side, left
    // and right apart on their shared terms; voice 4's two sides together.
    using namespace lanes;
    const F4 k = splat (damping);
    const F4 g = toFloat (loadD (coefficient));
    const F4 a1 = splat (1.0f) / (splat (1.0f) + g * (g + k));
    const F4 a2 = g * a1;
    const F4 a3 = g * a2;
    const float g4 = (float) coefficient[4];
    const float a14 = 1.0f / (1.0f + g4 * (g4 + damping)), a24 = g4 * a14, a34 = g4 * a24;
    const F4 terms[3][3] { { a1, a2, a3 }, { a1, a2, a3 }, { splat (a14), splat (a24), splat (a34) } };
    const F4 inputs[3] { splat (l), splat (r), make (l, r, 0.0f, 0.0f) };
    float bands[12];
    for (int j = 0; j < 3; ++j)
    {
        const F4 s1 = load (band + 4 * j), s2 = load (low + 4 * j);
        const F4 v = inputs[j] - s2;
        const F4 bandOut = terms[j][0] * s1 + terms[j][1] * v;
        const F4 lowOut = s2 + terms[j][1] * s1 + terms[j][2] * v;
        const F4 next1 = splat (2.0f) * bandOut - s1;
        const F4 next2 = splat (2.0f) * lowOut - s2;
        // A state that went non-finite restarts from silence.
        store (select (isFinite (next1), next1, splat (0.0f)), band + 4 * j);
        store (select (isFinite (next2), next2, splat (0.0f)), low + 4 * j);
        store (k * bandOut, bands + 4 * j);
    }
    float sums[2] = { 0.0f, 0.0f };
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 4; ++i)
            sums[c] += bands[4 * c + i];
        sums[c] += bands[8 + c];
    }

    l = mixWet (l, rationalTanh (0.5f * sums[0]), w);
    r = mixWet (r, rationalTanh (0.5f * sums[1]), w);
}
