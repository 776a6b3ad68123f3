/*
 * Colours stereo audio by bending, folding, holding or rescaling its samples, in eight separate
 * effects. Each turns its knobs into gains and filter steps, runs both channels through its
 * shaping stage, and blends the result with the dry input through mixWet. Values that are costly
 * to derive are kept in members and worked out again when a knob watch reports a change. prepare
 * sets the rate and whatever depends on it, then calls reset, which clears the audio state and
 * leaves the derived values alone. Where process hands over to processFrames it is a block of one
 * frame.
 */
#include "effects/modules/Saturation.h"

#include "dsp/core/FastMath.h"
#include "dsp/core/RationalTanh.h"
#include "dsp/lanes/WideLanes.h"

#include <algorithm>
#include <cmath>

using namespace TyvFx;

namespace
{
// True when both inputs and both filter memories have died away, so a caller can drop to exact
// zero without cutting off a tail. A NaN fails these comparisons and so does not count as silence.
bool nearSilent (float left, float right, float memoryA, float memoryB, float memoryLimit) noexcept
{
    return std::abs (left) < 1.0e-7f && std::abs (right) < 1.0e-7f
           && std::abs (memoryA) < memoryLimit && std::abs (memoryB) < memoryLimit;
}

// A hold of `frames44` samples at 44.1 kHz, in frames at `rate`.
int heldFrames (int frames44, double rate) noexcept
{
    // A hold of 24 becomes 48 at 88.2 kHz. The floor of 1 keeps a hold from vanishing at low
    // rates.
    return std::max (1, (int) std::lround (samplesAt (frames44, rate)));
}
} // namespace

//==============================================================================
void TapeHysteresisModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    meterStep = stepAt (0.08, sampleRate);
    flutterStep = 7.0 * pi / sampleRate; // 3.5 Hz
    watch.invalidate();
    reset();
}

void TapeHysteresisModule::reset() noexcept
{
    flutterPhase = 0.0;
    // Marks the batch of sines as used up, so the next nextFlutter call works out a new one from
    // the phase just cleared.
    flutterUsed = flutterAhead;
    tone[0] = tone[1] = 0.0f;
    meter = 0.0f;
    meterDisplay = 0.0f;
}

void TapeHysteresisModule::process (float& left, float& right, const float* knobs) noexcept
{
    processFrames (&left, &right, 1, knobs);
}

void TapeHysteresisModule::processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept
{
    const Knobs k (knobs);
    const float mix = k[4] / 10.0f;
    // The audio passes through dry and the tone state stays as it was; just the meter is zeroed,
    // so it does not show a stale level.
    if (mix < 0.001f)
    {
        meter = meterDisplay = 0.0f;
        return;
    }

    const float drive = 1.0f + 0.65f * k[0];
    const float bias = 0.015f * k[1];
    const float flutterDepth = 0.0025f * k[3];
    // The watch is asked at most once a call, and not before a frame that sounds. A knob moved
    // during silence is therefore picked up when the sound returns.
    bool tuned = false;
    for (int i = 0; i < numFrames; ++i)
    {
        // Silence stays silent: the bias must not leave a tail running on.
        if (nearSilent (left[i], right[i], tone[0], tone[1], 1.0e-6f))
        {
            tone[0] = tone[1] = 0.0f;
            meter = meterDisplay = 0.0f;
            left[i] = right[i] = 0.0f;
            continue;
        }

        if (! tuned && watch.changed (k))
        {
            toneCoeff = stepAt (clampf (0.085f * k[2] + 0.12f, 0.05f, 0.98f), sampleRate);
            // What the shaper gives for a zero input at this bias. Taking it off each output
            // sample keeps the bias from adding a constant level.
            biasOffset = rationalTanh (1.15f * bias);
        }
        tuned = true;
        // The flutter rides on the drive rather than on a delay, so it varies level and saturation
        // and not pitch, by 2.5 percent either way at full depth.
        const float modulation = 1.0f + nextFlutter() * flutterDepth;

        float* const io[2] { left + i, right + i };
        float peak = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = *io[ch];
            const float v = x * drive * modulation;
            // The bias shifts the signal before the curve, so the two halves of a wave bend
            // differently, which adds even harmonics. The clamp limits how far into the curve a
            // loud sample can go.
            const float y = std::abs (v) < 1.0e-9f ? 0.0f
                                                   : rationalTanh (1.15f * clampf (v + bias, -1.25f, 1.25f)) - biasOffset;
            tone[ch] += (y - tone[ch]) * toneCoeff;
            // The tone state feeds itself, so one non-finite value would otherwise stay in it for
            // good.
            flushNonFinite (tone[ch]);
            *io[ch] = mixWet (x, tone[ch], mix);
            peak = std::max (peak, std::abs (y));
        }

        // Follows the louder channel right after the shaper, before the tone filter and the mix,
        // so the meter shows saturation rather than output level.
        meter += (peak - meter) * meterStep;
        flushNonFinite (meter);
        meterDisplay = meter;
    }
}

