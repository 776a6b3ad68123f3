/*
 * Produces a modulation value from a phase that either runs freely or is derived from the host
 * position. advance does the work and tick is its one-sample case: it steps the clocks, then
 * computes fade and shape once from where they end. The result stays in output, which
 * amplitudeFactor reads, so advance has to run before it.
 */
#include "dsp/core/Lfo.h"

#include "dsp/core/FastMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double syncBeats[Lfo::numSyncRates] = {
    16.0,       // 4/1
    8.0,        // 2/1
    4.0,        // 1/1
    3.0,        // 1/2D
    8.0 / 3.0,  // 1/1T
    2.0,        // 1/2
    1.5,        // 1/4D
    4.0 / 3.0,  // 1/2T
    1.0,        // 1/4
    0.75,       // 1/8D
    2.0 / 3.0,  // 1/4T
    0.5,        // 1/8
    0.375,      // 1/16D
    1.0 / 3.0,  // 1/8T
    0.25,       // 1/16
    1.0 / 6.0,  // 1/16T
    0.125,      // 1/32
};

constexpr double twoPi = 6.283185307179586;

// One subtraction covers ordinary steps; the floor handles larger or negative ones. A NaN passes
// through, and advance then sets the phase to 0.
double wrapUnit (double p) noexcept
{
    if (p >= 1.0)
        p -= 1.0;
    if (p >= 1.0 || p < 0.0) // only for rates beyond the parameter range
        p -= std::floor (p);
    return p;
}
} // namespace

double Lfo::syncRateBeats (int index) noexcept
{
    return index >= 0 && index < numSyncRates ? syncBeats[index] : 1.0;
}

void Lfo::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
}

// randomValue is left alone, so the sample-and-hold shape keeps its last level until the clock
// next wraps.
void Lfo::reset() noexcept
{
    phase = elapsed = randomClock = 0.0;
    fadeGain = output = 0.0f;
}

void Lfo::restart (bool retrigger) noexcept
{
    elapsed = 0.0;
    fadeGain = 0.0f;
    if (retrigger)
        phase = 0.0;
}

float Lfo::tick (const LfoSettings& settings, double bpm, double ppqPosition, bool hostPlaying) noexcept
{
    return advance (settings, bpm, ppqPosition, hostPlaying, 1);
}

float Lfo::advance (const LfoSettings& settings, double bpm, double ppqPosition, bool hostPlaying, int samples) noexcept
{
    if (! settings.on)
    {
        output = 0.0f;
        return 0.0f;
    }
    if (samples <= 0)
        return output;

    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;

    // What each sample's step takes is the same all through: worked out once,
    // it is the value every step would have worked out for itself.
    double increment;
    bool locked = false;
    double lockedPhase = 0.0;
    if (settings.tempoSync)
    {
        const double beats = syncRateBeats (settings.syncRate);
        const double tempo = std::isfinite (bpm) ? std::clamp (bpm, 20.0, 360.0) : 120.0;
        increment = tempo / (beats * 60.0) / rate;

        if (hostPlaying && ppqPosition >= 0.0)
        {
            // With a cycle of 1.5 beats, position 10 leaves a remainder of 1, giving phase 0.667.
            // The position is the same for the whole call, so a locked phase does not move within
            // it.
            double position = std::fmod (ppqPosition, beats);
            if (position < 0.0)
                position += beats;
            locked = true;
            lockedPhase = wrapUnit (position / beats);
        }
    }
    else
    {
        increment = (double) settings.rate / rate;
    }
    const double clockIncrement = std::isfinite (increment) ? increment : 0.0;

    // The running fields step sample by sample; the fade and the shape are
    // only seen after the last step.
    for (int s = 0; s < samples; ++s)
    {
        elapsed += 1.0 / rate;
        phase = locked ? lockedPhase : wrapUnit (phase + increment);
        if (! std::isfinite (phase))
            phase = 0.0;

        // Runs on even while the phase is locked and whatever the shape, so draws depend on the
        // rate and the time the LFO is on. A step spanning several cycles still draws once.
        randomClock += clockIncrement;
        if (randomClock >= 1.0 || randomClock < 0.0)
        {
            randomClock -= std::floor (randomClock);
            const uint32_t x = (uint32_t) generator();
            // The top 24 bits fit a float exactly, giving -1 up to just below 1; 0x80000000 gives
            // 0.
            randomValue = -1.0f + 2.0f * (float) ((double) (x >> 8) * (1.0 / 16777216.0));
        }
    }

    // With a delay of 0.5 s and a fade of 2 s, the gain at 1 s is 0.25. The 0.01 s floor avoids
    // dividing by zero.
    if (elapsed < (double) settings.delay)
        fadeGain = 0.0f;
    else
        fadeGain = (float) std::clamp ((elapsed - (double) settings.delay) / std::max ((double) settings.fade, 0.01),
                                       0.0, 1.0);

    const double p = phase;
    float v;
    switch (settings.shape)
    {
        case 0:  v = (float) fastmath::sinTwoPi (p); break;
        case 1:  v = (float) (p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p); break;
        case 2:  v = p < 0.5 ? 1.0f : -1.0f; break;
        case 3:  v = randomValue; break;
        case 4:  v = (float) (2.0 * p - 1.0); break;
        case 5:  v = (float) (1.0 - 2.0 * p); break;
        default: v = 0.0f; break;
    }

    output = v * fadeGain;
    return output;
}

float Lfo::amplitudeFactor (const LfoSettings& settings) const noexcept
{
    if (! settings.on || settings.target != 2)
        return 1.0f;
    // At depth 5, outputs of -1, 0 and 1 give 1, 0.75 and 0.5.
    return 1.0f - (output * 0.5f + 0.5f) * (settings.depth / 10.0f);
}
