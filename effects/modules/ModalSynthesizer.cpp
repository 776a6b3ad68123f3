// The modal synthesizer: sixteen modes excited by strikes, blowing and noise
// drawn from its input, and a small reverb after them.
#include "effects/modules/Reverbs.h"

#include "dsp/synth/SynthVoiceLanes.h"
#include "effects/modules/GrainTools.h"
#include "effects/modules/ModalModes.h"
#include "effects/modules/ModuleLanes.h"

#include <algorithm>
#include <cmath>

using fxtools::clamp01;
using TyvFx::clampf;
using TyvFx::mixWet;
using TyvFx::pi;
using TyvFx::poleAt;
using TyvFx::referenceRate;
using TyvFx::stepAt;

namespace
{
// Partial ratios of the four geometries, blended between neighbouring rows.
constexpr float partialRows[4][16] = {
    { 1.0f, 2.0f, 3.008f, 4.018f, 5.035f, 6.06f, 7.095f, 8.14f, 9.198f, 10.27f, 11.355f, 12.455f, 13.57f, 14.702f, 15.85f, 17.016f },
    { 1.0f, 2.756f, 5.404f, 8.933f, 13.34f, 18.64f, 24.81f, 31.87f, 39.81f, 48.62f, 58.32f, 68.9f, 80.35f, 92.68f, 105.89f, 119.98f },
    { 1.0f, 2.0f, 2.98f, 4.12f, 5.38f, 6.74f, 8.21f, 9.77f, 11.43f, 13.18f, 15.02f, 16.96f, 18.99f, 21.11f, 23.32f, 25.62f },
    { 1.0f, 1.59f, 2.14f, 2.3f, 2.65f, 2.92f, 3.16f, 3.5f, 3.6f, 4.06f, 4.15f, 4.65f, 5.15f, 5.73f, 6.3f, 6.9f },
};

constexpr int reverbBase[4] = { 587, 853, 1181, 1523 };

} // namespace

void ModalSynthesizerModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    // Follower and smoothing steps, the radius cap and the noise are per
    // 44.1 kHz sample; these keep their times and levels at the module's rate.
    fastRise = stepAt (0.05, sampleRate);
    fastFall = stepAt (0.0015, sampleRate);
    slowRise = stepAt (0.008, sampleRate);
    slowFall = stepAt (0.0004, sampleRate);
    blowStep = stepAt (0.15, sampleRate);
    reverbDampingStep = stepAt (0.28, sampleRate);
    noiseScale = TyvFx::noiseScaleAt (sampleRate);
    watch.prepare (sampleRate);
    for (int i = 0; i < 4; ++i)
    {
        reverbLength[i] = (int) std::lround (reverbBase[i] * sampleRate / 44100.0);
        reverbLines[i].prepare (std::max (reverbLength[i] + 16, 64));
    }
    reset();
}

void ModalSynthesizerModule::reset() noexcept
{
    for (int i = 0; i < numModes; ++i)
        y1[i] = y2[i] = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        reverbLines[i].clear();
        reverbDamping[i] = 0.0f;
    }
    fastFollower = slowFollower = 0.0f;
    strikeCounter = 0;
    strikeLevel = 0.0f;
    blowPhase = blowState = 0.0f;
    random.state = seed;
    noiseFilter.reset();
    strikeFilter.reset();
    watch.restart();
}