float TapeHysteresisModule::nextFlutter() noexcept
{
    // The flutter does not hear the audio, so its next few sines are worked
    // out side by side, in double precision and rounded to float as the
    // library's sine would be, and handed out one a sounding frame.
    if (flutterUsed >= flutterAhead)
    {
        // The phase runs ahead of the audio by up to a whole batch. One load and one store cover
        // the batch, so flutterAhead has to match the number of doubles they handle.
        double turns[flutterAhead];
        for (double& t : turns)
        {
            advancePhase (flutterPhase, flutterStep);
            t = flutterPhase * (1.0 / twoPi);
        }
        lanes::storeD (lanes::sinTwoPi (lanes::loadD (turns)), flutterSines);
        flutterUsed = 0;
    }
    return (float) flutterSines[flutterUsed++];
}

//==============================================================================
void CassetteWearModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    // The dropout dice are thrown at the 44.1 kHz pace, with the chance of
    // one throw scaled to the time between throws: the same dropouts at any
    // whole multiple of that rate.
    framesPerThrow = std::max (1, (int) std::lround (sampleRate / referenceRate));
    throwChance = (float) (0.0006 * framesPerThrow * referenceRate / sampleRate);
    fallStep = stepAt (0.02, sampleRate);
    recoverStep = stepAt (0.005, sampleRate);
    wowStep = 4.084070445 / sampleRate;     // 0.65 Hz
    flutterStep = 57.80530476 / sampleRate; // 9.2 Hz
    // The angle each of the four sines turns by in a frame: wow, its partial at 2.37 times the
    // rate, flutter, and its partial at 1.73 times. wobbleOn uses the same order and factors, and
    // the two have to agree.
    const double turns[4] { wowStep, 2.37 * wowStep, flutterStep, 1.73 * flutterStep };
    for (int i = 0; i < 4; ++i)
    {
        turnSin[i] = std::sin (turns[i]);
        turnCos[i] = std::cos (turns[i]);
    }
    watch.invalidate();
    const int length = rackRate > 1000.0 ? std::max (2048, (int) (0.05 * sampleRate)) : 2205;
    for (auto& line : lines)
        line.prepare (length);
    reset();
}

void CassetteWearModule::reset() noexcept
{
    for (auto& line : lines)
        line.clear();
    wowPhase = flutterPhase = 0.0;
    tone[0] = tone[1] = 0.0f;
    dropoutGain = 1.0f;
    dropoutCounter = 0;
    throwCounter = 0;
    // Restarting the noise from the seed makes the dropouts repeat exactly after every reset.
    noise.state = seed;
    // Zero makes the first wobbleOn call take its sines from the phases, so the rotation does not
    // start from old values.
    framesToAnchor = 0;
}

