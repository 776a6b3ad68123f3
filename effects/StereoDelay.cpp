/*
 * Advances a two-line echo by one stereo sample per call to process(). Each call smooths the mix
 * and delay, reads both lines at wobbling positions, filters and saturates those reads into
 * feedback, then writes feedback plus dry input back. The reads come before the writes, so a
 * sample can be heard only on a later call. The lines must be prepared first, since their size
 * bounds the delay.
 */
#include "effects/StereoDelay.h"

#include "dsp/core/FastMath.h"

#include <algorithm>
#include <cmath>

namespace
{
bool allFinite (float a, float b, float c) noexcept
{
    return std::isfinite (a) && std::isfinite (b) && std::isfinite (c);
}
} // namespace

void StereoDelay::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    // 2.5 s plus room for the cubic read: more than the longest delay time.
    const int size = (int) (sampleRate * 2.5) + 32;
    lineL.prepare (size);
    lineR.prepare (size);
    delaySamples = (float) (0.35 * sampleRate);
    reset();
}

void StereoDelay::reset() noexcept
{
    clearLines();
    wowPhase = flutterPhase = 0.0;
}

float StereoDelay::readTap (const FxDelayBuffer& line, float delay) const noexcept
{
    // The buffer counts its delay from the sample written last.
    return line.tapCubic ((double) delay - 1.0);
}

void StereoDelay::clearLine (FxDelayBuffer& line, float& dampState, float& lowCutState, float& lastDamp) noexcept
{
    line.clear();
    dampState = lowCutState = lastDamp = 0.0f;
}

void StereoDelay::clearLines() noexcept
{
    clearLine (lineL, dampStateL, lowCutStateL, lastDampL);
    clearLine (lineR, dampStateR, lowCutStateR, lastDampR);
}

void StereoDelay::process (float& left, float& right) noexcept
{
    // Unprepared lines leave the audio untouched; a size of 0 would also give the clamp below an
    // upper bound under its lower one.
    if (lineL.empty() || lineR.size() != lineL.size())
        return;

    smoothedMix += (mix - smoothedMix) * mixSmoothCoeff;

    if (mix < 0.001f && smoothedMix < 0.001f)
    {
        // Snapping to exactly zero is what lets resting() become true. With the default
        // coefficient, a fade from 0.5 to 0 gets here after about 5500 samples.
        smoothedMix = 0.0f;
        if (! cleared)
        {
            clearLines();
            cleared = true;
        }
        return;
    }
    cleared = false;

    const auto size = lineL.size();
    // The floor of 16 keeps the shortest read valid: ping-pong cuts it to 12, and at 192 kHz the
    // wobble takes off at most about 3.2 more.
    const float target = std::clamp ((float) (time * sampleRate), 16.0f, (float) size - 8.0f);
    delaySamples += (target - delaySamples) * 0.003f;

    wowPhase += 0.65 / sampleRate;
    if (wowPhase >= 1.0)
        wowPhase -= 1.0;
    flutterPhase += 8.2 / sampleRate;
    if (flutterPhase >= 1.0)
        flutterPhase -= 1.0;
    // Scaling by the rate keeps the wobble's depth constant in time: at most 0.73 samples at 44100
    // Hz. The channels take it with opposite signs.
    const float m = (float) ((0.55 * fastmath::sinTwoPi (wowPhase) + 0.18 * fastmath::sinTwoPi (flutterPhase))
                             * sampleRate / 44100.0);

    float rL = readTap (lineL, delaySamples + m);
    float rR = readTap (lineR, (pingPong ? 0.75f * delaySamples : delaySamples) - m);

    // A non-finite value in a line or a filter would repeat for ever: it
    // clears that line and its filters instead.
    if (! allFinite (rL, dampStateL, lowCutStateL))
    {
        clearLine (lineL, dampStateL, lowCutStateL, lastDampL);
        rL = 0.0f;
    }
    if (! allFinite (rR, dampStateR, lowCutStateR))
    {
        clearLine (lineR, dampStateR, lowCutStateR, lastDampR);
        rR = 0.0f;
    }

    dampStateL += (rL - dampStateL) * dampCoeff;
    // Adding only the change in the damped signal makes this a high-pass, so a constant offset
    // decays instead of circulating.
    lowCutStateL = (dampStateL + lowCutStateL - lastDampL) * (1.0f - lowCutCoeff);
    lastDampL = dampStateL;

    dampStateR += (rR - dampStateR) * dampCoeff;
    lowCutStateR = (dampStateR + lowCutStateR - lastDampR) * (1.0f - lowCutCoeff);
    lastDampR = dampStateR;

    const float sourceL = pingPong ? lowCutStateR : lowCutStateL;
    const float sourceR = pingPong ? lowCutStateL : lowCutStateR;

    const auto feed = [this] (float source, float dry) noexcept
    {
        const float y = feedback * source * 1.08f;
        // The tanh holds the repeats within 0.96 at any feedback setting; the dry input joins
        // after it, unsaturated.
        return 0.96f * std::tanh (y + 0.025f * y * y) + (std::isfinite (dry) ? dry : 0.0f);
    };
    float inL = feed (sourceL, left);
    float inR = feed (sourceR, right);

    // A non-finite dry input is kept out of the lines; anything else that is
    // not finite by now clears the line it was about to enter.
    if (! allFinite (inL, dampStateL, lowCutStateL))
    {
        clearLine (lineL, dampStateL, lowCutStateL, lastDampL);
        inL = 0.0f;
    }
    if (! allFinite (inR, dampStateR, lowCutStateR))
    {
        clearLine (lineR, dampStateR, lowCutStateR, lastDampR);
        inR = 0.0f;
    }

    lineL.push (inL);
    lineR.push (inR);

    // At full mix, 0.65 of the dry signal remains.
    left = smoothedMix * rL + (1.0f - 0.35f * smoothedMix) * left;
    right = smoothedMix * rR + (1.0f - 0.35f * smoothedMix) * right;
}
