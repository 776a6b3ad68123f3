#include "dsp/oscillators/Oscillator.h"

#include "dsp/core/FastMath.h"
#include "dsp/core/VoiceNoise.h"
#include "dsp/oscillators/WavetableBank.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;

// The noise and the drift keep the right-first order they were tuned with.
using voicenoise::signedUnit;
using voicenoise::xorshiftRight;

} // namespace

void Oscillator::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    phaseIncrement = frequency / sampleRate;
    tableLevel = wavetableLevel (frequency, sampleRate);
    const double c = 1.0 - std::exp (-twoPi * 36000.0 / sampleRate);
    outputCoefficient = (float) std::clamp (c, 0.05, 1.0);
}

int Oscillator::wavetableLevel (double hz, double rate) noexcept
{
    const double nyquist = rate > 1000.0 ? rate * 0.5 : 22050.0;
    const double limit = 0.95 * nyquist;
    const double f = hz > 1.0 ? hz : 1.0; // also sends NaN to 1 Hz
    for (int j = 0; j < WavetableBank::numLevels - 1; ++j)
        if ((double) (WavetableBank::maxPartials >> j) * f <= limit)
            return j;
    return WavetableBank::numLevels - 1;
}

float oscillatorShapeValue (int shape, int type, float currentPulseWidth, double atPhase) noexcept
{
    if (Oscillator::isWavetableShape (shape))
        return WavetableBank::read (WavetableBank::get(), shape, atPhase);

    const double s = 2.0 * atPhase - 1.0;
    switch (type)
    {
        case oscSaw: return (float) (s - (s * s - 0.3333) * 0.08);
        case oscPulse:
        case oscPwm: return atPhase < (double) currentPulseWidth ? 1.0f : -1.0f;
        case oscTriangle: return (float) (std::abs (s) * 2.0 - 1.0);
        case oscSine: return (float) fastmath::sinTwoPi (atPhase);
        default: return 0.0f;
    }
}

float Oscillator::shapeValue (double atPhase) const noexcept
{
    return oscillatorShapeValue (shape, type, currentPulseWidth, atPhase);
}

void Oscillator::clear() noexcept
{
    phase = 0.0;
    pwmPhase = 0.0;
    blepCarry = 0.0f;
    syncedLastSample = false;
    saturator.reset();
}

float Oscillator::tickNoise (bool* wrapped, double* wrapFraction) noexcept
{
    // Noise keeps the phase running so that it can still act as a sync
    // master, but takes no sync, drift, saturation or output smoothing.
    phase += phaseIncrement;
    if (phase >= 1.0)
    {
        phase -= 1.0;
        if (wrapped != nullptr)
            *wrapped = true;
        if (wrapFraction != nullptr)
            *wrapFraction = phaseIncrement > 0.0 ? phase / phaseIncrement : 0.0;
    }
    else if (wrapped != nullptr)
    {
        *wrapped = false;
    }

    noiseSeed = xorshiftRight (noiseSeed);
    noiseValue += (signedUnit (noiseSeed) - noiseValue) * noiseCoefficient;
    return noiseValue;
}

void Oscillator::followPwm() noexcept
{
    pwmPhase += (double) pwmRate / sampleRate;
    if (pwmPhase >= 1.0)
        pwmPhase -= 1.0;
    if (! (pwmPhase >= 0.0 && pwmPhase < 1.0)) // an extreme or negative rate
        pwmPhase = std::isfinite (pwmPhase) ? pwmPhase - std::floor (pwmPhase) : 0.0;
    const double w = fastmath::sinTwoPi (pwmPhase) * (double) pwmDepth * 0.44 + 0.5;
    currentPulseWidth = (float) std::clamp (w, 0.05, 0.95);
}

void Oscillator::stepDrift() noexcept
{
    driftSeed = xorshiftRight (driftSeed);
    const float w = signedUnit (driftSeed);
    float sum = 0.0f;
    for (int i = 0; i < 6; ++i)
    {
        driftFilters[i] = driftFilters[i] * driftPoles[i][0] + w * driftPoles[i][1];
        sum += driftFilters[i];
    }
    driftValue = sum * 0.22f * (driftDepth * 0.00065f);
}

float Oscillator::restartForSync (double syncFraction, float v) noexcept
{
    // Restart the cycle where the master wrapped and spread the jump over
    // this sample and the next.
    const double p0 = phase;
    double f = syncFraction;
    f = f > 1.0 ? 1.0 : (f > 0.0 ? f : 0.0);
    double t = p0 + (1.0 - f) * phaseIncrement;
    if (t >= 1.0)
        t -= 1.0;
    const float d = shapeValue (0.0) - shapeValue (t);

    syncedLastSample = true;
    phase = f * phaseIncrement;

    const float x = (float) f;
    const float y = 1.0f - x;
    blepCarry = y * y * y * (2.0f * x + 1.0f) * (-0.5f * d);
    return v + x * x * x * (2.0f * y + 1.0f) * 0.5f * d;
}

float Oscillator::readWavetable (double atPhase) noexcept
{
    if (wavetables == nullptr)
        wavetables = WavetableBank::get();
    const int level = std::clamp ((int) tableLevel, 0, WavetableBank::numLevels - 1);
    const float* table = wavetables + ((size_t) shape * WavetableBank::numLevels + (size_t) level)
                                          * WavetableBank::tableSize;

    // WavetableBank::readTable, for a phase strictly inside 0 .. 1 as the
    // oscillator's own always is after its first tick: there the phase is
    // its own fraction, so the read needs no floor (a call on this target)
    // and no range check, and gives the same value to the bit.
    if (! (atPhase > 0.0 && atPhase < 1.0))
        return WavetableBank::readTable (table, atPhase);
    constexpr int size = WavetableBank::tableSize;
    const double position = atPhase * size;
    const int i = (int) position;
    const float frac = (float) (position - (double) i);
    const float a = table[i];
    const float b = table[(i + 1) & (size - 1)];
    return a + (b - a) * frac;
}
