/*
 * Plays four grain effects one frame at a time, giving plain results to compare other renderings
 * with. Each struct keeps its own buffers, grains, counters and fixed random seed; prepare must
 * run first, as process returns at once on empty buffers. A frame then records its input, may
 * start one grain in a free place, sums the active grains and mixes the limited sum with the dry
 * signal. Results depend on the order of random draws, on the order of float additions and on the
 * state left by the previous frame, so reordering steps changes the output.
 */
#pragma once

#include "dsp/core/RationalTanh.h"
#include "effects/FxDelayBuffer.h"
#include "effects/FxModule.h"
#include "effects/modules/GrainTools.h"
#include "effects/modules/ModuleDsp.h"

#include <algorithm>
#include <cmath>

// The grain clouds frame by frame, as they played before they took stretches
// of frames at once: every frame records, starts a grain when due, and adds
// each active grain's windowed read into the sums, grain after grain.
namespace grainrefs
{
using fxtools::draw;
using TyvFx::mixWet;

// CLOUDS GRAIN.
struct CloudReference
{
    double sampleRate = 44100.0;
    FxDelayBuffer buffer;
    float grainClock = 0.0f;
    FxRandom random { 123456789u };
    fxtools::Grain grains[16];

    void prepare (double rate)
    {
        sampleRate = fxRateOrDefault (rate);
        buffer.prepare ((int) (2.0 * sampleRate));
        fxtools::resetGrains (grains, 2000.0);
    }

    // Below the mix threshold the frame returns before recording, so the buffer, clock and grains
    // all stand still and resume where they stopped.
    void process (float& l, float& r, const float* knobs)
    {
        const float k1 = knobs[0] / 10.0f, k2 = knobs[1] / 10.0f, k3 = knobs[2] / 10.0f;
        const float k4 = knobs[3] / 10.0f, k5 = knobs[4] / 10.0f;
        if (k5 < 0.001f || buffer.empty())
            return;

        buffer.push (0.5f * (l + r));
        // Knob 3 sets the speed in octaves: 0 gives 0.5, the middle gives 1 and 10 gives 2.
        const double speed = std::exp2 (2.0f * k3 - 1.0f);
        // The clock gains the fraction of a grain due per frame. With knob 2 in the middle that is
        // 210 / 44100, or 210 grains a second.
        grainClock += (0.1f + 4.0f * k2) * 100.0f / (float) sampleRate;
        if (grainClock >= 1.0f)
        {
            // Subtracting 1 instead of clearing keeps the remainder, so the average grain rate
            // stays right when the interval is not a whole number of frames.
            grainClock -= 1.0f;
            const int index = fxtools::firstFreeGrain (grains);
            // With no grain free the start is dropped and no random number is drawn. Drawing
            // anyway would shift every later grain.
            if (index >= 0)
            {
                auto& g = grains[index];
                // The declarators are evaluated from left to right, which fixes which draw sets
                // the length, the start and the pan.
                const float r1 = draw (random), r2 = draw (random), r3 = draw (random);
                const double n = (double) buffer.size();
                // With knob 1 in the middle and a draw of 0.5 the length is 160 ms times 1.0, or
                // 7056 frames at 44100.
                g.length = (20.0 + 280.0 * (double) k1) * sampleRate / 1000.0 * (0.8 + 0.4 * (double) r1);
                g.age = 0.0;
                g.speed = speed;
                g.startDelay = fxtools::startDelayBehindHead (g.length + (double) r2 * k4 * n * 0.5 - 1.0, g.length, speed);
                g.setPan ((double) r3 * fxtools::halfPi);
                g.active = true;
            }
        }

        float sumL = 0.0f, sumR = 0.0f;
        for (auto& g : grains)
        {
            if (! g.active)
                continue;
            // Read before advancing, so a grain started in this frame already sounds at age 0. The
            // sums build up in array order, which settles how the floats round.
            const float value = fxtools::readLinear (buffer, g.delayNow()) * g.window();
            sumL += value * g.gainLeft;
            sumR += value * g.gainRight;
            g.advance();
        }
        l = mixWet (l, rationalTanh (0.38f * sumL), k5);
        r = mixWet (r, rationalTanh (0.38f * sumR), k5);
    }
};

// CRYSTAL GRAINS: the feedback path records what the cloud played a frame before.
struct ShimmerReference
{
    double sampleRate = 44100.0;
    FxDelayBuffer left, right;
    int triggerCounter = 0;
    float lastLeft = 0.0f, lastRight = 0.0f;
    float bandHighLeft = 0.0f, bandLowLeft = 0.0f, bandHighRight = 0.0f, bandLowRight = 0.0f;
    FxRandom random { 19840916u };
    fxtools::Grain grains[8];
    float bandHighStep = 0.0f, bandLowStep = 0.0f;

