#include "effects/modules/Dynamics.h"

#include "dsp/core/RationalTanh.h"
#include "dsp/lanes/LaneMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace TyvFx;

//==============================================================================
void OpticalCompressorModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    displayStep = stepAt (0.12, sampleRate);
    watch.invalidate();
    reset();
}

void OpticalCompressorModule::reset() noexcept
{
    envelope = 0.0f;
    smoothedReduction = 0.0f;
    gainReductionDisplay = 0.0f;
}

void OpticalCompressorModule::process (float& left, float& right, const float* knobs) noexcept
{
    processFrames (&left, &right, 1, knobs);
}

void OpticalCompressorModule::processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept
{
    const Knobs k (knobs);
    const float mix = k[4] / 10.0f;
    if (mix < 0.001f)
    {
        smoothedReduction = 0.0f;
        gainReductionDisplay = 0.0f;
        return;
    }

    const float thresholdDb = 3.2f * k[0] - 32.0f;
    const float ratio = 1.0f + 0.9f * k[1];
    if (watch.changed (k))
    {
        const double t = k[2] / 10.0f;
        attackCoeff = timeCoefficient (0.001 + 0.08 * t, sampleRate);
        releaseCoeff = timeCoefficient (0.02 + 0.45 * t, sampleRate);
        thresholdLinear = std::pow (10.0f, thresholdDb / 20.0f);
        makeupGain = std::pow (10.0f, 1.8f * k[3] / 20.0f);
    }

    for (int done = 0; done < numFrames;)
    {
        const int n = std::min (stretchFrames, numFrames - done);
        float* const l = left + done;
        float* const r = right + done;

        // The envelope hears the input alone: a stretch of it first, so that
        // the frames' gains (logarithms and powers) do not wait on each other.
        float envelopes[stretchFrames];
        for (int i = 0; i < n; ++i)
        {
            const float level = std::max (std::abs (l[i]), std::abs (r[i]));
            envelope += (level - envelope) * (level > envelope ? attackCoeff : releaseCoeff);
            flushNonFinite (envelope);
            envelopes[i] = envelope;
        }

        for (int i = 0; i < n; ++i)
        {
            float gain = 1.0f;
            if (envelopes[i] > thresholdLinear && thresholdLinear > 0.0001f)
            {
                const float e = 20.0f * std::log10 (std::max (envelopes[i], 0.00001f));
                gain = std::pow (10.0f, ((e - thresholdDb) / ratio + thresholdDb - e) / 20.0f);
            }

            l[i] = mixWet (l[i], l[i] * gain * makeupGain, mix);
            r[i] = mixWet (r[i], r[i] * gain * makeupGain, mix);

            const float reduction = gain < 0.999f ? -20.0f * std::log10 (std::max (gain, 0.0001f)) : 0.0f;
            smoothedReduction += (reduction - smoothedReduction) * displayStep;
        }
        done += n;
    }
    gainReductionDisplay = smoothedReduction;
}

//==============================================================================
void RmsCompressorModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    powerCoeff = timeCoefficient (0.015, sampleRate);
    watch.invalidate();
    reset();
}

void RmsCompressorModule::reset() noexcept
{
    power = 0.0f;
    smoothedReduction = 0.0f;
    gainReductionDisplay = 0.0f;
}

namespace
{
float softSaturate (float x) noexcept
{
    if (x > 1.0f)
        return 1.0f + 0.5f * std::tanh (x - 1.0f);
    if (x < -1.0f)
        return -1.0f + 0.5f * std::tanh (x + 1.0f);
    return x;
}

// 10 log10 of each power, and the gain of each reduction, four frames at a
// time; the ends of the arrays are padded to whole fours.
void decibelsOf (const float* powers, float* decibels, int n) noexcept
{
    using namespace lanes;
    for (int i = 0; i < n; i += 4)
        store (log2Lanes (maxOf (load (powers + i), splat (1.0e-12f))) * splat (3.01029996f), decibels + i);
}

// The gain with 60 % of the reduction given back as make-up:
// 10^(-0.4 x / 20) for a reduction of x dB.
lanes::F4 gainOf (lanes::F4 reduction) noexcept
{
    using namespace lanes;
    return exp2Lanes (reduction * splat (-0.0664385619f));
}

void gainsOf (const float* reductions, float* gains, int n) noexcept
{
    using namespace lanes;
    for (int i = 0; i < n; i += 4)
        store (gainOf (load (reductions + i)), gains + i);
}

// Whether any of the first n powers (padded with zeros to whole fours) is
// at or over the quiet bound, or not a number.
bool anyNotQuiet (const float* powers, int n, float quietBelow) noexcept
{
    using namespace lanes;
    M4 loud = splat (0.0f) < splat (0.0f);
    for (int i = 0; i < n; i += 4)
        loud = loud | ! (load (powers + i) < splat (quietBelow));
    return any (loud);
}

// Each channel's samples scaled by their gains, saturated softly and mixed
// into the dry ones, as softSaturate and mixWet give them; a group of four
// with any scaled sample beyond +-1 goes one by one.
void saturateAndMix (float* samples, const float* gains, float mix, int n) noexcept
{
    using namespace lanes;
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const F4 dry = load (samples + i), x = dry * load (gains + i);
        if (any ((x > splat (1.0f)) | (x < splat (-1.0f))))
        {
            for (int j = i; j < i + 4; ++j)
                samples[j] = mixWet (samples[j], softSaturate (samples[j] * gains[j]), mix);
            continue;
        }
        store (x * splat (mix) + dry * splat (1.0f - mix), samples + i);
    }
    for (; i < n; ++i)
        samples[i] = mixWet (samples[i], softSaturate (samples[i] * gains[i]), mix);
}

