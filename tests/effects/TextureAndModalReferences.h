/*
 * Computes a granular texture and a bank of tuned resonators in plain scalar steps, as a yardstick
 * for faster versions. Both are used alike: prepare() sets the rate and sizes the delay lines,
 * then process() takes one stereo frame in place together with the raw knob values, the fifth of
 * which is the mix. The texture writes its input to two lines and reads it back through up to
 * eight windowed grains. The modal part drives sixteen resonators from the input and a synthesized
 * excitation, then adds a small four-line reverb.
 */
#pragma once

#include "dsp/core/FastMath.h"
#include "effects/FxDelayBuffer.h"
#include "effects/FxModule.h"
#include "effects/modules/GrainTools.h"
#include "effects/modules/ModuleDsp.h"
#include "effects/modules/ModuleFilters.h"

#include <algorithm>
#include <cmath>

// Two modules frame by frame, as they played before they took runs of
// frames at once: the granular texture with a sine per grain and frame for
// its window, the modal synthesizer with every stage once per frame.
namespace slowrefs
{
using fxtools::clamp01;
using TyvFx::clampf;
using TyvFx::mixWet;

struct TextureReference
{
    double sampleRate = 44100.0;
    FxDelayBuffer left, right;
    int triggerCounter = 0;
    FxRandom random { 123456789u };
    fxtools::Grain grains[8];

    // triggerCounter and the random generator are left as they stand, so a comparison has to start
    // from objects with the same history.
    void prepare (double rate)
    {
        sampleRate = fxRateAbove1000OrDefault (rate);
        fxtools::prepareGrainBuffers (left, right, 2.2, sampleRate);
        fxtools::resetGrains (grains, 2000.0);
    }

    void process (float& l, float& r, const float* knobs)
    {
        // Before prepare() the frame passes through untouched.
        if (left.empty() || right.empty())
            return;
        left.push (l);
        right.push (r);

        const float k1 = knobs[0] / 10.0f, k2 = knobs[1] / 10.0f, p3 = knobs[2], p4 = knobs[3];
        const float w = clamp01 (knobs[4] / 10.0f);
        const int shortest = (int) TyvFx::samplesAt (64.0, sampleRate);
        // The knob spans 0.02 to 0.40 s; at its middle this is 0.21 s, about 9261 samples at 44.1
        // kHz.
        const int grainLength = std::max ((int) ((0.02 + 0.38 * (double) k2) * sampleRate), shortest);
        // From 3528 samples at 44.1 kHz with the knob at 0 down to 176 at 10. The lower limit
        // keeps the interval positive even for a knob value beyond the range.
        const int interval = std::max ((int) ((1.0 - 0.095 * (double) p3) * 0.08 * sampleRate), shortest);
        const double lookBack = (0.05 + 1.15 * (double) k1) * sampleRate;
        // Knob value 5 gives the original speed; 0 and 10 lie one octave below and above, at 0.5
        // and 2.
        const double speed = std::exp2 (2.4 * ((double) p4 - 5.0) / 12.0);

        // The counter restarts even when no grain is free, so a missed start is dropped and the
        // next try comes a full interval later.
        if (++triggerCounter >= interval)
        {
            triggerCounter = 0;
            const int index = fxtools::firstFreeGrain (grains);
            if (index >= 0)
            {
                auto& g = grains[index];
                // Drawn only when a grain really starts. A version that also draws for dropped
                // starts would pan the later grains differently.
                const float rnd = fxtools::draw (random);
                g.age = 0.0;
                g.length = (double) grainLength;
                g.speed = speed;
                g.startDelay = fxtools::startDelayBehindHead (lookBack - 1.0, g.length, speed);
                g.setPan ((double) rnd * 1.57079);
                g.active = true;
            }
        }

        // Just under 1, because 6.28318 is a shortened two pi. Replacing it by 1 would change the
        // window's last bits.
        constexpr double windowTurns = 6.28318 / TyvFx::twoPi;
        float sumL = 0.0f, sumR = 0.0f;
        for (auto& g : grains)
        {
            if (! g.active)
                continue;
            const double delay = g.delayNow();
            // The quarter turn makes the sine a cosine, so the window is 0 at age 0 and rises to 1
            // halfway through the grain.
            const float win = 0.5f - 0.5f * (float) fastmath::sinTwoPi (g.age / g.length * windowTurns + 0.25);
            sumL += g.gainLeft * win * fxtools::readLinear (left, delay);
            sumR += g.gainRight * win * fxtools::readLinear (right, delay);
            // Advanced after both sides are read, so left and right use the same delay and window.
            g.advance();
        }
        l = 0.75f * w * sumL + (1.0f - w) * l;
        r = 0.75f * w * sumR + (1.0f - w) * r;
    }
};

struct ModalReference
{
    static constexpr int numModes = 16;