    void prepare (double rate)
    {
        sampleRate = fxRateAbove1000OrDefault (rate);
        // The clamp limits the filter step at the reference rate; stepAt converts it to the
        // running rate afterwards. Swapping the two would make the limit depend on the rate.
        bandHighStep = TyvFx::stepAt (TyvFx::clampd (50265.484 / TyvFx::referenceRate, 0.05, 0.95), sampleRate);
        bandLowStep = TyvFx::stepAt (TyvFx::clampd (879.646 / TyvFx::referenceRate, 0.001, 0.1), sampleRate);
        fxtools::prepareGrainBuffers (left, right, 2.5, sampleRate);
        fxtools::resetGrains (grains, 2000.0);
    }

    void process (float& l, float& r, const float* knobs)
    {
        if (left.empty() || right.empty())
            return;
        const float w = fxtools::clamp01 (knobs[4] / 10.0f);
        if (w < 0.0005f)
            return;
        const float k1 = knobs[0] / 10.0f, k2 = knobs[1] / 10.0f, p3 = knobs[2], k4 = knobs[3] / 10.0f;

        // Knob 3 in the middle gives 0.44, and the cap of 0.88 is reached at 10, keeping the loop
        // gain below 1.
        const float feedback = std::min (0.88f, std::max (0.0f, 0.088f * p3));
        // Two one-pole low-passes in a row follow the last wet output, and their difference is the
        // band that is fed back. That takes very low and very high content out of the loop on each
        // pass.
        bandHighLeft += bandHighStep * (lastLeft - bandHighLeft);
        bandLowLeft += bandLowStep * (bandHighLeft - bandLowLeft);
        bandHighRight += bandHighStep * (lastRight - bandHighRight);
        bandLowRight += bandLowStep * (bandHighRight - bandLowRight);
        // The feedback is limited before the input is added, so the loop's share stays bounded
        // while the dry input is recorded unaltered.
        left.push (rationalTanh (feedback * (bandHighLeft - bandLowLeft)) + l);
        right.push (rationalTanh (feedback * (bandHighRight - bandLowRight)) + r);

        static constexpr float steps[7] = { -12.0f, -7.0f, 0.0f, 7.0f, 12.0f, 19.0f, 24.0f };
        const float x = 6.0f * fxtools::clamp01 (k1);
        // Capping the index at 5 keeps steps[i + 1] inside the table when the knob is at 10: x = 6
        // then reads steps[5] plus the whole way to steps[6], 24 semitones. At 2.5, x is 1.5 and
        // gives -7 + 0.5 * 7 = -3.5.
        const int i = std::min ((int) x, 5);
        const float semitones = steps[i] + (x - (float) i) * (steps[i + 1] - steps[i]);
        const double ratio = std::exp2 ((double) semitones / 12.0);

        const double base = (25.0 + 295.0 * (double) k2) * sampleRate * 0.001;
        // Starting a grain each quarter of the base length keeps about four sounding at once. At
        // full size base is 14112 frames at 44100, so the interval is 3528; the lower limit holds
        // it up for short grains.
        const int interval = std::max ((int) (0.25 * base), (int) TyvFx::samplesAt (32.0, sampleRate));
        if (++triggerCounter >= interval)
        {
            // Cleared even if no grain is free, so a missed start waits a whole interval instead
            // of trying again on the next frame.
            triggerCounter = 0;
            const int j = fxtools::firstFreeGrain (grains);
            if (j >= 0)
            {
                auto& g = grains[j];
                const float d1 = draw (random), d2 = draw (random);
                // Even places are tuned up and sit to one side, odd ones are tuned down and sit to
                // the other. With knob 4 at 10 and d2 = 0.5 the detune is 0.0285, with pans at
                // 0.15 and 0.85.
                const bool even = (j % 2) == 0;
                const double detune = (double) k4 * 0.038 * (0.5 + 0.5 * (double) d2);
                g.age = 0.0;
                g.length = (0.85 + 0.3 * (double) d1) * base;
                g.speed = (even ? 1.0 + detune : 1.0 - detune) * ratio;
                // Cut to a whole number of frames before the 1 is taken off; keeping the fraction
                // would move the read position and change the interpolated samples.
                const double backOff = (double) (int) (1.2 * base + TyvFx::samplesAt (200.0 * (double) d1, sampleRate));
                g.startDelay = fxtools::startDelayBehindHead (backOff - 1.0, g.length, g.speed);
                const double pan = TyvFx::clampd (((double) d2 - 0.5) * 0.2 * (double) k4 + (even ? 0.15 : 0.85), 0.05, 0.95);
                g.setPan (pan * fxtools::halfPi);
                g.active = true;
            }
        }

        float sumL = 0.0f, sumR = 0.0f;
        fxtools::sumStereoGrains (grains, left, right, sumL, sumR);
        // Stored before the mix, so the feedback recorded on the next frame does not depend on the
        // mix knob.
        lastLeft = rationalTanh (0.55f * sumL);
        lastRight = rationalTanh (0.55f * sumR);
        l = mixWet (l, lastLeft, w);
        r = mixWet (r, lastRight, w);
    }
};

// REVERSE WARP: slices recorded from the plain input, many of them reversed.
struct ReverseWarpReference
{
    double sampleRate = 44100.0;
    FxDelayBuffer left, right;
    int triggerCounter = 0;
    FxRandom random { 987654321u };
    fxtools::Grain grains[8];

