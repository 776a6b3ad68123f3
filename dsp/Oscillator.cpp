#include "dsp/Oscillator.h"

#include "dsp/FastMath.h"
#include "dsp/VoiceNoise.h"
#include "dsp/WavetableBank.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;

// The noise and the drift keep the right-first order they were tuned with.
using voicenoise::signedUnit;
using voicenoise::xorshiftRight;

} // namespace

float blepResidual (double t, double dt) noexcept
{
    if (dt <= 0.0)
        return 0.0f;
    if (t < dt)
    {
        const double x = t / dt;
        const double y = 1.0 - x;
        return (float) (-(y * y * y) * (2.0 * x + 1.0));
    }
    if (t > 1.0 - dt)
    {
        const double a = (t - 1.0) / dt;
        const double b = 1.0 + a;
        return (float) ((1.0 - 2.0 * a) * b * b * b);
    }
    return 0.0f;
}

float blampResidual (double t, double dt) noexcept
{
    if (dt <= 0.0)
        return 0.0f;
    double u;
    if (t < dt)
        u = 1.0 - t / dt;
    else if (t > 1.0 - dt)
        u = (t - 1.0) / dt + 1.0;
    else
        return 0.0f;
    const double u2 = u * u;
    return (float) (u2 * u2 * dt / 12.0);
}

void Oscillator::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    phaseIncrement = frequency / sampleRate;
    tableLevel = wavetableLevel (frequency, sampleRate);
    const double c = 1.0 - std::exp (-twoPi * 36000.0 / sampleRate);
    outputCoefficient = (float) std::clamp (c, 0.05, 1.0);
}

void Oscillator::setFrequency (double hz) noexcept
{
    // A NaN would spread into the phase and from there into table indices.
    if (std::isnan (hz) || std::abs (hz - frequency) < 0.0005)
        return;

    const double top = 0.49 * sampleRate;
    if (hz > top)
        frequency = top;
    else if (hz < 1.0)
        frequency = 1.0;
    else
        frequency = hz;
    phaseIncrement = frequency / sampleRate;
    tableLevel = wavetableLevel (frequency, sampleRate);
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

float Oscillator::tick (bool syncReset, double syncFraction, bool* wrapped, double* wrapFraction) noexcept
{
    if (type == oscNoise)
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

    // 1. Pulse width for this sample.
    if (type == oscPwm)
    {
        pwmPhase += (double) pwmRate / sampleRate;
        if (pwmPhase >= 1.0)
            pwmPhase -= 1.0;
        if (! (pwmPhase >= 0.0 && pwmPhase < 1.0)) // an extreme or negative rate
            pwmPhase = std::isfinite (pwmPhase) ? pwmPhase - std::floor (pwmPhase) : 0.0;
        const double w = fastmath::sinTwoPi (pwmPhase) * (double) pwmDepth * 0.44 + 0.5;
        currentPulseWidth = (float) std::clamp (w, 0.05, 0.95);
    }
    else
    {
        currentPulseWidth = pulseWidth;
    }

    // 2. A sync reset in the previous sample already covered this cycle's start.
    const bool synced = syncedLastSample;
    syncedLastSample = false;

    // 3. Band-limited value at the current phase.
    const double p = phase;
    const double dt = phaseIncrement;
    const double s = 2.0 * p - 1.0;
    const bool wavetable = isWavetableShape (shape);
    float v = 0.0f;

    if (wavetable)
    {
        v = WavetableBank::readTable (WavetableBank::table (WavetableBank::get(), shape, tableLevel), p);
    }
    else
    {
        switch (type)
        {
            case oscSaw:
            {
                const double curve = (s * s - 0.3333) * 0.08;
                if (synced)
                    v = (float) (s - curve);
                else
                    v = (float) (s - blepResidual (p, dt) - curve + 0.64 * blampResidual (p, dt));
                break;
            }
            case oscPulse:
            case oscPwm:
            {
                const double width = currentPulseWidth;
                v = p < width ? 1.0f : -1.0f;
                if (! synced)
                    v += blepResidual (p, dt);
                double q = p - width;
                if (q < 0.0)
                    q += 1.0;
                else if (q >= 1.0)
                    q -= 1.0;
                if (! (q >= 0.0 && q < 1.0)) // a width outside 0..1 that one turn cannot fix
                    q = std::isfinite (q) ? q - std::floor (q) : 0.0;
                v -= blepResidual (q, dt);
                break;
            }
            case oscTriangle:
                v = (float) (std::abs (s) * 2.0 - 1.0) - 8.0f * blampResidual (p, dt)
                    + 8.0f * blampResidual (p >= 0.5 ? p - 0.5 : p + 0.5, dt);
                break;
            case oscSine: v = (float) fastmath::sinTwoPi (p); break;
            default: v = 0.0f; break;
        }
    }

    // 4. What the last sync reset owes this sample.
    v += blepCarry;
    blepCarry = 0.0f;
    const double p0 = phase;
    bool didWrap = false;

    if (syncReset && phaseIncrement > 0.0)
    {
        // 5. Hard sync: restart the cycle where the master wrapped and spread
        //    the jump over this sample and the next.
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
        v += x * x * x * (2.0f * y + 1.0f) * 0.5f * d;
        blepCarry = y * y * y * (2.0f * x + 1.0f) * (-0.5f * d);
        didWrap = true;
    }
    else
    {
        // 6. Free run with the slow drift.
        if (driftDepth > 0.001f)
        {
            // Only the count modulo the interval matters; keeping it small
            // lets it run forever.
            driftCounter = driftCounter >= driftInterval - 1 ? 0 : driftCounter + 1;
            if (driftCounter == 0)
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
        }

        phase = p0 + (1.0 + (double) driftValue) * phaseIncrement;
        if (phase >= 1.0)
        {
            phase -= 1.0;
            if (phase >= 1.0)
                phase = std::fmod (phase, 1.0);
            didWrap = true;
        }
        else if (phase < 0.0)
        {
            phase += 1.0;
            if (phase < 0.0)
                phase = std::fmod (phase, 1.0) + 1.0;
            if (phase >= 1.0) // a tiny negative phase rounds up to a whole cycle
                phase = 0.0;
            didWrap = true;
        }
    }

    // 7. Report the wrap to a sync slave.
    if (wrapped != nullptr)
        *wrapped = didWrap;
    if (wrapFraction != nullptr)
        *wrapFraction = (didWrap && phaseIncrement > 0.0) ? std::clamp (phase / phaseIncrement, 0.0, 1.0) : 0.0;

    // 8. Soft saturation of the square and triangle.
    if (wavetable)
    {
        saturator.reset();
    }
    else if (type == oscPulse || type == oscPwm)
    {
        // A small band-limited saw tilts the flat tops like a real square core.
        float g = (float) ((2.0 * p0 - 1.0) * 0.025);
        if (! synced)
            g -= blepResidual (p0, dt) * 0.025f;
        v = saturator.process ((v - g) * 1.12f) * 1.02f;
    }
    else if (type == oscTriangle)
    {
        v = saturator.process (v * 1.32f) * 1.12f;
    }
    else
    {
        saturator.reset();
    }

    // 9. Output one-pole.
    output += (v - output) * outputCoefficient;
    return output;
}