// The same for both channels when every frame takes one gain.
void saturateAndMixAtGain (float* left, float* right, float gain, float mix, int n) noexcept
{
    using namespace lanes;
    const F4 gains = splat (gain), wetShare = splat (mix), dryShare = splat (1.0f - mix);
    const F4 top = splat (1.0f), bottom = splat (-1.0f);
    float* const channels[2] = { left, right };
    for (float* samples : channels)
    {
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const F4 dry = load (samples + i), x = dry * gains;
            if (any ((x > top) | (x < bottom)))
            {
                for (int j = i; j < i + 4; ++j)
                    samples[j] = mixWet (samples[j], softSaturate (samples[j] * gain), mix);
                continue;
            }
            store (x * wetShare + dry * dryShare, samples + i);
        }
        for (; i < n; ++i)
            samples[i] = mixWet (samples[i], softSaturate (samples[i] * gain), mix);
    }
}
} // namespace

void RmsCompressorModule::process (float& left, float& right, const float* knobs) noexcept
{
    processFrames (&left, &right, 1, knobs);
}

void RmsCompressorModule::processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept
{
    const Knobs k (knobs);
    const float mix = k[4] / 10.0f;
    if (mix < 0.001f)
    {
        smoothedReduction = 0.0f;
        gainReductionDisplay = 0.0f;
        return;
    }

    if (watch.changed (k))
    {
        const float q = clampf (k[1] / 10.0f, 0.001f, 0.999f);
        const float ratio = 1.0f / std::max (std::tan ((1.0f - std::pow (q, 1.5f)) * piF / 4.0f), 0.0001f);
        slope = 1.0f - 1.0f / ratio;
        const float a = clampf (k[2] / 10.0f, 0.001f, 1.0f);
        const float r = clampf (k[3] / 10.0f, 0.001f, 1.0f);
        attackCoeff = timeCoefficient (std::max (0.0001f, 0.5f * a * a), sampleRate);
        releaseCoeff = timeCoefficient (std::max (0.01f, 2.0f * r * r), sampleRate);
        // A power this far under the knee's foot is under it whatever the
        // rounding of the level in decibels below: the margin (0.004 dB) is
        // hundreds of times that rounding.
        quietBelow = (float) (std::pow (10.0, ((double) (4.0f * k[0] - 40.0f) - 2.0) / 10.0) * 0.999);
    }
    const float thresholdDb = 4.0f * k[0] - 40.0f;

    for (int done = 0; done < numFrames;)
    {
        const int n = std::min (stretchFrames, numFrames - done);
        float* const l = left + done;
        float* const r = right + done;

        // The power hears the input alone, so a stretch of it goes first and
        // its logarithms are taken together.
        // The lanes read up to the next whole four, where the powers are 0.
        float powers[stretchFrames], decibels[stretchFrames];
        for (int i = n; i < ((n + 3) & ~3); ++i)
            powers[i] = 0.0f;
        // Each frame's mean square hears the frame alone: four at a time
        // first, then only the follower is a recursion, in a local (the
        // samples' pointers might alias the member, which would cost it a
        // store and a load every frame).
        float squares[stretchFrames];
        {
            using namespace lanes;
            int i = 0;
            for (; i + 4 <= n; i += 4)
            {
                const F4 x = load (l + i), y = load (r + i);
                store ((x * x + y * y) / splat (2.0f), squares + i);
            }
            for (; i < n; ++i)
                squares[i] = (l[i] * l[i] + r[i] * r[i]) / 2.0f;
        }
        float followed = power;
        const float follow = powerCoeff;
        for (int i = 0; i < n; ++i)
        {
            followed += (squares[i] - followed) * follow;
            flushNonFinite (followed);
            powers[i] = followed;
        }
        power = followed;
        // Most of the time the level sits under the knee, where the
        // reduction is none and the logarithm would only confirm it.
        const bool anyLoud = anyNotQuiet (powers, n, quietBelow);
        if (anyLoud)
            decibelsOf (powers, decibels, n);

        if (! anyLoud && smoothedReduction == 0.0f)
        {
            // No reduction and none to release: each step leaves +0, and
            // every frame takes the gain of none.
            smoothedReduction = 0.0f;
            float none[4];
            lanes::store (gainOf (lanes::splat (0.0f)), none);
            saturateAndMixAtGain (l, r, none[0], mix, n);
            done += n;
            continue;
        }

        float reductions[stretchFrames] {}, gains[stretchFrames];
        if (! anyLoud)
            std::fill (decibels, decibels + stretchFrames, 0.0f); // read, then left unused
        reduceAll (powers, decibels, thresholdDb, reductions, n);
        gainsOf (reductions, gains, n);
        saturateAndMix (l, gains, mix, n);
        saturateAndMix (r, gains, mix, n);
        done += n;
    }
    gainReductionDisplay = smoothedReduction;
}