    double sampleRate = 44100.0;
    // The last two outputs of each resonator, which its recursion feeds back.
    float y1[numModes] {}, y2[numModes] {};
    FxDelayBuffer reverbLines[4];
    int reverbLength[4] {};
    float reverbDamping[4] {};
    float fastFollower = 0.0f, slowFollower = 0.0f;
    int strikeCounter = 0;
    float strikeLevel = 0.0f;
    float blowPhase = 0.0f, blowState = 0.0f;
    FxRandom random { 1592595255u };
    fxtools::TrapezoidalSvf noiseFilter, strikeFilter;
    TyvFx::PacedKnobWatch watch;
    float pitch = 45.0f;
    float feedback1[numModes] {}, feedback2[numModes] {}, drive[numModes] {};
    float strikeG = 0.0f, noiseG = 0.0f;
    float fastRise = 0.05f, fastFall = 0.0015f, slowRise = 0.008f, slowFall = 0.0004f;
    float blowStep = 0.15f, reverbDampingStep = 0.28f, noiseScale = 1.0f;

    // Sizes and rates are set, but the resonators, followers, counters and phase keep their
    // values.
    void prepare (double rate)
    {
        using TyvFx::stepAt;
        sampleRate = fxRateAbove1000OrDefault (rate);
        fastRise = stepAt (0.05, sampleRate);
        fastFall = stepAt (0.0015, sampleRate);
        slowRise = stepAt (0.008, sampleRate);
        slowFall = stepAt (0.0004, sampleRate);
        blowStep = stepAt (0.15, sampleRate);
        reverbDampingStep = stepAt (0.28, sampleRate);
        noiseScale = TyvFx::noiseScaleAt (sampleRate);
        watch.prepare (sampleRate);
        constexpr int reverbBase[4] = { 587, 853, 1181, 1523 };
        for (int i = 0; i < 4; ++i)
        {
            // Lengths are given for 44.1 kHz and keep their time at other rates: 587 becomes 639
            // at 48 kHz.
            reverbLength[i] = (int) std::lround (reverbBase[i] * sampleRate / 44100.0);
            reverbLines[i].prepare (std::max (reverbLength[i] + 16, 64));
        }
    }

    // Rescales a mode's drive so that its resonant peak stays as high as at the reference rate.
    // The peak of a two-pole resonator goes with one over the denominator computed here, so the
    // ratio of the two denominators corrects the gain.
    static double inputScale (double gain44, double radius44, double radius, double cosine44, double cosine)
    {
        const auto peakDenominator = [] (double r, double c) {
            const double cos2w = 2.0 * c * c - 1.0;
            // For r = 0.9 and c = 0, cos2w is -1 and the result is 0.1 * 1.9 = 0.19. The max keeps
            // rounding from putting a negative number under the root.
            return (1.0 - r) * std::sqrt (std::max (0.0, 1.0 - 2.0 * r * cos2w + r * r));
        };
        const double reference = peakDenominator (radius44, cosine44);
        return reference > 0.0 ? gain44 * peakDenominator (radius, cosine) / reference : gain44;
    }