void ModalSynthesizerModule::updateModes (const float* knobs, unsigned moved) noexcept
{
    constexpr unsigned pitchKnob = 1u << 0, exciteKnob = 1u << 1;

    if ((moved & pitchKnob) != 0)
        pitch = 45.0f * std::exp2 (0.46f * clampf (knobs[0], 0.0f, 10.0f));
    if ((moved & exciteKnob) != 0)
        strikeG = fxtools::svfGain (std::min (0.45 * sampleRate, std::max (20.0, 350.0 + 3500.0 * (double) clamp01 (knobs[1] / 10.0f))), sampleRate);
    if ((moved & pitchKnob) != 0)
        noiseG = fxtools::svfGain (std::min (0.45 * sampleRate, std::max (20.0, 1.5 * (double) pitch)), sampleRate);
    if ((moved & ~exciteKnob) == 0)
        return;

    const float geometry = clamp01 (knobs[2] / 10.0f);
    const float space = clamp01 (knobs[3] / 10.0f);
    const float x = 3.0f * geometry;
    const int row = std::min (2, std::max (0, (int) x));
    const float t = x - (float) row;
    const float q0 = 7.0f + 473.0f * space * space;
    const float spread = 0.045f + 0.09f * (1.0f - space);
    const double nyquistLimit = 0.46 * std::min (sampleRate, referenceRate);

    for (int i = 0; i < numModes; ++i)
    {
        const float ratio = partialRows[row][i] + t * (partialRows[row + 1][i] - partialRows[row][i]);
        const double f = std::min (nyquistLimit, std::max (20.0, (double) (ratio * pitch)));
        const float q = std::max (q0 / (1.0f + (float) i * spread), 2.0f);
        // The radius as at 44.1 kHz (capped there), then carried to this rate.
        const double radius44 = std::min (std::exp (-pi * f / ((double) q * referenceRate)), 0.9994);
        const double radius = poleAt (radius44, sampleRate);
        const double cosine = std::cos (2.0 * pi * f / sampleRate);
        feedback1[i] = (float) (2.0 * radius * cosine);
        feedback2[i] = (float) (radius * radius);
        drive[i] = (float) fxtools::resonatorInputScale ((1.0 / (1.0 + 0.32 * i)) * (1.0 - radius44) * 1.35, radius44, radius,
                                                std::cos (2.0 * pi * f / referenceRate), cosine);
    }
}

void ModalSynthesizerModule::process (float& l, float& r, const float* knobs) noexcept
{
    processFrames (&l, &r, 1, knobs);
}

void ModalSynthesizerModule::processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept
{
    const float w = clamp01 (knobs[4] / 10.0f);
    if (w < 0.0005f)
        return;
    // The watch counts its pace in frames; once it has looked at the knobs
    // and found them where they were, they stay there for the rest of the
    // run. Until then, a frame where it takes them ends the frames before.
    const float u = clamp01 (knobs[1] / 10.0f), space = clamp01 (knobs[3] / 10.0f);
    int from = 0;
    for (int i = 0; i < numFrames; ++i)
    {
        const bool looks = watch.wait == 0;
        if (const unsigned moved = watch.changes (knobs, TyvFx::KnobWatch::allKnobs & ~(1u << 4)))
        {
            render (l + from, r + from, i - from, u, space, w);
            updateModes (knobs, moved);
            from = i;
        }
        else if (looks)
        {
            break;
        }
    }
    render (l + from, r + from, numFrames - from, u, space, w);
}

void ModalSynthesizerModule::render (float* l, float* r, int numFrames, float u, float space, float w) noexcept
{
    for (int from = 0; from < numFrames; from += piece)
        renderPiece (l + from, r + from, std::min (piece, numFrames - from), u, space, w);
}

void ModalSynthesizerModule::renderPiece (float* l, float* r, int numFrames, float u, float space, float w) noexcept
{
    float modeDrive[piece], sumL[piece], sumR[piece], reverbL[piece], reverbR[piece];
    excite (l, r, numFrames, u, modeDrive);
    ringModes (modeDrive, numFrames, sumL, sumR);
    if (space > 0.04f)
    {
        reverb (sumL, sumR, numFrames, space, reverbL, reverbR);
    }
    else
    {
        std::fill (reverbL, reverbL + numFrames, 0.0f);
        std::fill (reverbR, reverbR + numFrames, 0.0f);
    }

    // soft (o): o / (1 + |o| / 4), stepping to 1.8 beyond 2.5; four frames at a time.
    using namespace lanes;
    const F4 spaceShare = splat (0.75f * space), modeShare = splat (0.7f), quarter = splat (0.25f), one = splat (1.0f);
    const F4 knee = splat (2.5f), top = splat (1.8f), wet = splat (w), dry = splat (1.0f - w);
    const auto soft = [&] (F4 o) {
        const F4 curve = o / (one + quarter * abs (o));
        return select (o > knee, top, select (o < neg (knee), neg (top), curve));
    };
    const int whole = numFrames & ~3;
    for (int i = 0; i < whole; i += 4)
    {
        store (soft (spaceShare * load (reverbL + i) + modeShare * load (sumL + i)) * wet + load (l + i) * dry, l + i);
        store (soft (spaceShare * load (reverbR + i) + modeShare * load (sumR + i)) * wet + load (r + i) * dry, r + i);
    }
    for (int i = whole; i < numFrames; ++i)
    {
        float outL[4], outR[4];
        store (soft (spaceShare * splat (reverbL[i]) + modeShare * splat (sumL[i])), outL);
        store (soft (spaceShare * splat (reverbR[i]) + modeShare * splat (sumR[i])), outR);
        l[i] = mixWet (l[i], outL[0], w);
        r[i] = mixWet (r[i], outR[0], w);
    }
}

