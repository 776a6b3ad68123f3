/*
 * Runs the stereo chorus one sample at a time and sets up the lines, filters and LFO table it
 * needs. process() puts the dry input into two delay lines, moves the sweep on, reads the lines at
 * delays that move in opposite directions, and mixes the coloured taps with the dry signal.
 * prepare() must have sized the lines first; until then the audio passes through.
 */
#include "dsp/core/BbdChorus.h"
#include "dsp/core/BbdChorusSteps.h"

#include "dsp/core/CubicRead.h"
#include "dsp/core/SectionHelpers.h"
#include "dsp/settings/SettingsConversions.h"

#include <algorithm>
#include <cmath>

using namespace bbdchorus;

namespace
{
constexpr double twoPi = 6.283185307179586;
} // namespace

// One cycle of the LFO, built once for every chorus.
const double* bbdchorus::sharedLfoTable() noexcept
{
    struct Table
    {
        double values[BbdChorus::lfoTableSize];

        Table() noexcept
        {
            // asin(0.96 sin x) is a triangle with rounded peaks; the factor
            // scales it so that its peaks are 0.98319.
            for (int i = 0; i < BbdChorus::lfoTableSize; ++i)
                values[i] = std::asin (0.96 * std::sin (twoPi * i / BbdChorus::lfoTableSize)) * 0.7639376217430092;
        }
    };

    // Built on the first call, and only once even if threads race for it. That also lets other
    // files call this while their own statics are being initialised.
    static const Table table;
    return table.values;
}

BbdChorus::BbdChorus() noexcept : lfoTable (sharedLfoTable())
{
}

// Clears the lines and filter states but leaves the phases, glides and wet level where they are;
// reset() returns those to rest.
void BbdChorus::prepare (double newSampleRate)
{
    sampleRate = SettingsConversions::usableRate (newSampleRate);

    // Room for 60 ms and a margin: 2944 samples at 48 kHz, where the centre delay of 4.6 ms takes
    // about 221.
    lineLength = 64 + (int32_t) (0.06 * sampleRate);
    lineL.assign ((size_t) lineLength, 0.0f);
    lineR.assign ((size_t) lineLength, 0.0f);
    writeIndex = 0;

    // Output low-pass: Butterworth, at most 13.5 kHz.
    {
        // The first limit keeps the corner below half the sample rate and takes over under 30 kHz:
        // at 22.05 kHz the corner is 9922.5 Hz.
        const double fc = std::min (0.45 * sampleRate, 13500.0);
        const double w = twoPi * fc / sampleRate;
        const double alpha = std::sin (w) / 1.41421356;
        const double cw = std::cos (w);
        const double norm = 1.0 + alpha;
        lowPass.b0 = (float) ((1.0 - cw) / 2.0 / norm);
        lowPass.b1 = (float) ((1.0 - cw) / norm);
        lowPass.b2 = lowPass.b0;
        lowPass.a1 = (float) (-2.0 * cw / norm);
        lowPass.a2 = (float) ((1.0 - alpha) / norm);
    }

    // Presence peak: +1.8 dB at 3.8 kHz, Q 1.2.
    {
        // The amplitude is 10^(1.8 / 40), because the gain at the peak is its square. The 2.4
        // below is twice the Q.
        const double A = std::pow (10.0, 0.045);
        const double w0 = twoPi * 3800.0 / sampleRate;
        const double alpha = std::sin (w0) / 2.4;
        const double norm = 1.0 + alpha / A;
        peak.b0 = (float) ((1.0 + alpha * A) / norm);
        peak.b1 = (float) (-2.0 * std::cos (w0) / norm);
        peak.b2 = (float) ((1.0 - alpha * A) / norm);
        peak.a1 = peak.b1;
        peak.a2 = (float) ((1.0 - alpha / A) / norm);
    }

    // A 12 ms one-pole: at 48 kHz it covers about 63% of the way to its target in 576 samples.
    glideCoeff = (float) (1.0 - std::exp (-1.0 / (0.012 * sampleRate)));
    dcCoeff = onePoleHz (150.0, sampleRate);

    for (int ch = 0; ch < 2; ++ch)
    {
        lowPassState[ch][0] = lowPassState[ch][1] = 0.0f;
        peakState[ch][0] = peakState[ch][1] = 0.0f;
        dcState[ch] = 0.0f;
    }
}