    void prepare (double rate)
    {
        sampleRate = fxRateAbove1000OrDefault (rate);
        // A reversed grain moves away from the write head by 1 + speed frames per frame. The
        // longest, 1.1 * 850 ms at speed 2, reaches back 3 * 0.935 = 2.805 s, which 2.81 s covers.
        const double reach = std::floor (2.81 * sampleRate) + 128.0;
        const int length = std::max (fxtools::grainBufferLength (2.5, sampleRate), fxtools::powerOfTwoAtLeast (reach));
        left.prepare (length);
        right.prepare (length);
        fxtools::resetGrains (grains, 2000.0);
        for (auto& g : grains)
            g.reverse = true;
    }

    void process (float& l, float& r, const float* knobs)
    {
        if (left.empty() || right.empty())
            return;
        const float w = fxtools::clamp01 (knobs[4] / 10.0f);
        if (w < 0.0005f)
            return;
        const float x = fxtools::clamp01 (knobs[0] / 10.0f);
        const double h = (40.0 + 810.0 * (double) (knobs[1] / 10.0f)) * sampleRate * 0.001;
        const float p3 = knobs[2];
        // Two straight lines meet at speed 1 in the middle of the knob: 0 gives 0.5 and 10 gives
        // 2.
        const double speed = p3 < 5.0f ? 0.5 + 0.5 * p3 / 5.0 : 1.0 + (p3 - 5.0) / 5.0;
        // The divisor sets how many grains overlap, from 1.5 to 5. With h at 445 ms and knob 4 at
        // 10 the interval is 3924 frames at 44100.
        const int interval = std::max ((int) TyvFx::samplesAt (48.0, sampleRate), (int) (h / (1.5 + 3.5 * (double) (knobs[3] / 10.0f))));

        left.push (l);
        right.push (r);
        if (++triggerCounter >= interval)
        {
            triggerCounter = 0;
            const int index = fxtools::firstFreeGrain (grains);
            if (index >= 0)
            {
                auto& g = grains[index];
                const float r1 = draw (random), r2 = draw (random);
                // Near the ends of the knob the direction is fixed; between them a grain is
                // reversed when the draw falls below x. The draw is made in either case, so
                // turning the knob does not shift the random sequence.
                g.reverse = x >= 0.95f ? true : (x <= 0.05f ? false : x > r1);
                g.active = true;
                g.age = 0.0;
                g.speed = speed;
                g.length = (0.9 + 0.2 * (double) r2) * h;
                // A reversed grain may start close to the head because it only moves away from it.
                // A forward one starts its whole read length back, plus a margin, so that it does
                // not run into the head.
                const int backOff = g.reverse ? (int) TyvFx::samplesAt (64.0 * r2 + 32.0, sampleRate)
                                              : (int) (g.length * speed + TyvFx::samplesAt (32.0, sampleRate));
                g.startDelay = backOff - 1;
                g.setPan ((0.2 + 0.6 * (double) r2) * fxtools::halfPi);
            }
        }

        float sumL = 0.0f, sumR = 0.0f;
        fxtools::sumStereoGrains (grains, left, right, sumL, sumR);
        l = mixWet (l, rationalTanh (0.6f * sumL), w);
        r = mixWet (r, rationalTanh (0.6f * sumR), w);
    }
};

// SPECTRAL FREEZE: grains about a centre that stops recording while frozen.
struct FreezeReference
{
    static constexpr int numGrains = 12;