void ModalSynthesizerModule::excite (const float* l, const float* r, int numFrames, float u, float* modeDrive) noexcept
{
    // The exciter's library functions stay as they are: the modes ring for
    // long and carry a unit in the last place of their drive a long way.
    // They are called in a loop of their own, with the exciter's running
    // state kept out of their way in locals.
    float mono[piece];
    float fast = fastFollower, slow = slowFollower;
    const float dry = 1.0f - 0.35f * u;
    const auto follow = [&] (int i) {
        const float m = 0.5f * (l[i] + r[i]);
        const float level = std::abs (m);
        fast += (level > fast ? fastRise : fastFall) * (level - fast);
        slow += (level > slow ? slowRise : slowFall) * (level - slow);
        mono[i] = m;
        return level;
    };
    if (! (u > 0.005f))
    {
        for (int i = 0; i < numFrames; ++i)
        {
            follow (i);
            modeDrive[i] = dry * mono[i] + 1.4f * 0.0f;
        }
        fastFollower = fast;
        slowFollower = slow;
        return;
    }

    // The frames' own values, in order: followers, strike counter, blow
    // phase and both noise draws.
    const float phaseStep = pitch / (float) sampleRate;
    const int strikeFrames = (int) (0.015 * sampleRate);
    float fastAt[piece], blowIn[piece], noise[piece], strikeAngle[piece], strikeHeight[piece];
    bool struck[piece];
    int counter = strikeCounter;
    float height = strikeLevel, phase = blowPhase;
    uint32_t state = random.state;
    const auto nextNoise = [&state, this] {
        state = 1664525u * state + 1013904223u;
        // Noise in 0 .. 2 around 1; only its spread follows the rate.
        return 1.0f + noiseScale * ((float) (state >> 16) / 32768.0f - 1.0f);
    };
    const float strikeSamples = 0.015f * (float) sampleRate;
    bool striking = false;
    for (int i = 0; i < numFrames; ++i)
    {
        const float level = follow (i);
        fastAt[i] = fast;
        // Strike: a half-sine pulse on every sharp rise of the input level.
        if (level - slow > 0.035f && counter <= 0)
        {
            counter = strikeFrames;
            height = clampf (3.5f * (level - slow), 0.15f, 1.2f);
        }
        struck[i] = counter > 0;
        if (struck[i])
        {
            strikeAngle[i] = (1.0f - (float) counter / strikeSamples) * (float) pi;
            strikeHeight[i] = height;
            striking = true;
            --counter;
        }
        // Blow: a noisy, input-bent sawtooth through a soft bump.
        phase += phaseStep;
        if (phase >= 1.0f)
            phase -= 1.0f;
        const float z1 = nextNoise();
        blowIn[i] = (0.08f * z1 + 2.0f * phase - 1.0f - 0.5f * mono[i]) * (1.5f * fast + 0.8f);
        noise[i] = nextNoise();
    }
    fastFollower = fast;
    slowFollower = slow;
    strikeCounter = counter;
    strikeLevel = height;
    blowPhase = phase;
    random.state = state;

    float shaped[piece], fastPower[piece], pulse[piece];
    for (int i = 0; i < numFrames; ++i)
    {
        const float q = blowIn[i];
        shaped[i] = std::exp (-1.8f * q * q) * q / (std::abs (q) + 0.18f);
        fastPower[i] = std::pow (fastAt[i], 0.85f);
    }
    for (int i = 0; i < numFrames && striking; ++i)
        if (struck[i])
            pulse[i] = strikeHeight[i] * std::sin (strikeAngle[i]);

    const auto strikeCoefficients = fxtools::TrapezoidalSvf::coefficients (strikeG, 1.4144272f);
    const auto noiseCoefficients = fxtools::TrapezoidalSvf::coefficients (noiseG, 0.2857143f);
    float blow = blowState;
    for (int i = 0; i < numFrames; ++i)
    {
        float strike = 0.0f;
        if (struck[i])
            strike = strikeFilter.process (pulse[i], strikeCoefficients).low;
        blow += blowStep * (shaped[i] - blow);
        const float b = noiseFilter.process (noise[i], noiseCoefficients).band;
        const float excitation = u * (0.45f * fastPower[i] * (b - 0.25f * b * b * b) + 0.75f * fastAt[i] * blow + 0.85f * strike);
        modeDrive[i] = dry * mono[i] + 1.4f * excitation;
    }
    blowState = blow;
}

