#pragma once

#include "dsp/core/RationalTanh.h"
#include "effects/modules/ModuleLanes.h"
#include "effects/modules/Spectral.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The chord engine's frames: built once for the baseline target with the rest
// of the module, and once more for AVX2 (ChordEngineAvx2.cpp), where its
// four-double lanes take one register instead of two. Every lane's
// arithmetic is the scalar arithmetic in both builds, so both give the same
// bits. Each build instantiates the members below with its own Build, so the
// two never stand in for each other.
namespace chordengine
{
inline namespace TYVESSA_LANES_ISA
{
struct Build
{
};

namespace detail
{
using fxtools::readLinear;
using TyvFx::mixWet;

constexpr float chordPanL[4] = { 0.52f, 0.78f, 0.22f, 0.88f };
constexpr float chordPanR[4] = { 0.48f, 0.22f, 0.78f, 0.12f };

// Two buffers written side by side, on a power-of-two length: tap (d) of
// either, for d below written - 1, lies at (write position - 1 - d) & mask,
// and so does its older neighbour one place down. The number of places
// that hold fresh audio; 0 when the buffers differ.
inline int alikeWritten (const FxDelayBuffer& a, const FxDelayBuffer& b) noexcept
{
    const int n = a.size();
    const bool alike = n > 0 && (n & (n - 1)) == 0 && b.size() == n && a.writtenCount() == b.writtenCount()
                       && a.writePosition() == b.writePosition();
    return alike ? a.writtenCount() : 0;
}
} // namespace detail
} // namespace TYVESSA_LANES_ISA
} // namespace chordengine

// What a stretch of frames takes from the knobs and the vibrato alone: the
// voices' strum delays, shifter phases and cosines, and the resonators'
// terms, worked out for all its frames before their audio.
struct ChordEngineModule::Stretch
{
    static constexpr int frames = 16;
    float strum[frames][4];
    float phase[frames][4];
    float cosine[frames][4];
    bool unison[frames][4];
    float a1[frames][4], a2[frames][4], a3[frames][4];
};

template <typename Build>
void ChordEngineModule::runStretches (float* l, float* r, int numFrames, float w) noexcept
{
    Stretch stretch;
    float vibrato[Stretch::frames];
    for (int done = 0; done < numFrames; done += Stretch::frames)
    {
        const int n = std::min (Stretch::frames, numFrames - done);
        vibratoRun<Build> (vibrato, n);
        plan<Build> (stretch, vibrato, n);
        for (int i = 0; i < n; ++i)
            play<Build> (l[done + i], r[done + i], w, stretch, i);
    }
}

template <typename Build>
void ChordEngineModule::vibratoRun (float* values, int numFrames) noexcept
{
    // Four frames' sines side by side.
    using namespace lanes;
    const float step = 0.35f / (float) sampleRate;
    for (int i = 0; i < numFrames; i += 4)
    {
        const int n = std::min (4, numFrames - i);
        const auto advance = [this, step] {
            vibratoPhase += step;
            if (vibratoPhase >= 1.0f)
                vibratoPhase -= 1.0f;
            return vibratoPhase;
        };
        // Made in registers: lanes stored one by one and loaded as a whole
        // would wait on the stores.
        const float p0 = advance();
        const float p1 = n > 1 ? advance() : p0;
        const float p2 = n > 2 ? advance() : p1;
        const float p3 = n > 3 ? advance() : p2;
        const F4 lanePhases = make (p0, p1, p2, p3);
        float sines[4];
        store (toFloat (sinTwoPi (toDouble (lanePhases))), sines);
        for (int k = 0; k < n; ++k)
            values[i + k] = sines[k];
    }
}