void CassetteWearModule::wobbleOn (double* sines) noexcept
{
    constexpr double wrap = 6.2831853;
    wowPhase += wowStep;
    flutterPhase += flutterStep;
    bool wrapped = false;
    if (wowPhase >= wrap)
    {
        wowPhase -= wrap;
        wrapped = true;
    }
    if (flutterPhase >= wrap)
    {
        flutterPhase -= wrap;
        wrapped = true;
    }

    // A wrap takes off a little less than a turn, and the phases' own
    // rounding leaves each step a hair from the one the rotation turns by:
    // the sines are taken from the phases again then and every so often,
    // which keeps them within 1e-12 of the library's.
    if (wrapped || --framesToAnchor <= 0)
    {
        const double angles[4] { wowPhase, 2.37 * wowPhase, flutterPhase, 1.73 * flutterPhase };
        for (int i = 0; i < 4; ++i)
        {
            wobbleSin[i] = std::sin (angles[i]);
            wobbleCos[i] = std::cos (angles[i]);
        }
        framesToAnchor = anchorFrames;
    }
    else
    {
        using namespace lanes;
        const D4 s = loadD (wobbleSin), c = loadD (wobbleCos);
        const D4 ts = loadD (turnSin), tc = loadD (turnCos);
        // Angle addition: the stored sine and cosine are turned by one frame's step without a
        // library call. Both results use s and c as loaded, so storing the sine first does not
        // disturb the cosine.
        storeD (s * tc + c * ts, wobbleSin);
        storeD (c * tc - s * ts, wobbleCos);
    }
    for (int i = 0; i < 4; ++i)
        sines[i] = wobbleSin[i];
}

void CassetteWearModule::process (float& left, float& right, const float* knobs) noexcept
{
    processFrames (&left, &right, 1, knobs);
}

void CassetteWearModule::processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept
{
    if (lines[0].empty())
        return;

    const Knobs k (knobs);
    const double sr = sampleRate;
    const double wowDepth = sr * 0.0028 * k[0] / 10.0;
    const double flutterDepth = sr * 0.0009 * k[1] / 10.0;
    const float dropoutAmount = k[2] / 10.0f;
    // The cutoff falls from 16000 to 4500 Hz as the knob goes up. As a step the top would be 2.28,
    // so the 0.85 limit holds until the knob is near 8.7 and the darkening comes after that.
    if (watch.changed (k))
        toneCoeff = stepAt (clampf (twoPiF * (16000.0f - 1150.0f * k[3]) / (float) referenceRate, 0.02f, 0.85f), sr);
    const float level = 1.0f + 0.015f * k[3];
    const float mix = clampf (k[4] / 10.0f, 0.0f, 1.0f);
    // The centre of the moving delay. Wow and flutter together swing it by at most about 5 ms, so
    // it stays between roughly 10 and 20 ms: above zero, and well inside the 50 ms line.
    const double base = 0.015 * sr;
    const bool dropouts = dropoutAmount > 0.05f;
    const float chance = throwChance * dropoutAmount;

    for (int i = 0; i < numFrames; ++i)
    {
        double sines[4];
        wobbleOn (sines);
        const double wow = (0.35 * sines[1] + sines[0]) * wowDepth;
        const double flutter = (0.4 * sines[3] + sines[2]) * flutterDepth;

        lines[0].push (rationalTanh (1.35f * left[i]));
        lines[1].push (rationalTanh (1.35f * right[i]));
        // The right channel takes the flutter with its sign turned and slightly less wow, so the
        // two sides drift apart and the wobble gains width.
        float read[2] { tapLinear (lines[0], wow + base + flutter),
                        tapLinear (lines[1], 0.95 * wow + base - 0.9 * flutter) };

        if (dropouts)
        {
            // Throws are counted between dropouts alone, so a running dropout is neither restarted
            // nor extended.
            if (dropoutCounter <= 0 && ++throwCounter >= framesPerThrow)
            {
                throwCounter = 0;
                const float r = (float) (noise.next() & 0x7FFFFFFFu) * (1.0f / 2147483648.0f);
                // The number that starts a dropout also sets its length. Given that it is below
                // chance, r / chance is spread from 0 to 1: a chance of 0.0006 and r of 0.0003
                // give 0.5, so 30 ms. The test also rules out a division by zero.
                if (chance > r)
                    dropoutCounter = (int) ((r / chance * 0.04f + 0.01f) * (float) sr); // 10 to 50 ms
            }
            if (dropoutCounter > 0)
            {
                --dropoutCounter;
                // The gain glides towards a quarter and climbs back four times more slowly below,
                // so a dropout has no hard edges and can still be recovering when the next one
                // starts.
                dropoutGain += (0.25f - dropoutGain) * fallStep;
            }
            else
            {
                dropoutGain += (1.0f - dropoutGain) * recoverStep;
            }
            read[0] *= dropoutGain;
            read[1] *= dropoutGain;
        }

        float* const io[2] { left + i, right + i };
        for (int ch = 0; ch < 2; ++ch)
        {
            tone[ch] += (read[ch] - tone[ch]) * toneCoeff;
            flushNonFinite (tone[ch]);
            *io[ch] = mixWet (*io[ch], tone[ch] * level, mix);
        }
    }
}