void ModalSynthesizerModule::ringModes (const float* modeDrive, int numFrames, float* sumL, float* sumR) noexcept
{
    static_assert (numModes == modalmodes::numModes);
    const modalmodes::Bank bank { y1, y2, feedback1, feedback2, drive };
    if (lanes::wideKernelsInUse())
        modalmodes::ringWithAvx2 (bank, modeDrive, numFrames, sumL, sumR);
    else
        modalmodes::ring (bank, modeDrive, numFrames, sumL, sumR);
}

void ModalSynthesizerModule::reverb (const float* sumL, const float* sumR, int numFrames, float space, float* outL,
                                     float* outR) noexcept
{
    // The four lines side by side.
    using namespace lanes;
    const F4 gain = splat (0.4f + 0.48f * space), step = splat (reverbDampingStep);
    const F4 lowest = splat (-3.0f), highest = splat (3.0f);
    F4 damping = load (reverbDamping);
    // One frame on the lines' reads: their writes and the outputs.
    const auto frame = [&] (const float (&reads)[4], float (&writes)[4], int t) {
        const float half = 0.5f * (reads[0] + reads[1] + reads[2] + reads[3]);
        const float input = 0.175f * (sumL[t] + sumR[t]);
        damping = damping + step * ((load (reads) - splat (half)) - damping);
        store (minOf (maxOf (damping * gain + splat (input), lowest), highest), writes);
        outL[t] = reads[0] + reads[2] - 0.6f * (reads[1] + reads[3]);
        outR[t] = reads[1] + reads[3] - 0.6f * (reads[0] + reads[2]);
    };

    // Every line reads its oldest sample, one line length back. While the
    // piece is no longer than the shortest line, its reads are all written
    // before the piece starts: they are taken first and the writes pushed
    // after.
    const int shortest = std::min (std::min (reverbLength[0], reverbLength[1]), std::min (reverbLength[2], reverbLength[3]));
    if (shortest >= numFrames)
    {
        float reads[4][piece], writes[4][piece];
        for (int i = 0; i < 4; ++i)
            reverbLines[i].tapAhead (reverbLength[i] - 1, reads[i], numFrames);
        for (int t = 0; t < numFrames; ++t)
        {
            const float in[4] { reads[0][t], reads[1][t], reads[2][t], reads[3][t] };
            float out[4];
            frame (in, out, t);
            for (int i = 0; i < 4; ++i)
                writes[i][t] = out[i];
        }
        for (int i = 0; i < 4; ++i)
            reverbLines[i].pushRun (writes[i], numFrames);
    }
    else
    {
        for (int t = 0; t < numFrames; ++t)
        {
            float in[4], out[4];
            for (int i = 0; i < 4; ++i)
                in[i] = reverbLength[i] > 0 ? reverbLines[i].tap (reverbLength[i] - 1) : 0.0f;
            frame (in, out, t);
            for (int i = 0; i < 4; ++i)
                reverbLines[i].push (out[i]);
        }
    }
    store (damping, reverbDamping);
}