template <typename Build>
void ChordEngineModule::plan (Stretch& s, const float* vibrato, int numFrames) noexcept
{
    using namespace lanes;
    const bool shifting = shifterLevel > 0.001f, resonating = resonatorLevel > 0.001f;
    for (int i = 0; i < numFrames; ++i)
    {
        // The four voices side by side: strum delays, then each voice's pitch ratio.
        const F4 strumNow = load (strumDelay) + splat (strumStepSmoothing) * (load (strumTarget) - load (strumDelay));
        store (strumNow, strumDelay);
        store (strumNow, s.strum[i]);
        const F4 semitones = make (0.0f, 0.04f, -0.03f, 0.06f) * splat (vibrato[i]) * splat (vibratoScale) + load (intervals);
        // The library's own exp2: the shifters integrate the ratio, so a ratio a
        // unit off over a stretch of samples would drift their phase.
        float octaves[4];
        store (semitones / splat (12.0f), octaves);
        for (int n = 0; n < 4; ++n)
        {
            if (std::memcmp (&octaves[n], &ratioOf[n], sizeof (float)) != 0)
                takeRatio (n, octaves[n]);
        }

        if (shifting)
        {
            // Each voice's phase moves on by its pitch difference, wrapped into
            // 0 .. 1 (by a float's floor: whole numbers are exact below 2^22); a
            // voice in unison keeps its phase.
            const M4 unisonMask = maskOf (unison);
            const F4 before = load (shifterPhase);
            const F4 moved = before + load (phaseStep);
            const F4 magic = splat (12582912.0f); // 1.5 x 2^23
            const F4 nearest = (moved + magic) - magic;
            const F4 wrapped = moved - select (nearest > moved, nearest - splat (1.0f), nearest);
            const F4 phase = select (unisonMask, before, select (wrapped >= splat (1.0f), splat (0.0f), wrapped));
            store (phase, shifterPhase);
            store (phase, s.phase[i]);
            std::memcpy (s.unison[i], unison, sizeof (unison));
        }

        if (resonating)
        {
            // Each voice's resonator tuned to its ratio of C3.
            if (! resonatorsTuned || std::memcmp (ratio, tunedRatio, sizeof (ratio)) != 0)
            {
                const D4 hz = fxlanes::clampD (splatD (130.81) * toDouble (load (ratio)), 40.0, 0.44 * sampleRate);
                store (toFloat (fxlanes::tan (splatD (3.141592653589793) * hz / splatD (sampleRate))), resonatorG);
                const F4 g = load (resonatorG);
                const F4 a1 = splat (1.0f) / (splat (1.0f) + g * (g + splat (damping)));
                const F4 a2 = g * a1;
                store (a1, resonatorA1);
                store (a2, resonatorA2);
                store (g * a2, resonatorA3);
                std::memcpy (tunedRatio, ratio, sizeof (ratio));
                resonatorsTuned = true;
            }
            store (load (resonatorA1), s.a1[i]);
            store (load (resonatorA2), s.a2[i]);
            store (load (resonatorA3), s.a3[i]);
        }
    }

    // The shifters' cosines, frame by frame side by side.
    if (shifting)
        for (int i = 0; i < numFrames; ++i)
            store (toFloat (sinTwoPi (toDouble (load (s.phase[i])) + splatD (0.25))), s.cosine[i]);
}

template <typename Build>
void ChordEngineModule::play (float& l, float& r, float w, const Stretch& s, int i) noexcept
{
    using namespace chordengine::detail;
    left.push (l);
    right.push (r);

    using namespace lanes;
    float shiftL = 0.0f, shiftR = 0.0f, resL = 0.0f, resR = 0.0f;
    if (shifterLevel > 0.001f)
    {
        float readL[4], readR[4];
        shiftedReads<Build> (s, i, readL, readR);
        for (int n = 0; n < 4; ++n)
        {
            shiftL += chordPanL[n] * readL[n];
            shiftR += chordPanR[n] * readR[n];
        }
    }

    if (resonatorLevel > 0.001f)
    {
        // The four filters run side by side.
        const float monoIn = 0.5f * (l + r);
        const int fresh = alikeWritten (left, right);
        const float* const dataL = left.samples();
        const float* const dataR = right.samples();
        const int mask = left.size() - 1, latest = left.writePosition() - 1;
        const auto inputOf = [&] (int n) {
            const double strum = (double) s.strum[i][n];
            if (! (strum > 1.0))
                return monoIn;
            if (strum < (double) fresh)
            {
                const int at = (latest - (int) strum) & mask;
                return 0.5f * (dataL[at] + dataR[at]);
            }
            return 0.5f * (left.tap ((int) strum) + right.tap ((int) strum));
        };
        // Made in registers: lanes stored one by one and loaded as a whole
        // would wait on the stores.
        const F4 input = make (inputOf (0), inputOf (1), inputOf (2), inputOf (3));
        const F4 a1 = load (s.a1[i]), a2 = load (s.a2[i]), a3 = load (s.a3[i]);
        const F4 state1 = load (resonatorS1), state2 = load (resonatorS2);
        const F4 v = input - state2;
        const F4 band = a1 * state1 + a2 * v;
        const F4 low = state2 + a2 * state1 + a3 * v;
        // A filter that overflowed starts again from rest.
        const F4 next1 = splat (2.0f) * band - state1, next2 = splat (2.0f) * low - state2;
        const M4 finite = isFinite (next1) & isFinite (next2);
        store (select (finite, next1, splat (0.0f)), resonatorS1);
        store (select (finite, next2, splat (0.0f)), resonatorS2);
        float partsL[4], partsR[4];
        store (load (chordPanL) * splat (3.0f) * splat (damping) * band, partsL);
        store (load (chordPanR) * splat (3.0f) * splat (damping) * band, partsR);
        for (int n = 0; n < 4; ++n)
        {
            resL += partsL[n];
            resR += partsR[n];
        }
    }

    l = mixWet (l, rationalTanh (0.85f * (resonatorLevel * resL + shifterLevel * shiftL)), w);
    r = mixWet (r, rationalTanh (0.85f * (resonatorLevel * resR + shifterLevel * shiftR)), w);
}