//==============================================================================
void OverdriveModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    trebleStep = stepAt (0.12, sampleRate);
    bassStep = stepAt (0.04, sampleRate);
    reset();
}

void OverdriveModule::reset() noexcept
{
    firstTone[0] = firstTone[1] = 0.0f;
    secondTone[0] = secondTone[1] = 0.0f;
}

void OverdriveModule::process (float& left, float& right, const float* knobs) noexcept
{
    const Knobs k (knobs);
    const float gain = clampf (k[0] / 10.0f, 0.0f, 1.0f);
    // The clean part shrinks to a quarter as the driven part grows to full. At zero gain the
    // driven part has no weight and the signal enters the tone stage unchanged.
    const float clean = 1.0f - 0.75f * gain;
    const float drive = 1.0f + 22.0f * gain;
    const float treble = (k[1] - 5.0f) * 0.2f;
    const float outputLevel = 0.5f + 0.15f * k[2];
    const float bass = (k[3] - 5.0f) * 0.15f;
    const float mix = clampf (k[4] / 10.0f, 0.0f, 1.0f);

    float* const io[2] { &left, &right };
    for (int ch = 0; ch < 2; ++ch)
    {
        const float x = *io[ch];
        const float v = x * clean + gain * rationalTanh (1.8f * drive * x);
        firstTone[ch] += (v - firstTone[ch]) * trebleStep;
        // v less its low-pass is the treble, added or removed by the knob. At -1 the sum is just
        // the low-passed signal, at 0 it is v untouched, and at +1 the highs are doubled.
        const float w = (v - firstTone[ch]) * treble + v;
        secondTone[ch] += (w - secondTone[ch]) * bassStep;
        flushNonFinite (firstTone[ch]);
        flushNonFinite (secondTone[ch]);
        // The second, slower low-pass picks out the bass of w, which is added by a share from
        // -0.75 to +0.75.
        const float out = (secondTone[ch] * bass + w) * outputLevel * 0.7f;
        *io[ch] = mixWet (x, out, mix);
    }
}

//==============================================================================
void DecimatorModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    watch.invalidate();
    reset();
}

void DecimatorModule::reset() noexcept
{
    held[0] = held[1] = 0.0f;
    holdCounter = 0;
    lowPass[0] = lowPass[1] = 0.0f;
    noise.state = seed;
}