    double sampleRate = 44100.0;
    FxDelayBuffer left, right;
    bool frozen = false;
    double centreDelay = -1.0;
    int triggerCounter = 0;
    FxRandom random { 7771234u };
    float toneLeft = 0.0f, toneRight = 0.0f;
    fxtools::Grain grains[numGrains];
    double grainDelay[numGrains] {};
    float toneStep = 0.0f;

    void prepare (double rate)
    {
        sampleRate = fxRateAbove1000OrDefault (rate);
        toneStep = TyvFx::stepAt (TyvFx::clampd (5654.8667 / TyvFx::referenceRate, 0.01, 0.45), sampleRate);
        fxtools::prepareGrainBuffers (left, right, 2.5, sampleRate);
        fxtools::resetGrains (grains, 4000.0);
    }

    // Folds a delay into the recorded span by going round. With 1000 samples written, 1250 becomes
    // 250 and -1 becomes 999; with nothing written the answer is 0. The left count serves both
    // channels, as they are always pushed together.
    double wrapIntoSnapshot (double delay) const
    {
        const double span = (double) left.writtenCount();
        if (span < 1.0)
            return 0.0;
        if (delay >= 0.0 && delay < span)
            return delay;
        delay = std::fmod (delay, span);
        return delay < 0.0 ? delay + span : delay;
    }