template <typename Build>
void ChordEngineModule::shiftedReads (const Stretch& s, int i, float* readL, float* readR) const noexcept
{
    using namespace chordengine::detail;
    // Two taps half a window apart sweep through the window at the pitch
    // difference, each faded in and out by a raised cosine; half a turn
    // apart, the second tap's cosine is the first's negated. A voice in
    // unison reads straight at its strum delay: both its taps sit there.
    using namespace lanes;
    const M4 straight = maskOf (s.unison[i]);
    const F4 phase = load (s.phase[i]);
    const F4 later = phase + splat (0.5f);
    const F4 other = select (later >= splat (1.0f), phase - splat (0.5f), later);
    const D4 length = splatD ((double) windowLength);
    const D4 strum = toDouble (load (s.strum[i]));
    const D4 offset = splatD ((double) tapOffset);
    const D4 delays[2] = { select (straight, strum, toDouble (phase) * length + strum + offset),
                           select (straight, strum, toDouble (other) * length + strum + offset) };
    const F4 c = load (s.cosine[i]);
    const F4 weights[2] = { splat (0.5f) - splat (0.5f) * c, splat (0.5f) + splat (0.5f) * c };

    // While both buffers hold every place a read touches, the four voices'
    // reads side by side: the whole part and fraction of each delay, and its
    // two neighbours at their places. A straight read at no delay is the
    // latest sample as it stands.
    const int size = left.size();
    const D4 lowest = splatD (0.0), highest = splatD ((double) alikeWritten (left, right) - 1.0);
    const auto within = [&] (D4 d) { return ((lowest < d) | (straight & (lowest <= d))) & (d < highest); };
    if (all (within (delays[0]) & within (delays[1])))
    {
        const float* const dataL = left.samples();
        const float* const dataR = right.samples();
        const U4 mask = splatU ((uint32_t) (size - 1));
        const U4 latest = splatU ((uint32_t) (left.writePosition() - 1));
        const D4 shift = splatD (6755399441055744.0); // 1.5 x 2^52: rounds to a whole number
        F4 sumL = splat (0.0f), sumR = splat (0.0f), straightL = sumL, straightR = sumR;
        for (int t = 0; t < 2; ++t)
        {
            const D4 shifted = delays[t] + shift;
            const D4 nearest = shifted - shift;
            const M4 above = nearest > delays[t];
            const D4 whole = select (above, nearest - splatD (1.0), nearest);
            const U4 index = lowWords (shifted) - select (above, splatU (1u), splatU (0u));
            const F4 u = toFloat (delays[t] - whole);
            uint32_t newerAt[4], olderAt[4];
            storeU ((latest - index) & mask, newerAt);
            storeU ((latest - index - splatU (1u)) & mask, olderAt);
            // Gathered into registers: lanes stored one by one and loaded
            // as a whole would wait on the stores.
            const auto gather = [] (const float* data, const uint32_t* at) {
                return make (data[at[0]], data[at[1]], data[at[2]], data[at[3]]);
            };
            const F4 newerL = gather (dataL, newerAt), olderL = gather (dataL, olderAt);
            const F4 newerR = gather (dataR, newerAt), olderR = gather (dataR, olderAt);
            const F4 rest = splat (1.0f) - u;
            const F4 linearL = rest * newerL + u * olderL, linearR = rest * newerR + u * olderR;
            sumL = sumL + weights[t] * linearL;
            sumR = sumR + weights[t] * linearR;
            if (t == 0)
            {
                const M4 between = lowest < delays[0];
                straightL = select (between, linearL, newerL);
                straightR = select (between, linearR, newerR);
            }
        }
        store (select (straight, straightL, sumL), readL);
        store (select (straight, straightR, sumR), readR);
        return;
    }

    double delayAt[2][4];
    storeD (delays[0], delayAt[0]);
    storeD (delays[1], delayAt[1]);
    float weightOf[2][4];
    store (weights[0], weightOf[0]);
    store (weights[1], weightOf[1]);
    for (int n = 0; n < 4; ++n)
    {
        if (s.unison[i][n])
        {
            readL[n] = readLinear (left, delayAt[0][n]);
            readR[n] = readLinear (right, delayAt[0][n]);
            continue;
        }
        readL[n] = readR[n] = 0.0f;
        for (int t = 0; t < 2; ++t)
        {
            readL[n] += weightOf[t][n] * readLinear (left, delayAt[t][n]);
            readR[n] += weightOf[t][n] * readLinear (right, delayAt[t][n]);
        }
    }
}