void RmsCompressorModule::reduceAll (const float* powers, const float* decibels, float thresholdDb, float* reductions,
                                     int n) noexcept
{
    // The knee's reductions hear the levels alone, so they go four frames at
    // a time (the arrays are padded to whole fours); only the smoothing is a
    // recursion.
    using namespace lanes;
    float targets[stretchFrames];
    for (int i = 0; i < n; i += 4)
    {
        const F4 over = load (decibels + i) - splat (thresholdDb), lifted = over + splat (2.0f);
        const F4 above = splat (slope) * over, inKnee = splat (slope) * lifted * lifted / splat (8.0f);
        const F4 curve = select (over >= splat (2.0f), above, select (over > splat (-2.0f), inKnee, splat (0.0f)));
        // std::max (curve, 0), which keeps a NaN or a -0.
        const F4 reduction = select (curve < splat (0.0f), splat (0.0f), curve);
        store (select (load (powers + i) < splat (quietBelow), splat (0.0f), reduction), targets + i);
    }
    // In a local, so that the stores to reductions (which might alias the
    // member) leave it in a register.
    float smoothed = smoothedReduction;
    for (int i = 0; i < n; ++i)
    {
        const float reduction = targets[i];
        smoothed += (reduction - smoothed) * (reduction > smoothed ? attackCoeff : releaseCoeff);
        flushNonFinite (smoothed);
        reductions[i] = smoothed;
    }
    // With denormals flushed, the release's step underflows to 0 once the
    // reduction falls below about 1e-38 / releaseCoeff, so the reduction
    // would hang there for good: the meter would never read 0 again, nor the
    // module return to its quiet path after one loud moment. Any reduction
    // this small already gives a gain of exactly 1.
    if (std::abs (smoothed) < 1.0e-12f)
        smoothed = 0.0f;
    smoothedReduction = smoothed;
}

//==============================================================================
void GlueCompressorModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    watch.invalidate();
    reset();
}

void GlueCompressorModule::reset() noexcept
{
    channels[0] = Channel();
    channels[1] = Channel();
    hpOutput[0] = hpOutput[1] = 0.0f;
    hpInput[0] = hpInput[1] = 0.0f;
    flip = false;
    gainReductionDisplay = 0.0f;
}

void GlueCompressorModule::process (float& left, float& right, const float* knobs) noexcept
{
    processFrames (&left, &right, 1, knobs);
}

void GlueCompressorModule::processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept
{
    const Knobs k (knobs);
    const double mix = k[4] / 10.0;
    if (mix < 0.001)
    {
        gainReductionDisplay = 0.0f;
        return;
    }

    if (watch.changed (k))
    {
        const double comp = std::clamp (k[0] / 10.0, 0.0, 1.0);
        const double speed = std::clamp (k[1] / 10.0, 0.0, 1.0);
        inputGain = std::pow (10.0, 14.0 * comp / 20.0);
        outputGain = std::pow (10.0, (k[3] - 5.0) * 1.6 / 20.0);
        normaliser = (inputGain - 1.0) / 1.5 + 1.0;
        followRate = 0.012 * comp / ((1.0 - speed) * 200.0 + 60.0);
        highPassCoeff = 1.0f / ((k[2] / 10.0f * 280.0f + 20.0f) * twoPiF / (float) sampleRate + 1.0f);
    }
    // The meter is read once a run: only the run's last frame sets it.
    for (int i = 0; i < numFrames; ++i)
        frame (left[i], right[i], k, mix, i == numFrames - 1);
}