void BbdChorus::reset() noexcept
{
    std::fill (lineL.begin(), lineL.end(), 0.0f);
    std::fill (lineR.begin(), lineR.end(), 0.0f);
    writeIndex = 0;
    rate = 0.513;
    depth = 1.45;
    phase1 = phase2 = 0.0;
    wet = 0.0f;
    gain = 1.0f;
    rate2 = depth2 = 0.0;

    for (int ch = 0; ch < 2; ++ch)
    {
        lowPassState[ch][0] = lowPassState[ch][1] = 0.0f;
        peakState[ch][0] = peakState[ch][1] = 0.0f;
        dcState[ch] = 0.0f;
    }
}

double BbdChorus::lfoValue (double phase) const noexcept
{
    const LfoPoint p = lfoPoint (phase);
    const double a = lfoTable[p.at];
    const double b = lfoTable[(p.at + 1) % lfoTableSize];
    // Linear between neighbouring entries; the modulo lets the last entry lead back to the first,
    // so the cycle closes without a step.
    return a + (b - a) * p.t;
}

float BbdChorus::readDelay (const std::vector<float>& line, double delaySamples) const noexcept
{
    // The smaller of the two lengths, so that a read stays inside the vector even if they
    // disagree.
    const int length = std::min (lineLength, (int32_t) line.size());
    if (length <= 0)
        return 0.0f;
    const float value = catmullRomRead (line.data(), length, writeIndex, delaySamples);
    return std::isfinite (value) ? value : 0.0f;
}

void BbdChorus::process (float& left, float& right, int mode) noexcept
{
    // A non-finite input counts as silence: taken into a line it would
    // circulate, and emptying the line instead would cut off the tail.
    if (! std::isfinite (left))
        left = 0.0f;
    if (! std::isfinite (right))
        right = 0.0f;

    if (lineLength < 1 || (int32_t) lineL.size() < lineLength || (int32_t) lineR.size() < lineLength)
        return;

    // Modes outside 0..3 take the nearest one's targets, and the wet target agrees: -1 acts as 0,
    // 7 as 3.
    const ModeTargets& target = modeTargets[std::clamp (mode, 0, 3)];
    const float wetTarget = mode > 0 ? 1.0f : 0.0f;
    wet += (wetTarget - wet) * glideCoeff;

    const float dryL = left;
    const float dryR = right;
    // Done even while bypassed, so the lines already hold the recent input when the chorus is
    // switched on.
    enterLines (*this, writeIndex, dryL, dryR);

    // The wet target is 0 or 1, so this holds only with the chorus off and its fade finished. From
    // fully wet that takes about 7.6 time constants, some 91 ms.
    if (wet < 0.0005f && wetTarget < 0.0005f)
    {
        // Bypassed: the sweep stands still until the chorus is switched on.
        wet = 0.0f;
    }
    else
    {
        const double mod = stepSweep (*this, target);

        const double msToSamples = 0.001 * sampleRate;
        // One sweep value in ms serves both channels with opposite signs: at 48 kHz a mod of 1
        // reads 268.8 samples back on the left and 172.8 on the right.
        const float taps[2] = { readDelay (lineL, (centreDelayMs + mod) * msToSamples),
                                readDelay (lineR, (centreDelayMs - mod) * msToSamples) };
        left = blend (wetChannel (*this, 0, overload (taps[0])), dryL, gain, wet);
        right = blend (wetChannel (*this, 1, overload (taps[1])), dryR, gain, wet);
    }

    if (! std::isfinite (left))
        left = 0.0f;
    if (! std::isfinite (right))
        right = 0.0f;

    // Moves on last, because the reads above count back from the sample just written. It also runs
    // while bypassed, to keep the lines in step.
    writeIndex = writeIndex + 1 >= lineLength ? 0 : writeIndex + 1;
}