void DecimatorModule::process (float& left, float& right, const float* knobs) noexcept
{
    const Knobs k (knobs);
    const float mix = k[4] / 10.0f;
    if (mix < 0.001f)
        return;

    // held is not part of the test, so it is cleared here along with the filter. Leaving before
    // the noise is drawn also keeps the jitter from hissing through silence.
    if (nearSilent (left, right, lowPass[0], lowPass[1], 1.0e-6f))
    {
        lowPass[0] = lowPass[1] = 0.0f;
        held[0] = held[1] = 0.0f;
        left = right = 0.0f;
        return;
    }

    const unsigned moved = watch.changes (k);
    // The step count halves with each bit lost: 2 to the 16th, 65536, at zero down to 2 to the
    // 4th, 16, at full.
    if ((moved & (1u << 0)) != 0)
        steps = std::exp2 (16.0f - 1.2f * k[0]);
    if ((moved & (1u << 3)) != 0)
        coeff = stepAt (clampf (twoPiF * 400.0f * std::pow (45.0f, k[3] / 10.0f) / (float) referenceRate, 0.01f, 0.98f),
                        sampleRate);
    // The hold counts 44.1 kHz samples, so the reduced rate is the same at any rack rate.
    const int holdLength = heldFrames (1 + (int) (2.3f * k[1]), sampleRate);
    const float jitter = 0.0025f * k[2];

    float* const io[2] { &left, &right };
    for (int ch = 0; ch < 2; ++ch)
    {
        // The low-pass runs on every frame, not just when a sample is taken, as it has to smooth
        // what falls between the held samples.
        lowPass[ch] += (*io[ch] - lowPass[ch]) * coeff;
        flushNonFinite (lowPass[ch]);
    }

    // Both words are drawn on every frame whether or not they are used, so the noise sequence
    // depends on the frames processed and not on the hold setting. The braces fix the order: left
    // first.
    const uint32_t noiseWords[2] { noise.next(), noise.next() };
    // Testing for at least the length, rather than equality, means a hold shortened by the knob
    // ends at once instead of being missed.
    if (++holdCounter >= holdLength)
    {
        holdCounter = 0;
        for (int ch = 0; ch < 2; ++ch)
        {
            // The low 16 bits map to -1 up to just under 1, then scale with the knob. The jitter
            // goes in before the rounding, so it can tip a sample into the next step.
            const float n = ((float) (noiseWords[ch] & 0xFFFFu) * (1.0f / 32768.0f) - 1.0f) * jitter;
            // Rounds to the nearest of `steps` levels per unit: with 16 steps 0.30 becomes 4.8,
            // rounds to 5 and is held as 0.3125.
            held[ch] = std::round ((lowPass[ch] + n) * steps) / steps;
        }
    }

    for (int ch = 0; ch < 2; ++ch)
        *io[ch] = mixWet (*io[ch], held[ch], mix);
}

//==============================================================================
void TriodeDriveModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    envelopeCoeff = timeCoefficient (0.08, sampleRate);
    watch.invalidate();
    reset();
}

void TriodeDriveModule::reset() noexcept
{
    envelope[0] = envelope[1] = 0.0f;
    tone[0] = tone[1] = 0.0f;
}

void TriodeDriveModule::process (float& left, float& right, const float* knobs) noexcept
{
    if (nearSilent (left, right, envelope[0], envelope[1], 1.0e-6f))
    {
        reset();
        left = right = 0.0f;
        return;
    }

    const Knobs k (knobs);
    const float heat = k[1] / 10.0f;
    const float bias = (k[2] - 5.0f) * 0.12f;
    const float tau = k[3] / 10.0f;
    const float mix = clampf (k[4] / 10.0f, 0.0f, 1.0f);
    if (watch.changed (k))
    {
        toneCoeff = stepAt (clampf (3.14159f * (300.0f + 4500.0f * tau) / (float) referenceRate, 0.01f, 0.45f), sampleRate);
        // The power bends the knob so that low settings move gently: the range is 1 to 35, and the
        // middle gives about 12.2 rather than 18.
        drive = 1.0f + 34.0f * std::pow (k[0] / 10.0f, 1.6f);
        // The two offsets cancel the bias in the two stages below. With a tiny input the first
        // stage gives 0, and the second gives the curve at minus half the bias plus
        // halfBiasOffset, which is 0 again.
        biasOffset = rationalTanh (bias);
        halfBiasOffset = rationalTanh (0.5f * bias);
    }

    float* const io[2] { &left, &right };
    for (int ch = 0; ch < 2; ++ch)
    {
        const float x = *io[ch];
        float y = 0.0f;
        if (std::abs (x) >= 1.0e-9f)
        {
            envelope[ch] += (std::abs (x) - envelope[ch]) * envelopeCoeff;
            flushNonFinite (envelope[ch]);
            // The envelope divides the drive, so loud passages saturate less than their level
            // would suggest. At full heat an envelope of 1 cuts the drive to 1 / 2.5 of its value.
            const float v = x * drive / (envelope[ch] * heat * 1.5f + 1.0f) + bias;
            const float z = rationalTanh (v) - biasOffset;
            const float s = rationalTanh (1.6f * clampf (z, -1.8f, 1.8f) - 0.5f * bias) + halfBiasOffset;
            tone[ch] += (s - tone[ch]) * toneCoeff;
            flushNonFinite (tone[ch]);
            // The same knob raises the cutoff of the tone filter and fades from its output to the
            // unfiltered s, so at the top the filter is out of the signal.
            y = ((1.0f - tau) * tone[ch] + tau * s) * 0.85f;
        }
        *io[ch] = mixWet (x, y, mix);
    }
}