void GlueCompressorModule::frame (float& left, float& right, const TyvFx::Knobs& k, double mix, bool meter) noexcept
{
    const double scale = sampleRate / 44100.0;

    float* const io[2] { &left, &right };
    float detector[2] { left, right };
    if (k[2] > 0.1f)
    {
        const float a = highPassCoeff;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = *io[ch];
            hpOutput[ch] = (x + hpOutput[ch] - hpInput[ch]) * a;
            hpInput[ch] = x;
            flushNonFinite (hpOutput[ch]);
            flushNonFinite (hpInput[ch]);
            detector[ch] = hpOutput[ch];
        }
    }

    // A polarity that has been absent for long (a strong DC offset) lets its
    // envelope sink towards zero; its control gain, the inverse square,
    // would then jump by orders of magnitude on the next sample of that
    // polarity. The floor holds that gain at +24 dB at most. Any signal
    // without a DC offset keeps both envelopes near 1 or above.
    constexpr double envelopeFloor = 0.25;

    double sum[2] {};
    for (int ch = 0; ch < 2; ++ch)
    {
        auto& c = channels[ch];
        const double d = (double) detector[ch] * inputGain;
        const double divisor = followRate / (std::abs (c.lastOutput) + 1.0) / scale;
        const double rest = 1.0 - divisor;
        const double pos = std::max (d + 1.0, 0.0);
        const double neg = std::max (1.0 - d, 0.0);

        c.posEnvelope = pos * pos * divisor + rest * c.posEnvelope;
        c.negEnvelope = neg * neg * divisor + rest * c.negEnvelope;
        flushNonFinite (c.posEnvelope);
        flushNonFinite (c.negEnvelope);

        double& posGain = flip ? c.posGainA : c.posGainB;
        double& negGain = flip ? c.negGainA : c.negGainB;
        if (d > 0.0)
        {
            const double inv = 1.0 / std::max (c.posEnvelope, envelopeFloor);
            posGain = rest * posGain + divisor * inv * inv;
        }
        else
        {
            const double inv = 1.0 / std::max (c.negEnvelope, envelopeFloor);
            negGain = rest * negGain + divisor * inv * inv;
        }
        sum[ch] = std::min (pos / 2.0, 1.0) * posGain + std::min (neg / 2.0, 1.0) * negGain;
    }
    flip = ! flip;

    for (int ch = 0; ch < 2; ++ch)
    {
        const double x = *io[ch];
        const double out = x * inputGain * sum[ch] / normaliser * outputGain;
        channels[ch].lastOutput = out;
        flushNonFinite (channels[ch].lastOutput);
        *io[ch] = (float) (x * (1.0 - mix) + mix * out);
    }

    if (! meter)
        return;
    const double g = (sum[0] + sum[1]) / 2.0;
    gainReductionDisplay = g > 0.0001
                               ? (float) std::max (0.0, -20.0 * std::log10 (std::clamp (g / normaliser, 0.005, 1.0)))
                               : 0.0f;
}

//==============================================================================
void MidSideMatrixModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    midStep = stepAt (0.05, sampleRate);
    sideStep = stepAt (0.25, sampleRate);
    reset();
}

void MidSideMatrixModule::reset() noexcept
{
    midLow = 0.0f;
    sideLow = 0.0f;
}

void MidSideMatrixModule::process (float& left, float& right, const float* knobs) noexcept
{
    const Knobs k (knobs);
    const float width = 0.25f * k[0];
    const float midGain = 0.5f + 0.1f * k[1];
    const float sideGain = 0.5f + 0.1f * k[2];
    const float tilt = (k[3] - 5.0f) * 0.2f;
    const float mix = clampf (k[4] / 10.0f, 0.0f, 1.0f);

    const float mid = (left + right) / 2.0f;
    const float side = (left - right) / 2.0f;

    // The tilt lifts the low part of the mid and the high part of the side.
    midLow += (mid - midLow) * midStep;
    sideLow += (side - sideLow) * sideStep;
    flushNonFinite (midLow);
    flushNonFinite (sideLow);

    const float m = rationalTanh ((tilt * midLow + mid) * 1.15f) * midGain;
    const float s = ((side - sideLow) * tilt + side) * sideGain * width;

    left = mixWet (left, m + s, mix);
    right = mixWet (right, m - s, mix);
}