    // Bit k of `moved` stands for knob k, and only what depends on a moved knob is computed again.
    void updateModes (const float* knobs, unsigned moved)
    {
        using TyvFx::pi;
        using TyvFx::referenceRate;
        static constexpr float partialRows[4][16] = {
            { 1.0f, 2.0f, 3.008f, 4.018f, 5.035f, 6.06f, 7.095f, 8.14f, 9.198f, 10.27f, 11.355f, 12.455f, 13.57f, 14.702f, 15.85f, 17.016f },
            { 1.0f, 2.756f, 5.404f, 8.933f, 13.34f, 18.64f, 24.81f, 31.87f, 39.81f, 48.62f, 58.32f, 68.9f, 80.35f, 92.68f, 105.89f, 119.98f },
            { 1.0f, 2.0f, 2.98f, 4.12f, 5.38f, 6.74f, 8.21f, 9.77f, 11.43f, 13.18f, 15.02f, 16.96f, 18.99f, 21.11f, 23.32f, 25.62f },
            { 1.0f, 1.59f, 2.14f, 2.3f, 2.65f, 2.92f, 3.16f, 3.5f, 3.6f, 4.06f, 4.15f, 4.65f, 5.15f, 5.73f, 6.3f, 6.9f },
        };
        if ((moved & 1u) != 0)
            pitch = 45.0f * std::exp2 (0.46f * clampf (knobs[0], 0.0f, 10.0f));
        if ((moved & 2u) != 0)
            strikeG = fxtools::svfGain (std::min (0.45 * sampleRate, std::max (20.0, 350.0 + 3500.0 * (double) clamp01 (knobs[1] / 10.0f))), sampleRate);
        // Uses the pitch just set above, so it has to come after it.
        if ((moved & 1u) != 0)
            noiseG = fxtools::svfGain (std::min (0.45 * sampleRate, std::max (20.0, 1.5 * (double) pitch)), sampleRate);
        // Knob 1 alone shapes only the strike filter, so the modes can stay as they are.
        if ((moved & ~2u) == 0)
            return;

        const float geometry = clamp01 (knobs[2] / 10.0f);
        const float space = clamp01 (knobs[3] / 10.0f);
        const float x = 3.0f * geometry;
        // Held to 2 so that row + 1 stays inside the table. At full geometry x is 3, which gives
        // row 2 with t = 1, the last row exactly. At half, row 1 and t = 0.5 put the second
        // partial at 2.378.
        const int row = std::min (2, std::max (0, (int) x));
        const float t = x - (float) row;
        const float q0 = 7.0f + 473.0f * space * space;
        const float spread = 0.045f + 0.09f * (1.0f - space);
        // The frequency is used below at both rates, so it has to stay under half of the lower
        // one.
        const double nyquistLimit = 0.46 * std::min (sampleRate, referenceRate);
        for (int i = 0; i < numModes; ++i)
        {
            const float ratio = partialRows[row][i] + t * (partialRows[row + 1][i] - partialRows[row][i]);
            const double f = std::min (nyquistLimit, std::max (20.0, (double) (ratio * pitch)));
            const float q = std::max (q0 / (1.0f + (float) i * spread), 2.0f);
            // The cap keeps the pole inside the unit circle, so even the longest ring dies away.
            const double radius44 = std::min (std::exp (-pi * f / ((double) q * referenceRate)), 0.9994);
            const double radius = TyvFx::poleAt (radius44, sampleRate);
            const double cosine = std::cos (2.0 * pi * f / sampleRate);
            feedback1[i] = (float) (2.0 * radius * cosine);
            feedback2[i] = (float) (radius * radius);
            drive[i] = (float) inputScale ((1.0 / (1.0 + 0.32 * i)) * (1.0 - radius44) * 1.35, radius44, radius,
                                           std::cos (2.0 * pi * f / referenceRate), cosine);
        }
    }