//==============================================================================
void FoldDistortionModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    watch.invalidate();
    reset();
}

void FoldDistortionModule::reset() noexcept
{
    held[0] = held[1] = 0.0f;
    holdCounter = 0;
}

void FoldDistortionModule::process (float& left, float& right, const float* knobs) noexcept
{
    const Knobs k (knobs);
    const float fold = 1.0f + 0.5f * k[0];
    const float drive = 1.0f + 1.1f * k[1];
    const float saturation = 1.0f + 0.4f * k[2];
    if ((watch.changes (k) & (1u << 3)) != 0)
    {
        // One knob sets both kinds of coarseness: 65536 steps and a hold of 1 at zero, 32 steps
        // and a hold of 16 samples at 44.1 kHz at full.
        steps = std::exp2 (16.0f - 1.1f * k[3]);
        holdLength = heldFrames (1 + (int) (1.5f * k[3]), sampleRate);
    }
    const float mix = clampf (k[4] / 10.0f, 0.0f, 1.0f);

    float* const io[2] { &left, &right };
    // The input is looked at just when a hold ends. Samples in between are not filtered or
    // averaged, so whatever they carry folds back as aliasing.
    if (++holdCounter >= holdLength)
    {
        holdCounter = 0;
        for (int ch = 0; ch < 2; ++ch)
        {
            // The sine turns back once its angle passes a quarter turn, so more drive adds folds
            // instead of flattening the peaks. The tanh then rounds what is left.
            const float folded = rationalTanh (std::sin (1.2f * *io[ch] * drive * fold) * saturation);
            held[ch] = std::round (steps * folded) / steps;
            flushNonFinite (held[ch]);
        }
    }

    for (int ch = 0; ch < 2; ++ch)
        *io[ch] = mixWet (*io[ch], held[ch], mix);
}

//==============================================================================
void TransientShaperModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    watch.invalidate();
    reset();
}

void TransientShaperModule::reset() noexcept
{
    fast[0] = fast[1] = 0.0f;
    slow[0] = slow[1] = 0.0f;
}

void TransientShaperModule::process (float& left, float& right, const float* knobs) noexcept
{
    const Knobs k (knobs);
    if (watch.changed (k))
    {
        // Speed runs from 0.5 to 2, so the fastest rise goes from 3.6 ms down to 0.9 ms and the
        // ratios between the four times stay the same.
        const double speed = 0.5 + 0.15 * k[2]; // every time constant is divided by it
        fastRise = timeCoefficient (0.0018 / speed, sampleRate);
        fastFall = timeCoefficient (0.015 / speed, sampleRate);
        slowRise = timeCoefficient (0.025 / speed, sampleRate);
        slowFall = timeCoefficient (0.12 / speed, sampleRate);
    }
    // Both amounts run from -1 to 1 with zero at the middle of the knob, where that factor of the
    // gain is exactly 1.
    const float attack = (k[0] / 10.0f - 0.5f) * 2.0f;
    const float sustain = (k[1] / 10.0f - 0.5f) * 2.0f;
    const float clip = k[3] / 10.0f;
    const float mix = clampf (k[4] / 10.0f, 0.0f, 1.0f);

    float* const io[2] { &left, &right };
    for (int ch = 0; ch < 2; ++ch)
    {
        const float x = *io[ch];
        const float a = std::abs (x);
        fast[ch] += (a - fast[ch]) * (a > fast[ch] ? fastRise : fastFall);
        slow[ch] += (a - slow[ch]) * (a > slow[ch] ? slowRise : slowFall);
        flushNonFinite (fast[ch]);
        flushNonFinite (slow[ch]);

        // At an onset the fast follower pulls ahead of the slow one, and that lead marks the
        // attack. While a sound decays the slow one is higher, and the term is zero.
        const float transient = fast[ch] > slow[ch] ? 2.8f * (fast[ch] - slow[ch]) : 0.0f;
        // The floors keep a cut from reaching zero or turning the signal over. With fast at 0.8
        // and slow at 0.3 the transient is 1.4: full attack gives a factor of 2.4, and full cut
        // gives -0.4, held at 0.05.
        const float gain = std::max (1.0f + 1.6f * slow[ch] * sustain, 0.05f)
                           * std::max (1.0f + transient * attack, 0.05f);
        float y = gain * x;
        if (clip > 0.05f)
            y = rationalTanh ((2.5f * clip + 1.0f) * y) / (0.5f * clip + 1.0f);
        *io[ch] = mixWet (x, y, mix);
    }
}

