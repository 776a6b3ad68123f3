#include "dsp/filters/VoiceFilter.h"

#include "dsp/core/Limit.h"
#include "dsp/core/RationalTanh.h"
#include "dsp/settings/SettingsConversions.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.141592653589793;

bool isFinite (float x) noexcept
{
    return std::isfinite (x);
}

float finiteOrZero (float x) noexcept
{
    return isFinite (x) ? x : 0.0f;
}

using dspmath::limit; // at a very low rate the cutoff's upper bound wins
using SettingsConversions::usableRate;

// Secant slope of rationalTanh through the origin: rationalTanh(z) / z.
float secantSlope (float z) noexcept
{
    const float a = std::abs (z);
    if (a > 3.0f)
        return 1.0f / a;
    const float z2 = z * z;
    return (z2 + 27.0f) / (9.0f * z2 + 27.0f);
}

// Linearised gain of one saturating stage output around its last value.
float stageSlope (float lastOut, float r, float oGain) noexcept
{
    const float z = r * lastOut;
    if (z * z < 0.005f)
        return oGain * r;
    return oGain * r * secantSlope (z);
}

// Gentle limit: unchanged up to 2 in magnitude, then soft towards 3.
float softLimit (float y) noexcept
{
    if (! isFinite (y))
        return 0.0f;
    const float a = std::abs (y);
    if (a <= 2.0f)
        return y;
    const float limited = 2.0f + rationalTanh (a - 2.0f);
    return y < 0.0f ? -limited : limited;
}
} // namespace

double VoiceFilter::runningRate() const noexcept
{
    const double base = usableRate (sampleRate);
    const double factor = oversampling >= 1.0f ? (double) oversampling : 1.0;
    return base * factor;
}

void VoiceFilter::updateHeatCoefficient() noexcept
{
    // A 4.5 s time constant at the running rate.
    heatCoefficient = (float) (1.0 - std::exp (-1.0 / (runningRate() * 4.5)));
}

void VoiceFilter::prepare (double newSampleRate) noexcept
{
    sampleRate = usableRate (newSampleRate);
    updateHeatCoefficient();
    reset();
}

void VoiceFilter::setOversampling (float factor) noexcept
{
    oversampling = limit (factor, 1.0f, 4.0f);
    updateHeatCoefficient();
}

void VoiceFilter::reset() noexcept
{
    stage1 = stage2 = stage3 = stage4 = 0.0f;
    svfState1 = svfState2 = 0.0f;
    lastOut1 = lastOut2 = lastOut3 = lastOut4 = 0.0f;
    heat = 0.0f;
    lastCutoff = lastResonance = -1.0f;
}

void VoiceFilter::takeSignalState (const VoiceFilter& other) noexcept
{
    stage1 = other.stage1;
    stage2 = other.stage2;
    stage3 = other.stage3;
    stage4 = other.stage4;
    svfState1 = other.svfState1;
    svfState2 = other.svfState2;
    lastOut1 = other.lastOut1;
    lastOut2 = other.lastOut2;
    lastOut3 = other.lastOut3;
    lastOut4 = other.lastOut4;
    heat = other.heat;
}

void VoiceFilter::set (float cutoff, float resonance, float thermal) noexcept
{
    const double base = usableRate (sampleRate);

    // Warm circuits drift a little flat in cutoff.
    const float f = limit (cutoff * (1.0f - thermal * 0.045f * heat), 15.0f, (float) (0.48 * base));
    // Negative resonance would turn the state-variable damping negative (and
    // infinite just below 0), so it counts as none.
    const float res = resonance > 0.0f ? resonance : 0.0f;

    if (std::abs (f - lastCutoff) < 0.1f && std::abs (res - lastResonance) < 0.0005f)
        return;

    // Under filter FM the cutoff moves every sample while the resonance
    // stands: what depends on the resonance alone is still right.
    const bool resonanceMoved = res != lastResonance;
    if (resonanceMoved)
    {
        feedback = limit (4.08f * res, 0.0f, 4.15f);
        damping = 1.0f / (2.0f * (24.5f * res + 0.5f)); // Q from 0.5 to 25
        twoR = 2.0f * damping;
    }
    lastResonance = res;
    lastCutoff = f;

    // tan(w) by a rational approximation, to keep the library call out of the
    // per-sample coefficient updates.
    const float w = (float) ((double) f * pi / runningRate());
    const float w2 = w * w;
    g = w * (w2 * (w2 - 105.0f) + 945.0f) / (w2 * (15.0f * w2 - 420.0f) + 945.0f);

    G = g / (1.0f + g);
    A = 1.0f / (1.0f + g);
    svfNorm = 1.0f / (1.0f + twoR * g + g * g);

    // From 1620 Hz up the quotient rounds to the limit or above it.
    const float highShare = f >= 1620.0f ? 0.9f : limit (f / 1800.0f, 0.0f, 0.9f);
    compensation = 1.0f + res * ((1.0f - highShare) * 3.2f + 1.15f);
}