    void process (float& l, float& r, const float* knobs)
    {
        const float w = clamp01 (knobs[4] / 10.0f);
        // Returns before the state is touched: resonators and reverb stand still at zero mix and
        // go on from there later.
        if (w < 0.0005f)
            return;
        // The mix knob is masked out, because no coefficient depends on it.
        if (const unsigned moved = watch.changes (knobs, TyvFx::KnobWatch::allKnobs & ~(1u << 4)))
            updateModes (knobs, moved);
        const float u = clamp01 (knobs[1] / 10.0f), space = clamp01 (knobs[3] / 10.0f);

        const float m = 0.5f * (l + r);
        const float level = std::abs (m);
        // Both followers rise faster than they fall. The slow one lags behind an onset, and that
        // gap is what triggers a strike below.
        fastFollower += (level > fastFollower ? fastRise : fastFall) * (level - fastFollower);
        slowFollower += (level > slowFollower ? slowRise : slowFall) * (level - slowFollower);

        float excitation = 0.0f;
        if (u > 0.005f)
        {
            const float strikeSamples = 0.015f * (float) sampleRate;
            // A new strike waits until the last one has run out, 661 frames at 44.1 kHz. A gap of
            // 0.4 would give a level of 1.4, which is held to 1.2.
            if (level - slowFollower > 0.035f && strikeCounter <= 0)
            {
                strikeCounter = (int) (0.015 * sampleRate);
                strikeLevel = clampf (3.5f * (level - slowFollower), 0.15f, 1.2f);
            }
            float strike = 0.0f;
            if (strikeCounter > 0)
            {
                // Half a sine over the strike, close to zero at its first and last frame so that
                // it does not click.
                const float pulse = strikeLevel * std::sin ((1.0f - (float) strikeCounter / strikeSamples) * (float) TyvFx::pi);
                strike = strikeFilter.process (pulse, strikeG, 1.4144272f).low;
                --strikeCounter;
            }
            blowPhase += pitch / (float) sampleRate;
            if (blowPhase >= 1.0f)
                blowPhase -= 1.0f;
            // The noise lies around 1, and noiseScale widens only its distance from 1. Two draws
            // are made per frame, this one before z2; swapping them would change the sound.
            const float z1 = 1.0f + noiseScale * ((float) (random.next() >> 16) / 32768.0f - 1.0f);
            const float q = (0.08f * z1 + 2.0f * blowPhase - 1.0f - 0.5f * m) * (1.5f * fastFollower + 0.8f);
            // The curve is 0 at q = 0, about 0.47 at q = 0.5, and falls back towards 0 for large
            // q. The 0.18 also keeps the division from becoming 0 / 0.
            const float shaped = std::exp (-1.8f * q * q) * q / (std::abs (q) + 0.18f);
            blowState += blowStep * (shaped - blowState);
            const float z2 = 1.0f + noiseScale * ((float) (random.next() >> 16) / 32768.0f - 1.0f);
            const float b = noiseFilter.process (z2, noiseG, 0.2857143f).band;
            excitation = u * (0.45f * std::pow (fastFollower, 0.85f) * (b - 0.25f * b * b * b)
                              + 0.75f * fastFollower * blowState + 0.85f * strike);
        }
        const float modeDrive = (1.0f - 0.35f * u) * m + 1.4f * excitation;

        // Modes i, i + 4, i + 8 and i + 12 add up in the i-th of four sums.
        float partsL[4] {}, partsR[4] {};
        for (int i = 0; i < numModes; ++i)
        {
            float y = feedback1[i] * y1[i] + drive[i] * modeDrive - feedback2[i] * y2[i];
            // Two successive outputs must be tiny, so a wave just crossing zero is not cut off.
            // Setting both to zero keeps a dying mode from lingering in denormals.
            const bool dies = std::abs (y) <= 1.0e-15f && std::abs (y1[i]) <= 1.0e-15f;
            // Has to take the old y1 before the next lines overwrite it.
            y2[i] = dies ? 0.0f : y1[i];
            y = std::min (3.5f, std::max (-3.5f, dies ? 0.0f : y));
            y1[i] = y;
            // Higher columns are spread wider: for i % 4 = 0 the weights are 0.65 and 0.35, for 3
            // they are 1.31 and 0.02. Odd modes have the larger share on the right.
            const float h = 0.22f * (float) (i % 4);
            const float a = (0.65f + h) * y, b = (0.35f - 0.5f * h) * y;
            partsL[i % 4] += (i % 2 == 0) ? a : b;
            partsR[i % 4] += (i % 2 == 0) ? b : a;
        }
        // Float addition depends on its order, so this pairing must be kept for a bit-exact
        // comparison.
        const float sumL = (partsL[0] + partsL[1]) + (partsL[2] + partsL[3]);
        const float sumR = (partsR[0] + partsR[1]) + (partsR[2] + partsR[3]);

        float reverbL = 0.0f, reverbR = 0.0f;
        if (space > 0.04f)
        {
            // All four lines are read before one is written, since the feedback of each needs the
            // sum of all.
            float reads[4];
            for (int i = 0; i < 4; ++i)
                reads[i] = reverbLength[i] > 0 ? reverbLines[i].tap (reverbLength[i] - 1) : 0.0f;
            // Taking half the sum from each read mixes the lines without changing their energy: 1,
            // 0, 0, 0 becomes 0.5, -0.5, -0.5, -0.5. The gain of at most 0.88 then makes the
            // reverb decay.
            const float half = 0.5f * (reads[0] + reads[1] + reads[2] + reads[3]);
            const float input = 0.175f * (sumL + sumR);
            const float gain = 0.4f + 0.48f * space;
            for (int i = 0; i < 4; ++i)
            {
                reverbDamping[i] += reverbDampingStep * ((reads[i] - half) - reverbDamping[i]);
                reverbLines[i].push (clampf (reverbDamping[i] * gain + input, -3.0f, 3.0f));
            }
            reverbL = reads[0] + reads[2] - 0.6f * (reads[1] + reads[3]);
            reverbR = reads[1] + reads[3] - 0.6f * (reads[0] + reads[2]);
        }

        const auto soft = [] (float o) {
            if (o > 2.5f)
                return 1.8f;
            if (o < -2.5f)
                return -1.8f;
            return o / (1.0f + 0.25f * std::abs (o));
        };
        l = mixWet (l, soft (0.75f * space * reverbL + 0.7f * sumL), w);
        r = mixWet (r, soft (0.75f * space * reverbR + 0.7f * sumR), w);
    }
};
} // namespace slowrefs