//==============================================================================
void AnalogWavefolderModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    dcPole = (float) poleAt (0.995, sampleRate);
    reset();
}

void AnalogWavefolderModule::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
        feedback[ch] = dcOutput[ch] = dcInput[ch] = 0.0f;
}

namespace
{
// Reflects into -1..1 (at most seven reflections), then clamps.
float reflectFold (float v) noexcept
{
    // Each turn takes 2 off the magnitude and can flip the sign: 3.5 goes to -1.5 and then to
    // -0.5. Seven turns bring anything up to 15 into range, and the clamp deals with the rest.
    for (int i = 0; i < 7 && std::abs (v) > 1.0f; ++i)
        v = v > 1.0f ? 2.0f - v : -2.0f - v;
    return clampf (v, -1.0f, 1.0f);
}
} // namespace

void AnalogWavefolderModule::process (float& left, float& right, const float* knobs) noexcept
{
    processFrames (&left, &right, 1, knobs);
}

void AnalogWavefolderModule::processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept
{
    const Knobs k (knobs);
    const float drive = 1.0f + 1.1f * k[0];
    const float foldAmount = 0.45f * k[1];
    const float offset = (k[2] / 10.0f - 0.5f) * 1.8f;
    const float feedbackAmount = 0.042f * k[3];
    const float mix = clampf (k[4] / 10.0f, 0.0f, 1.0f);
    // The fold amount is split into whole passes and a remainder: a knob value of 7 gives 3.15, so
    // three full folds and 15 percent of a fourth.
    const int wholeFolds = (int) foldAmount;
    const float partialFold = foldAmount - (float) wholeFolds;

    for (int i = 0; i < numFrames; ++i)
    {
        if (nearSilent (left[i], right[i], feedback[0], feedback[1], 1.0e-6f))
        {
            reset();
            left[i] = right[i] = 0.0f;
            continue;
        }

        float* const io[2] { left + i, right + i };
        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = *io[ch];
            // The feedback is the last frame's shaped output, taken before the DC blocker. It
            // enters ahead of the drive, so it is amplified and folded together with the input.
            float v = (feedbackAmount * feedback[ch] + x) * drive + offset;
            for (int f = 0; f < wholeFolds; ++f)
                v = reflectFold (1.35f * v);
            // Blending in the last fold lets the knob sweep smoothly: as the remainder nears 1 the
            // result nears one more whole fold, which is where the next setting carries on.
            if (partialFold > 0.001f)
                v = partialFold * reflectFold (1.35f * v) + (1.0f - partialFold) * v;

            float e = rationalTanh (0.85f * v);
            // Caught before e is stored, because it goes into both the feedback and the DC
            // blocker, and a NaN there would come back on every later frame.
            if (! std::isfinite (e))
                e = 0.0f;
            feedback[ch] = e;
            // DC blocker: the difference removes a constant level and the pole sets how slowly
            // that happens. An offset that holds e at a steady value adds nothing new after the
            // first frame, and y decays towards zero.
            const float y = e - dcInput[ch] + dcPole * dcOutput[ch];
            dcInput[ch] = e;
            dcOutput[ch] = y;
            *io[ch] = mixWet (x, y, mix);
        }
    }
}
