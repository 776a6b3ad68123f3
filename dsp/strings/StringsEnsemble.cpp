/*
 * Thickens a signal by writing it, treble-boosted and level-driven, into a delay line and reading
 * it back at three moving delays. prepare has to run first, since it sizes the line and sets the
 * coefficients; process then handles one sample per call. Each call reads the taps before it
 * writes, undoes the drive on the way out and steps the write index. Nothing is fed back into the
 * line, but its contents and the filter states persist between calls, so a non-finite result
 * empties them.
 */
#include "dsp/strings/StringsEnsemble.h"

#include "dsp/core/CubicRead.h"
#include "dsp/core/FastMath.h"
#include "dsp/core/SectionHelpers.h"
#include "dsp/settings/SettingsConversions.h"

#include <algorithm>
#include <cmath>

namespace
{
float onePoleSeconds (double seconds, double rate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (seconds * rate)));
}
} // namespace

void StringsEnsemble::prepare (double newSampleRate)
{
    sampleRate = SettingsConversions::usableRate (newSampleRate);
    // At 44100 Hz this is 2646 + 32 = 2678 samples, while the longest sweep, 6.2 + 2.5 + 0.4 = 9.1
    // ms, needs about 401.
    length = 32 + (int32_t) (0.06 * sampleRate);
    line.assign ((size_t) length, 0.0f);
    writeIndex = 0;

    tapCoefficient = onePoleHz (5000.0, sampleRate);
    toneCoefficient = onePoleHz (1800.0, sampleRate);
    attackCoefficient = onePoleSeconds (0.012, sampleRate);
    releaseCoefficient = onePoleSeconds (0.045, sampleRate);

    for (int i = 0; i < numTaps; ++i)
        tapState[i] = tapPrevious[i] = outputState[i] = 0.0f;
    inputLowState = 0.0f;
    envelope = 0.1f;
}

void StringsEnsemble::clear() noexcept
{
    silence();
    writeIndex = 0;
    slowPhase = fastPhase = 0.0;
}

void StringsEnsemble::silence() noexcept
{
    std::fill (line.begin(), line.end(), 0.0f);
    for (int i = 0; i < numTaps; ++i)
        tapState[i] = tapPrevious[i] = outputState[i] = 0.0f;
    inputLowState = 0.0f;
    envelope = 0.1f;
}

float StringsEnsemble::readTap (double delaySamples) const noexcept
{
    const int n = std::min (length, (int32_t) line.size());
    if (n <= 0)
        return 0.0f;
    return catmullRomRead (line.data(), n, writeIndex, delaySamples);
}

void StringsEnsemble::process (float inL, float inR, float* outL, float* outR) noexcept
{
    // A non-finite input counts as silence: passed on it would make the
    // output non-finite, taken in it would stay in the line and states.
    if (! std::isfinite (inL))
        inL = 0.0f;
    if (! std::isfinite (inR))
        inR = 0.0f;

    const bool ready = length > 0 && (int32_t) line.size() >= length;

    if (! on || ! ready)
    {
        *outL = inL;
        *outR = inR;
        return;
    }

    advancePhase (slowPhase, 0.59 / sampleRate);
    advancePhase (fastPhase, 5.85 / sampleRate);

    // High boost above about 1800 Hz.
    float m = (inL + inR) * 0.5f;
    inputLowState += (m - inputLowState) * toneCoefficient;
    m = m + 0.65f * (m - inputLowState);

    // Quiet passages drive the line harder, loud ones less.
    const float level = std::abs (m);
    envelope += (level - envelope) * (level > envelope ? attackCoefficient : releaseCoefficient);
    // The resting envelope of 0.1 gives 0.55 / 0.316, about 1.74. The lower bound of 0.45 also
    // keeps the division by w further down away from zero.
    const float w = std::clamp (0.55f / std::sqrt (std::max (envelope, 0.06f)), 0.45f, 2.2f);

    for (int i = 0; i < numTaps; ++i)
    {
        const double offset = i / 3.0;
        const double delayMs = 6.2 + 2.5 * fastmath::sinTwoPi (slowPhase + offset)
                               + 0.4 * fastmath::sinTwoPi (fastPhase + offset);
        float r = readTap (delayMs * 0.001 * sampleRate);
        r = r + 0.022f * r * std::abs (r);
        float p = r - (r - tapPrevious[i]) * 0.035f;
        tapPrevious[i] = r;
        p = 0.94f * p;
        const float p2 = p * p;
        // A rational approximation of tanh rounds the peaks, then a 5 kHz one-pole softens the
        // harmonics this adds.
        tapState[i] += (1.06f * p * (27.0f + p2) / (27.0f + 9.0f * p2) - tapState[i]) * tapCoefficient;
    }

    const float written = w * m;
    line[(size_t) writeIndex] = written;

    // Dividing by the current w takes the drive back out, so that it mainly changes how hard the
    // curve bites rather than the loudness.
    for (int i = 0; i < numTaps; ++i)
        outputState[i] += (tapState[i] / w - outputState[i]) * toneCoefficient;

    *outL = 0.6f * outputState[0] + 0.35f * outputState[1] + 0.25f * inL;
    *outR = 0.6f * outputState[2] + 0.35f * outputState[1] + 0.25f * inR;
    writeIndex = (writeIndex + 1) % length;

    // Anything that overflowed empties the line and states rather than
    // circulating for good; the sweep runs on undisturbed.
    if (! std::isfinite (*outL + *outR + written + envelope + inputLowState))
    {
        silence();
        *outL = *outR = 0.0f;
    }
}