    void process (float& l, float& r, const float* knobs)
    {
        if (left.empty() || right.empty())
            return;
        const float w = fxtools::clamp01 (knobs[4] / 10.0f);
        if (w < 0.0005f)
            return;
        const float p1 = knobs[0], p2 = knobs[1], p3 = knobs[2], p4 = knobs[3];

        bool recorded = false;
        if (p1 >= 5.0f)
        {
            if (! frozen)
            {
                // The first frozen frame puts the centre back to -1, which the wrap below turns
                // into a place near the oldest recorded sample.
                frozen = true;
                centreDelay = -1.0;
            }
        }
        else
        {
            frozen = false;
            left.push (l);
            right.push (r);
            recorded = true;
            centreDelay = -1.0;
        }
        // Lowering the delay moves the centre towards newer sound, by 0.45 frames per frame at
        // most. While recording it is reset on every frame, so the drift builds up just when
        // frozen.
        centreDelay -= 0.045 * (double) p3;
        if (frozen)
            centreDelay = wrapIntoSnapshot (centreDelay);

        for (int i = 0; i < numGrains; ++i)
            if (grains[i].active && grains[i].age > 0.0)
                grainDelay[i] += (recorded ? 1.0 : 0.0) - grains[i].speed;

        const int voices = 4 + (int) (0.8f * p2);
        const int interval = std::max ((int) (0.06 * sampleRate / voices), (int) TyvFx::samplesAt (64.0, sampleRate));
        if (++triggerCounter >= interval)
        {
            triggerCounter = 0;
            // Just the first voices places may take a new grain. Turning the knob down leaves
            // higher places sounding to their end, since the summing loop still visits all of
            // them.
            const int index = fxtools::firstFreeGrain (grains, voices);
            if (index >= 0)
            {
                auto& g = grains[index];
                const float d1 = draw (random), d2 = draw (random);
                g.age = 0.0;
                g.length = (0.08 + 0.27 * (double) d1) * sampleRate;
                g.speed = 1.0 + 0.012 * ((double) d1 - 0.5);
                g.setPan ((0.15 + 0.7 * (double) d2) * fxtools::halfPi);
                g.active = true;
                const double spread = std::abs (((double) d2 - 0.5) * 0.8 * sampleRate);
                double start = centreDelay + spread;
                if (frozen)
                {
                    start = wrapIntoSnapshot (start);
                    const double span = (double) left.writtenCount();
                    // Starting at least speed * length back lets the grain finish before it
                    // reaches the newest sample. The upper limit keeps clear of the oldest edge
                    // and wins when the snapshot is shorter than the grain.
                    start = std::min (std::max (start, g.speed * g.length), std::max (0.0, span - 4.0));
                }
                else
                {
                    start = fxtools::startDelayBehindHead (start, g.length, g.speed);
                }
                grainDelay[index] = start;
            }
        }

        float sumL = 0.0f, sumR = 0.0f;
        for (int i = 0; i < numGrains; ++i)
        {
            auto& g = grains[i];
            if (! g.active)
                continue;
            if (frozen)
                grainDelay[i] = wrapIntoSnapshot (grainDelay[i]);
            const double delay = std::max (0.0, grainDelay[i]);
            const float win = g.window();
            sumL += fxtools::readCubic (left, delay) * win * g.gainLeft;
            sumR += fxtools::readCubic (right, delay) * win * g.gainRight;
            g.advance();
        }

        // The filters run at every tone setting, including the flat middle, so their state is up
        // to date when the knob leaves it.
        toneLeft += toneStep * (sumL - toneLeft);
        toneRight += toneStep * (sumR - toneRight);
        const auto tilt = [p4] (float sum, float low) {
            // Below the middle the lows rise to 2.2 times and the rest falls to 0.3. Above it the
            // lows fall to 0.4 and the rest rises to 2.4. Between 4.8 and 5.2 the sum passes
            // unchanged.
            if (p4 < 4.8f)
            {
                const float o = (5.0f - p4) / 5.0f;
                return (1.0f - 0.7f * o) * (sum - low) + (1.0f + 1.2f * o) * low;
            }
            if (p4 > 5.2f)
            {
                const float o = (p4 - 5.0f) / 5.0f;
                return (1.0f - 0.6f * o) * low + (1.0f + 1.4f * o) * (sum - low);
            }
            return sum;
        };
        l = mixWet (l, rationalTanh (0.55f * tilt (sumL, toneLeft)), w);
        r = mixWet (r, rationalTanh (0.55f * tilt (sumR, toneRight)), w);
    }
};
} // namespace grainrefs