float VoiceFilter::process (float input, int mode, float thermal) noexcept
{
    const float x = 0.95f * input + 0.035f * input * std::abs (input);
    const float in = rationalTanh (x) * 1.05f;

    const float y = (mode == lowPass12 || mode == notch) ? processStateVariable (in, mode)
                                                          : processLadder (in, mode, thermal);
    return softLimit (y);
}

float VoiceFilter::processLadder (float in, int mode, float thermal) noexcept
{
    float* const states[4] = { &stage1, &stage2, &stage3, &stage4 };
    for (auto* s : states)
        *s = std::clamp (finiteOrZero (*s), -6.0f, 6.0f);

    const float o = 1.0f + thermal * 0.05f * heat;
    const float r = 0.96f / o;
    const float oGain = 1.04f * o;

    float u;
    if (feedback < 0.02f)
    {
        u = 1.06f * rationalTanh (0.94f * in);
    }
    else
    {
        // One Newton step on u + k y4(u) = in, with each stage linearised
        // around its previous output.
        const float c1 = stageSlope (lastOut1, r, oGain);
        const float c2 = stageSlope (lastOut2, r, oGain);
        const float c3 = stageSlope (lastOut3, r, oGain);
        const float c4 = stageSlope (lastOut4, r, oGain);

        const float P1 = G * c1;
        const float S1 = c1 * A * stage1;
        const float P2 = P1 * G * c2;
        const float S2 = c2 * (G * S1 + A * stage2);
        const float P3 = P2 * G * c3;
        const float S3 = c3 * (G * S2 + A * stage3);
        const float P4 = P3 * G * c4;
        const float S4 = c4 * (G * S3 + A * stage4);

        const float u0 = limit ((in - feedback * S4) / (1.0f + feedback * P4), -5.0f, 5.0f);
        const float t = rationalTanh (0.94f * u0);
        const float F = feedback * (1.06f * P4 * t + S4) + u0 - in;
        const float dF = std::max (1.0f + (1.0f - t * t) * feedback * P4 * 0.94f * 1.06f, 0.01f);
        const float u1 = u0 - F / dF;
        u = 1.06f * rationalTanh (0.94f * u1);
    }

    float* const lastOuts[4] = { &lastOut1, &lastOut2, &lastOut3, &lastOut4 };
    float w[4];
    float stageInput = u;
    for (int i = 0; i < 4; ++i)
    {
        float& s = *states[i];
        const float v = (stageInput - s) * G;
        const float yi = s + v;
        s = yi + v;
        *lastOuts[i] = finiteOrZero (yi);
        w[i] = rationalTanh (yi * r) * oGain;
        stageInput = w[i];
    }

    const float out = w[3] + 0.00055f * w[1];

    float result;
    switch (mode)
    {
        case bandPass:  result = 4.0f * w[1] - 8.0f * w[2] + 4.0f * out; break;
        case highPass:  result = u - 4.0f * w[0] + 6.0f * w[1] - 4.0f * w[2] + out; break;
        case lowPass18: result = w[2] * compensation; break;
        default:        result = out * compensation; break;
    }

    if (counter % 16 == 0)
    {
        const float power = 0.25f * (w[0] * w[0] + w[1] * w[1] + w[2] * w[2] + out * out)
                            + 0.125f * feedback * out * out;
        heat += (std::min (power, 1.5f) - heat) * 16.0f * heatCoefficient;
        if (! isFinite (heat) || heat < 0.0f)
            heat = 0.0f;
    }
    ++counter;

    return result;
}

float VoiceFilter::processStateVariable (float in, int mode) noexcept
{
    float s1 = finiteOrZero (svfState1);
    float s2 = finiteOrZero (svfState2);

    const float hp = (in - twoR * s1 - g * s1 - s2) * svfNorm;
    float v = g * rationalTanh (hp);
    const float bp = s1 + v;
    s1 = bp + v;
    v = g * rationalTanh (bp);
    const float lp = s2 + v;
    s2 = lp + v;

    svfState1 = s1;
    svfState2 = s2;

    return mode == notch ? lp + hp : lp * compensation;
}
