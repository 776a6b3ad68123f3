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

    float* const lastOuts[4] = { &lastOut1, &lastOut2, &lastOut3, &lastOut4 };
    float u;
    float w[4];
    if (feedback < 0.02f)
    {
        u = 1.06f * rationalTanh (0.94f * in);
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
    }
    else
    {
        u = resonantStages (in, r, oGain, w);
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

// One Newton step on u + k y4(u) = in, each stage linearised around its
// previous output, then the four stages. Each quotient and saturator waits
// on the one before it, so each is formed to take a single division: the
// last stage's slope stays a fraction n / d inside the first estimate's
// quotient, that estimate's saturator (tn / td) joins the correction's
// quotient, and each stage's saturator argument comes straight from the
// saturated value before it, its ninefold square taken as (3z)^2.
float VoiceFilter::resonantStages (float in, float r, float oGain, float* w) noexcept
{
    const float linear = oGain * r;
    const float c1 = stageSlope (lastOut1, r, oGain);
    const float c2 = stageSlope (lastOut2, r, oGain);
    const float c3 = stageSlope (lastOut3, r, oGain);
    const float P1 = G * c1;
    const float S1 = c1 * A * stage1;
    const float P2 = P1 * G * c2;
    const float S2 = c2 * (G * S1 + A * stage2);
    const float P3 = P2 * G * c3;
    const float S3 = c3 * (G * S2 + A * stage3);

    // The last stage's slope, linear * n / d.
    const float z = r * lastOut4;
    const float z3 = (3.0f * r) * lastOut4;
    const float z2 = z * z;
    float n = 1.0f, d = 1.0f;
    if (! (z2 < 0.005f))
    {
        const bool steep = std::abs (z) > 3.0f;
        n = steep ? 1.0f : z2 + 27.0f;
        d = steep ? std::abs (z) : 27.0f + z3 * z3;
    }
    const float K = P3 * G * linear;                // P4 = K n / d
    const float M = linear * (G * S3 + A * stage4); // S4 = M n / d
    const float qn = in * d - feedback * M * n;
    const float qd = d + feedback * K * n; // at least 1
    const float share = n / d;
    const float P4 = K * share;
    const float S4 = M * share;

    // The first estimate qn / qd, held to +-5 (a NaN to -5), and its
    // saturator tn / td formed from qn and qd: the curve of 0.94 qn / qd up
    // to +-3, +-1 beyond, -1 for a NaN.
    const float quotient = qn / qd;
    const float u0 = limit (quotient, -5.0f, 5.0f);
    const float qd2 = qd * qd, qn2 = qn * qn;
    const float drive = 0.94f * qn;
    const bool curved = std::abs (drive) <= 3.0f * qd;
    const float tn = curved ? drive * (27.0f * qd2 + (0.94f * 0.94f) * qn2)
                            : (quotient >= quotient ? std::copysign (1.0f, drive) : -1.0f);
    const float td = curved ? qd * (27.0f * qd2 + (2.82f * 2.82f) * qn2) : 1.0f;

    // u1 = u0 - F / dF, with F = feedback (1.06 P4 t + S4) + u0 - in and
    // dF = 1 + (1 - t^2) gamma (never below 1, as |t| <= 1), over the
    // common td^2, taken 0.94 times for the saturator that follows.
    const float gamma = feedback * P4 * (0.94f * 1.06f);
    const float a = feedback * 1.06f * P4;
    const float b = feedback * S4 - in;
    const float td2 = td * td;
    const float slope = td2 * (1.0f + gamma) - gamma * (tn * tn);
    const float k = 0.94f;
    const float e = k * u0 - ((k * a) * tn * td + (k * b) * td2 + (k * u0) * td2) / slope;

    // Each saturator as q m: only q = z / (27 + (3z)^2) waits on a
    // division, m = 27 + z^2 is ready before it (beyond +-3, 1 and +-1).
    const auto saturate = [] (float x, float x3, float& q, float& m) {
        const bool flat = std::abs (x) > 3.0f;
        q = (flat ? 1.0f : x) / (flat ? 1.0f : 27.0f + x3 * x3);
        m = flat ? std::copysign (1.0f, x) : 27.0f + x * x;
    };
    float q, m;
    saturate (e, 3.0f * e, q, m);
    const float u = 1.06f * (q * m);

    // A stage's input is its gain times the saturated value q m before it;
    // y = A s + G x, and the saturator's argument r y comes from s, m and q.
    const float rA = r * A, rA3 = 3.0f * rA;
    float* const states[4] = { &stage1, &stage2, &stage3, &stage4 };
    float* const lastOuts[4] = { &lastOut1, &lastOut2, &lastOut3, &lastOut4 };
    float gain = 1.06f;
    for (int i = 0; i < 4; ++i)
    {
        float& s = *states[i];
        const float x = (q * m) * gain;
        const float v = (x - s) * G;
        const float gainG = gain * G;
        const float y = A * s + (gainG * m) * q;
        const float rGain = r * gainG;
        const float arg = rA * s + (rGain * m) * q;
        const float arg3 = rA3 * s + ((3.0f * rGain) * m) * q;
        s = y + v;
        *lastOuts[i] = finiteOrZero (y);
        saturate (arg, arg3, q, m);
        w[i] = (q * m) * oGain;
        gain = oGain;
    }
    return u;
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
