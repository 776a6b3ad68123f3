/*
 * Records incoming audio into circular buffers and plays pieces of it back, as overlapping
 * windowed grains or, in the stutter, as one slice repeated. prepare has to run first: it sizes
 * the buffers and ends in reset, and processing returns at once while a buffer is empty. The grain
 * modules turn the knobs into run settings and let playInStretches hand the frames to a
 * per-stretch or a per-frame routine. Both routines advance the same clock, grain pool, random
 * state and buffers, so a change to one has to be matched in the other. A single frame is recorded
 * first, then may start a grain, then is read and mixed.
 */
#include "effects/modules/Granular.h"

#include "effects/modules/GrainRuns.h"

#include "dsp/core/FastMath.h"
#include "dsp/core/RationalTanh.h"

#include <algorithm>
#include <cmath>

using fxtools::clamp01;
using fxtools::draw;
using fxtools::readCubic;
using fxtools::readLinear;
using fxtools::startDelayBehindHead;
using TyvFx::clampd;
using TyvFx::mixWet;

namespace
{
// This window's cosine runs at 6.28318 radians per grain, a hair short of a
// whole turn; in turns for sinTwoPi.
constexpr double textureWindowTurns = 6.28318 / TyvFx::twoPi;
} // namespace

//==============================================================================
void GrainCloudModule::prepare (double rackRate)
{
    sampleRate = fxRateOrDefault (rackRate);
    // With knobs in 0..10 the furthest read fits: half the buffer of scatter, a grain of up to 360
    // ms and, at half speed, another 180 ms of falling behind come to about 1.54 s.
    buffer.prepare ((int) (2.0 * sampleRate));
    watch.invalidate();
    reset();
}

void GrainCloudModule::reset() noexcept
{
    buffer.clear();
    grainClock = 0.0f;
    fxtools::resetGrains (grains, 2000.0);
}

void GrainCloudModule::process (float& l, float& r, const float* knobs) noexcept
{
    processFrames (&l, &r, 1, knobs);
}

void GrainCloudModule::processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept
{
    const float k1 = knobs[0] / 10.0f, k2 = knobs[1] / 10.0f, k3 = knobs[2] / 10.0f;
    const float k4 = knobs[3] / 10.0f, k5 = knobs[4] / 10.0f;
    // A dry mix returns before anything is recorded, so the buffer, the clock and the grains all
    // stand still together and carry on from the same state once the mix is raised.
    if (k5 < 0.001f || buffer.empty())
        return;

    // Runs from 0.5 to 2 with k3 = 0.5 giving 1. Each grain copies the speed when it starts, so a
    // turned knob reaches only grains started later.
    if (watch.changed (knobs))
        speed = std::exp2 (2.0f * k3 - 1.0f);
    // Between 10 and 410 grains per second. At 48 kHz and k2 = 1 the step is 410 / 48000, about
    // 0.0085, or a grain every 117 frames. As the step stays far below 1, one subtraction per tick
    // is enough, and keeping the remainder preserves the average rate.
    const float clockStep = (0.1f + 4.0f * k2) * 100.0f / (float) sampleRate;
    fxtools::playInStretches (
        l, r, numFrames, [&] (float* sl, float* sr, int n) { playStretch (sl, sr, n, k1, k4, k5, clockStep); },
        [&] (float& fl, float& fr) { playFrame (fl, fr, k1, k4, k5, clockStep); });
}

void GrainCloudModule::playFrame (float& l, float& r, float k1, float k4, float k5, float clockStep) noexcept
{
    buffer.push (0.5f * (l + r));
    grainClock += clockStep;
    if (grainClock >= 1.0f)
    {
        grainClock -= 1.0f;
        startGrain (k1, k4);
    }

    // Taken after the push, so offset 0 in the reads below means the frame just recorded.
    // playStretch takes its tape before pushing.
    const fxtools::GrainTape tape (buffer);
    float sumL = 0.0f, sumR = 0.0f;
    for (auto& g : grains)
    {
        if (! g.active)
            continue;
        const float value = tape.linear (0, g.delayNow()) * g.window();
        sumL += value * g.gainLeft;
        sumR += value * g.gainRight;
        g.advance();
    }
    l = mixWet (l, rationalTanh (0.38f * sumL), k5);
    r = mixWet (r, rationalTanh (0.38f * sumR), k5);
}

void GrainCloudModule::startGrain (float k1, float k4) noexcept
{
    // With every grain busy the trigger is dropped, not queued, and no random number is drawn.
    // Both playing routines come through here, which keeps their random sequences alike.
    const int index = fxtools::firstFreeGrain (grains);
    if (index < 0)
        return;
    auto& g = grains[index];
    const float r1 = draw (random), r2 = draw (random), r3 = draw (random);
    const double n = (double) buffer.size();
    // 20 to 300 ms, varied by 0.8 to 1.2. For k1 = 0.5 and r1 = 0.5 at 48 kHz that is 160 ms, 7680
    // samples. With no scatter the start delay wanted is 7679, but at speed 2 the grain gains 7680
    // samples over its life, so startDelayBehindHead raises it to 7680 and the last read still
    // lies behind the head.
    g.length = (20.0 + 280.0 * (double) k1) * sampleRate / 1000.0 * (0.8 + 0.4 * (double) r1);
    g.age = 0.0;
    g.speed = speed;
    // One grain length plus the scatter behind the latest sample.
    g.startDelay = startDelayBehindHead (g.length + (double) r2 * k4 * n * 0.5 - 1.0, g.length, speed);
    g.setPan ((double) r3 * fxtools::halfPi);
    g.active = true;
}

void GrainCloudModule::playStretch (float* l, float* r, int numFrames, float k1, float k4, float k5, float clockStep) noexcept
{
    // The grain clock runs on its own: which frames start a grain is known
    // before any grain plays.
    bool starts[fxtools::grainStretch];
    // numFrames must not exceed fxtools::grainStretch, the size of the arrays here. The clock has
    // to step exactly as in playFrame, since its fraction carries over between the two.
    for (int i = 0; i < numFrames; ++i)
    {
        grainClock += clockStep;
        starts[i] = grainClock >= 1.0f;
        if (starts[i])
            grainClock -= 1.0f;
    }

    float sumL[fxtools::grainStretch] {}, sumR[fxtools::grainStretch] {};
    const auto newGrain = [&] { startGrain (k1, k4); };
    fxtools::recordedPieces (grains, starts, numFrames, buffer.size(), newGrain, [&] (auto& piece, int f, int e) {
        // The order matters: the tape is taken at the head as it stood before this piece, then the
        // whole piece is recorded, then the grains read. Recording ahead is possible because only
        // dry input goes in, and l and r keep that input until the mix after the last piece.
        const fxtools::GrainTape tape (buffer);
        for (int i = f; i < e; ++i)
            buffer.push (0.5f * (l[i] + r[i]));

        piece.play ([&piece, &tape, sumL = sumL + f, sumR = sumR + f] (int j, const float* windows) {
            const auto& g = *piece.grains[j];
            const double rate = g.delayStep();
            const double start = g.startDelay, age = piece.ages[j];
            const int count = piece.counts[j];
            float values[fxtools::grainStretch];
            // A grain at speed 1 played forward has rate 0, so its delay, and with it the
            // interpolation weight, stays constant and the steady read can be tried. If that
            // declines, or the delay moves, the general read works out a delay for every frame.
            if (rate != 0.0 || ! fxtools::steadyLinearReads (tape, start + age * rate, windows, count, values))
            {
                const auto delayAt = [start, age, rate] (int k) { return start + (age + (double) k) * rate; };
                fxtools::linearReads (tape, delayAt, windows, count, values);
            }
            fxtools::addToSums (values, g.gainLeft, count, sumL);
            fxtools::addToSums (values, g.gainRight, count, sumR);
        });
    });

    fxtools::saturate (sumL, 0.38f, sumL, numFrames);
    fxtools::saturate (sumR, 0.38f, sumR, numFrames);
    fxtools::mixWetInto (l, sumL, k5, numFrames);
    fxtools::mixWetInto (r, sumR, k5, numFrames);
}

//==============================================================================
void GranularTextureModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    fxtools::prepareGrainBuffers (left, right, 2.2, sampleRate);
    watch.invalidate();
    reset();
}

void GranularTextureModule::reset() noexcept
{
    left.clear();
    right.clear();
    triggerCounter = 0;
    // Restarting the generator makes the same input and knobs give the same grains after each
    // reset.
    random.state = seed;
    fxtools::resetGrains (grains, 2000.0);
}

void GranularTextureModule::process (float& l, float& r, const float* knobs) noexcept
{
    processFrames (&l, &r, 1, knobs);
}

void GranularTextureModule::processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept
{
    if (left.empty() || right.empty())
        return;

    // There is no early return for a dry mix here, so recording and the grain clock go on at w = 0
    // and grains are already running when the mix is raised.
    const float k1 = knobs[0] / 10.0f, k2 = knobs[1] / 10.0f, p3 = knobs[2], p4 = knobs[3];
    Settings s;
    s.w = clamp01 (knobs[4] / 10.0f);
    const int shortest = (int) TyvFx::samplesAt (64.0, sampleRate);
    s.grainLength = std::max ((int) ((0.02 + 0.38 * (double) k2) * sampleRate), shortest);
    // From 80 ms at p3 = 0 down to 4 ms at p3 = 10, or 3840 and 192 samples at 48 kHz. Grains last
    // 20 to 400 ms, so long grains at a short interval can fill the pool, and startGrain then
    // skips triggers.
    s.interval = std::max ((int) ((1.0 - 0.095 * (double) p3) * 0.08 * sampleRate), shortest);
    s.lookBack = (0.05 + 1.15 * (double) k1) * sampleRate;
    // p4 spans an octave each way around 5: p4 = 10 gives 2.4 x 5 = 12 semitones and speed 2, p4 =
    // 0 gives 0.5.
    if (watch.changed (knobs))
        speed = std::exp2 (2.4 * ((double) p4 - 5.0) / 12.0);

    fxtools::playInStretches (
        l, r, numFrames, [&] (float* sl, float* sr, int n) { playStretch (sl, sr, n, s); },
        [&] (float& fl, float& fr) { playFrame (fl, fr, s); });
}

void GranularTextureModule::startGrain (const Settings& s) noexcept
{
    const int index = fxtools::firstFreeGrain (grains);
    if (index < 0)
        return;
    auto& g = grains[index];
    const float rnd = draw (random);
    g.age = 0.0;
    g.length = (double) s.grainLength;
    g.speed = speed;
    // A grain pitched up gains on the write head; a short look-back
    // would let it overtake it, so it starts far enough back.
    g.startDelay = startDelayBehindHead (s.lookBack - 1.0, g.length, speed);
    g.setPan ((double) rnd * 1.57079);
    // Set on every start because resetGrains puts the default of one whole turn back.
    // Grain::window notices the change and takes its phasor afresh.
    g.windowTurns = textureWindowTurns;
    g.active = true;
}

void GranularTextureModule::playFrame (float& l, float& r, const Settings& s) noexcept
{
    left.push (l);
    right.push (r);
    if (fxtools::grainClockTicks (triggerCounter, s.interval))
        startGrain (s);

    float sumL = 0.0f, sumR = 0.0f;
    for (auto& g : grains)
    {
        if (! g.active)
            continue;
        const double delay = g.delayNow();
        const float win = g.window();
        sumL += g.gainLeft * win * readLinear (left, delay);
        sumR += g.gainRight * win * readLinear (right, delay);
        g.advance();
    }
    // The sums reach the mix without saturation, so overlapping grains add up in level and the
    // result can exceed the input's range.
    l = 0.75f * s.w * sumL + (1.0f - s.w) * l;
    r = 0.75f * s.w * sumR + (1.0f - s.w) * r;
}

void GranularTextureModule::playStretch (float* l, float* r, int numFrames, const Settings& s) noexcept
{
    bool starts[fxtools::grainStretch];
    for (int i = 0; i < numFrames; ++i)
        starts[i] = fxtools::grainClockTicks (triggerCounter, s.interval);

    float sumL[fxtools::grainStretch] {}, sumR[fxtools::grainStretch] {};
    const auto newGrain = [&] { startGrain (s); };
    fxtools::recordedStereoPieces (
        grains, starts, numFrames, left, right, l, r, newGrain, sumL, sumR,
        [] (const fxtools::Grain& g, double age, int count, const float* windows, const fxtools::GrainTape& tapeL,
            const fxtools::GrainTape& tapeR, float* pieceL, float* pieceR) {
            const double rate = g.delayStep();
            const double start = g.startDelay;
            float readsL[fxtools::grainStretch], readsR[fxtools::grainStretch];
            // Frame k lies k + 1 samples past the head the tapes were taken at, hence the offset;
            // the delay itself is still counted from the sample recorded in that frame.
            if (rate != 0.0 || ! fxtools::steadyLinearPairReads (tapeL, tapeR, start + age * rate, count, readsL, readsR))
                for (int k = 0; k < count; ++k)
                    tapeL.linearPair (tapeR, k + 1, start + (age + (double) k) * rate, readsL[k], readsR[k]);
            const float gainL = g.gainLeft, gainR = g.gainRight;
            for (int k = 0; k < count; ++k)
            {
                pieceL[k] += gainL * windows[k] * readsL[k];
                pieceR[k] += gainR * windows[k] * readsR[k];
            }
        });

    const float wet = 0.75f * s.w, dry = 1.0f - s.w;
    for (int i = 0; i < numFrames; ++i)
    {
        l[i] = wet * sumL[i] + dry * l[i];
        r[i] = wet * sumR[i] + dry * r[i];
    }
}

//==============================================================================
void ShimmerGrainsModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    // The feedback band-pass: 8 kHz and 140 Hz one-poles as they run at 44.1 kHz.
    bandHighStep = TyvFx::stepAt (clampd (50265.484 / TyvFx::referenceRate, 0.05, 0.95), sampleRate);
    // The 140 Hz step is 879.646 / 44100, about 0.02, inside its limits. The 8 kHz one comes to
    // about 1.14 and is held at 0.95, as a one-pole step above 1 would overshoot its input.
    bandLowStep = TyvFx::stepAt (clampd (879.646 / TyvFx::referenceRate, 0.001, 0.1), sampleRate);
    fxtools::prepareGrainBuffers (left, right, 2.5, sampleRate);
    watch.invalidate();
    reset();
}

void ShimmerGrainsModule::reset() noexcept
{
    left.clear();
    right.clear();
    triggerCounter = 0;
    // The last output and the filter states feed the next recording, so clearing the buffers alone
    // would let the old sound back in.
    lastLeft = lastRight = 0.0f;
    bandHighLeft = bandLowLeft = bandHighRight = bandLowRight = 0.0f;
    random.state = seed;
    fxtools::resetGrains (grains, 2000.0);
}

// What a run's knobs give.
struct ShimmerGrainsModule::Settings
{
    float w, k4, feedback;
    double base;
    int interval;
};

void ShimmerGrainsModule::process (float& l, float& r, const float* knobs) noexcept
{
    processFrames (&l, &r, 1, knobs);
}

void ShimmerGrainsModule::processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept
{
    if (left.empty() || right.empty())
        return;
    const float w = clamp01 (knobs[4] / 10.0f);
    if (w < 0.0005f)
        return;

    const float k1 = knobs[0] / 10.0f, k2 = knobs[1] / 10.0f, p3 = knobs[2], k4 = knobs[3] / 10.0f;
    if (watch.changed (knobs))
    {
        static constexpr float steps[7] = { -12.0f, -7.0f, 0.0f, 7.0f, 12.0f, 19.0f, 24.0f };
        // Blends between neighbouring intervals: k1 = 0.25 gives x = 1.5, halfway from -7 to 0, so
        // -3.5 semitones and a ratio of about 0.817. The cap of 5 keeps steps[i + 1] inside the
        // table at k1 = 1, where x = 6 gives 19 + 1 x 5 = 24.
        const float x = 6.0f * clamp01 (k1);
        const int i = std::min ((int) x, 5);
        const float semitones = steps[i] + (x - (float) i) * (steps[i + 1] - steps[i]);
        ratio = std::exp2 ((double) semitones / 12.0);
    }

    Settings s;
    s.w = w;
    s.k4 = k4;
    s.feedback = std::min (0.88f, std::max (0.0f, 0.088f * p3));
    s.base = (25.0 + 295.0 * (double) k2) * sampleRate * 0.001;
    // A quarter of the base length between triggers, with grains of 0.85 to 1.15 base, keeps about
    // four grains sounding while the pool has room.
    s.interval = std::max ((int) (0.25 * s.base), (int) TyvFx::samplesAt (32.0, sampleRate));
    fxtools::playInStretches (
        l, r, numFrames, [&] (float* sl, float* sr, int n) { playStretch (sl, sr, n, s); },
        [&] (float& fl, float& fr) { playFrame (fl, fr, s); });
}

void ShimmerGrainsModule::playFrame (float& l, float& r, const Settings& s) noexcept
{
    // Must come before lastLeft and lastRight are renewed below: the loop feeds back the previous
    // frame's output, one frame late, and playStretch relies on the same delay.
    feed (l, r, s.feedback);
    if (fxtools::grainClockTicks (triggerCounter, s.interval))
        startGrain (s);
    float sumL = 0.0f, sumR = 0.0f;
    fxtools::sumStereoGrains (grains, left, right, sumL, sumR);
    lastLeft = rationalTanh (0.55f * sumL);
    lastRight = rationalTanh (0.55f * sumR);
    l = mixWet (l, lastLeft, s.w);
    r = mixWet (r, lastRight, s.w);
}

// Feedback of the last output through an 8 kHz / 140 Hz band-pass, added to
// the input and recorded.
void ShimmerGrainsModule::feed (float l, float r, float feedback) noexcept
{
    // The parameter feedback hides the method of that name, so the call needs this->.
    float recordL, recordR;
    this->feedback (l, r, feedback, recordL, recordR);
    left.push (recordL);
    right.push (recordR);
}

namespace
{
// A frame of the feedback's band-pass: the high one-pole follows `in`, the
// low one follows the high one, and the band is what lies between them.
float bandStep (float in, float h, float t, float& high, float& low) noexcept
{
    // The low state follows the high state already updated in this frame, so the two lines can't
    // be swapped. From rest with in = 1, h = 0.95 and t = 0.02, high becomes 0.95, low 0.019 and
    // the band 0.931. On a constant input both settle at the same value and the band falls to
    // zero, so a steady offset doesn't circulate.
    high += h * (in - high);
    low += t * (high - low);
    return high - low;
}
} // namespace

void ShimmerGrainsModule::feedback (float l, float r, float amount, float& recordL, float& recordR) noexcept
{
    const float bandL = bandStep (lastLeft, bandHighStep, bandLowStep, bandHighLeft, bandLowLeft);
    const float bandR = bandStep (lastRight, bandHighStep, bandLowStep, bandHighRight, bandLowRight);
    // Only the fed-back part is saturated; the input is added outside, so the recording isn't
    // confined to the saturator's range.
    recordL = rationalTanh (amount * bandL) + l;
    recordR = rationalTanh (amount * bandR) + r;
}

// Does the band-pass part of feedback for a run whose outputs are already known. Frame k filters
// output k - 1 and the first frame filters the stored last output, so the loop stays one frame
// late across piece borders. The states live in locals during the loop and have to be written
// back, with the last output, for the next piece or for feed.
void ShimmerGrainsModule::bandPass (const float* outL, const float* outR, float* bandL, float* bandR, int count) noexcept
{
    const float h = bandHighStep;
    const float t = bandLowStep;
    float highL = bandHighLeft, lowL = bandLowLeft, highR = bandHighRight, lowR = bandLowRight;
    float lastL = lastLeft, lastR = lastRight;
    for (int k = 0; k < count; ++k)
    {
        bandL[k] = bandStep (lastL, h, t, highL, lowL);
        bandR[k] = bandStep (lastR, h, t, highR, lowR);
        lastL = outL[k];
        lastR = outR[k];
    }
    bandHighLeft = highL;
    bandLowLeft = lowL;
    bandHighRight = highR;
    bandLowRight = lowR;
    lastLeft = lastL;
    lastRight = lastR;
}

void ShimmerGrainsModule::startGrain (const Settings& s) noexcept
{
    const int j = fxtools::firstFreeGrain (grains);
    if (j < 0)
        return;
    auto& g = grains[j];
    const float d1 = draw (random), d2 = draw (random);
    // The slot decides the side: even slots are detuned upwards and sit near 0.15 of the pan
    // range, odd ones are detuned downwards near 0.85. At k4 = 1 the detune is 1.9 to 3.8 percent
    // and the pan moves by up to 0.1 either way.
    const bool even = (j % 2) == 0;
    const double detune = (double) s.k4 * 0.038 * (0.5 + 0.5 * (double) d2);
    g.age = 0.0;
    g.length = (0.85 + 0.3 * (double) d1) * s.base;
    g.speed = (even ? 1.0 + detune : 1.0 - detune) * ratio;
    // Grains pitched up by more than the back-off allows start early
    // enough to finish before the write head.
    const double backOff = (double) (int) (1.2 * s.base + TyvFx::samplesAt (200.0 * (double) d1, sampleRate));
    // With a base of 4800 samples, d1 = 0.5 and speed 4, the grain lasts 4800 samples and gains 3
    // x 4800 = 14400 on the head. That far exceeds the back-off of 5760 plus its small random
    // part, so 14400 becomes the start delay.
    g.startDelay = startDelayBehindHead (backOff - 1.0, g.length, g.speed);
    const double pan = clampd (((double) d2 - 0.5) * 0.2 * (double) s.k4 + (even ? 0.15 : 0.85), 0.05, 0.95);
    g.setPan (pan * fxtools::halfPi);
    g.active = true;
}

void ShimmerGrainsModule::playStretch (float* l, float* r, int numFrames, const Settings& s) noexcept
{
    bool starts[fxtools::grainStretch];
    for (int i = 0; i < numFrames; ++i)
        starts[i] = fxtools::grainClockTicks (triggerCounter, s.interval);

    float sumL[fxtools::grainStretch] {}, sumR[fxtools::grainStretch] {};
    fxtools::GrainPiece<numGrains> piece;
    const auto emit = [&] (int i) {
        lastLeft = rationalTanh (0.55f * sumL[i]);
        lastRight = rationalTanh (0.55f * sumR[i]);
        l[i] = mixWet (l[i], lastLeft, s.w);
        r[i] = mixWet (r[i], lastRight, s.w);
    };

    for (int f = 0; f < numFrames;)
    {
        // A piece may be cut short below, but f moves on by at least one frame each time and only
        // the piece's first frame is tested, so each trigger starts its grain once.
        if (starts[f])
            startGrain (s);
        int e = f + 1;
        while (e < numFrames && ! starts[e])
            ++e;
        piece.collect (grains, e - f);

        // What the cloud records depends on what it played a frame before,
        // so a piece's grains read before its frames are recorded: every
        // read must lie behind the piece's first frame. A grain about to
        // reach the head leaves a single frame, recorded first.
        int fit = e - f;
        // The delay changes linearly, so a grain's nearest read is at one end of its run. Frame k
        // reads k + 1 samples past the old head, and the cubic also needs one sample newer than
        // the pair it blends, so the last of fit frames needs a delay of at least fit + 1. A
        // nearest delay of 10.6 therefore allows 9 frames.
        for (int j = 0; j < piece.size && fit > 0; ++j)
        {
            const auto& g = *piece.grains[j];
            const double rate = g.delayStep();
            const double first = g.startDelay + piece.ages[j] * rate;
            const double last = g.startDelay + (piece.ages[j] + (double) (piece.counts[j] - 1)) * rate;
            const double nearest = first < last ? first : last;
            // Below 2 not even one frame can be read before it is recorded. The negated test also
            // sends a NaN delay to the single-frame path.
            if (! (first >= 2.0 && last >= 2.0))
                fit = 0;
            else if (nearest < (double) (fit + 1))
                fit = (int) nearest - 1;
        }
        const bool recordFirst = fit < 1;
        e = f + (recordFirst ? 1 : fit);
        // Has to precede play, which would otherwise run the grains over frames that are not yet
        // recorded and belong to the next piece.
        piece.shorten (e - f);

        const fxtools::GrainTape tapeL (left), tapeR (right);
        // Steps the band filters once for this frame from the previous output, as bandPass does
        // per frame in the other branch. A piece must use one or the other, or the filters would
        // advance twice.
        if (recordFirst)
            feed (l[f], r[f], s.feedback);

        piece.play ([&piece, &tapeL, &tapeR, sumL = sumL + f, sumR = sumR + f] (int j, const float* windows) {
            const auto& g = *piece.grains[j];
            const int count = piece.counts[j];
            float valuesL[fxtools::grainStretch], valuesR[fxtools::grainStretch];
            fxtools::cubicPairReads (tapeL, tapeR, g.startDelay, piece.ages[j], g.delayStep(), windows, count, valuesL,
                                     valuesR);
            fxtools::addToSums (valuesL, g.gainLeft, count, sumL);
            fxtools::addToSums (valuesR, g.gainRight, count, sumR);
        });

        if (recordFirst)
        {
            emit (f);
        }
        else
        {
            // The piece's reads are done: its outputs first, then the band
            // filters' recursion through them, and its frames are recorded
            // as one run.
            const int n = e - f;
            float outL[fxtools::grainStretch], outR[fxtools::grainStretch];
            float bandL[fxtools::grainStretch], bandR[fxtools::grainStretch];
            fxtools::saturate (sumL + f, 0.55f, outL, n);
            fxtools::saturate (sumR + f, 0.55f, outR, n);
            bandPass (outL, outR, bandL, bandR, n);
            fxtools::saturate (bandL, s.feedback, bandL, n);
            fxtools::saturate (bandR, s.feedback, bandR, n);
            for (int k = 0; k < n; ++k)
            {
                bandL[k] += l[f + k];
                bandR[k] += r[f + k];
            }
            left.pushRun (bandL, n);
            right.pushRun (bandR, n);
            // Comes last because it overwrites l and r, whose dry samples were needed for the
            // recording just above.
            fxtools::mixWetInto (l + f, outL, s.w, n);
            fxtools::mixWetInto (r + f, outR, s.w, n);
        }
        f = e;
    }
}

//==============================================================================
void GrainStutterModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    // The last of 16 plays of the longest slice (450 ms plus 30 % jitter),
    // slowed to 0.35 of its speed, reaches 16.65 slice lengths back from
    // the write head: the buffer holds that, so every burst plays out.
    constexpr double longestSlice = 1.3 * 0.45;
    constexpr double reach = (16.0 + 0.65) * longestSlice;
    // At 48 kHz the reach is 16.65 x 0.585 s, about 9.74 s or 467532 samples, and outweighs the
    // 131072 that grainBufferLength returns. Below roughly 6.7 kHz its minimum of 65536 wins.
    const int length = std::max (fxtools::grainBufferLength (2.0, sampleRate), (int) std::floor (reach * sampleRate) + 64);
    left.prepare (length);
    right.prepare (length);
    reset();
}

void GrainStutterModule::reset() noexcept
{
    left.clear();
    right.clear();
    // The first frame adds one, so the anchor becomes the first sample recorded.
    anchorAge = -1.0;
    slicePosition = 0.0;
    playedOffset = 0.0;
    sliceLength = TyvFx::samplesAt (2048.0, sampleRate);
    repeatCounter = 0;
    random.state = seed;
}

// Makes the sample just recorded the end of a new slice; the slice itself is the sliceLength
// samples before it. process calls this only at position 0, so the length can't change within a
// play. With k1 = 0.5, k3 = 1 and rnd = 0 the length is 0.7 x 235 ms = 164.5 ms.
void GrainStutterModule::capture (float k1, float k3) noexcept
{
    repeatCounter = 0;
    anchorAge = 0.0;
    const double rnd = (double) draw (random);
    sliceLength = std::max (((rnd - 0.5) * 0.6 * (double) k3 + 1.0) * (20.0 + 430.0 * (double) k1) * sampleRate * 0.001,
                            TyvFx::samplesAt (64.0, sampleRate));
}

void GrainStutterModule::process (float& l, float& r, const float* knobs) noexcept
{
    if (left.empty() || right.empty())
        return;
    const float w = clamp01 (knobs[4] / 10.0f);
    if (w < 0.0005f)
        return;

    const float k1 = knobs[0] / 10.0f, p2 = knobs[1], k3 = knobs[2] / 10.0f, p4 = knobs[3];

    left.push (l);
    right.push (r);
    // Goes with the push: each recorded frame leaves the anchor one sample further behind the
    // head.
    anchorAge += 1.0;

    slicePosition += 1.0;
    if (slicePosition >= sliceLength)
    {
        ++repeatCounter;
        slicePosition = 0.0;
        playedOffset = 0.0;
        // A slow repeat reaches back up to 1.65 slice lengths from the slice
        // start; once that is more than the buffer still holds, the slice is
        // gone and a new one is captured instead of replaying overwritten tape.
        const bool sliceStillHeld = anchorAge + 1.65 * sliceLength + 4.0 < (double) left.size();
        // p2 = 4 gives 1 + 6 = 7 plays, and p2 = 10 gives the 16 that prepare sizes the buffer
        // for.
        if (repeatCounter >= 1 + (int) (1.5f * p2) || ! sliceStillHeld)
            capture (k1, k3);
    }

    // Through a slice the head plays max (rate, 0.2) x position into it, the
    // rate ramping with the slice's progress. It moves on by this frame's
    // step of that curve, so a turned PITCH DROP changes its course, never
    // its place: with a steady knob the steps add up to the curve itself.
    const double q = ((double) p4 - 5.0) / 5.0;
    // Where the head stands after `position` samples, with q from -1 to 1. At q = 1 it starts at
    // 1.85 times the speed and still ends exactly one slice length in. At q = -1 it ends at 0.35
    // of the slice, having peaked near 0.385 at progress 0.77, so it runs slightly backwards at
    // the end.
    const auto headAt = [this, q] (double position) {
        const double progress = clampd (position / std::max (sliceLength, 1.0), 0.0, 1.0);
        double rate = 1.0;
        if (q < 0.0)
            rate = 1.0 + 0.65 * q * progress;
        else if (q > 0.0)
            rate = 1.0 + 0.85 * q * (1.0 - progress);
        return std::max (rate, 0.2) * position;
    };
    // At position 0 there is no earlier place to step from; headAt (-1) would move the head one
    // sample or more too far.
    if (slicePosition > 0.0)
        playedOffset += headAt (slicePosition) - headAt (slicePosition - 1.0);

    // At normal speed anchorAge and playedOffset grow together, so the delay is constant within a
    // play and rises by one slice per repeat: a slice of 4800 samples is read at 4800, then 9600,
    // then 14400.
    const double delay = anchorAge + sliceLength - playedOffset;
    const float readL = readCubic (left, delay);
    const float readR = readCubic (right, delay);

    // 5 ms, or 15 percent of slices shorter than about 33 ms, so the two fades can't overlap. The
    // gain is zero at position 0, which covers the head's jump back to the slice start.
    const double fade = std::min (0.005 * sampleRate, 0.15 * sliceLength);
    double gain = 1.0;
    if (slicePosition < fade)
        gain = 0.5 - 0.5 * std::cos (3.141592653589793 * slicePosition / fade);
    else if (slicePosition > sliceLength - fade)
        gain = 0.5 - 0.5 * std::cos (3.141592653589793 * (sliceLength - slicePosition) / fade);

    l = mixWet (l, rationalTanh (1.1f * (float) gain * readL), w);
    r = mixWet (r, rationalTanh (1.1f * (float) gain * readR), w);
}

//==============================================================================
void FormantGrainsModule::prepare (double rackRate)
{
    sampleRate = fxRateAbove1000OrDefault (rackRate);
    fxtools::prepareGrainBuffers (left, right, 2.0, sampleRate);
    // Needed even when the knobs stay put: takeKnobs derives filter gains, grain length and
    // trigger interval from the sample rate.
    watch.invalidate();
    reset();
}

void FormantGrainsModule::reset() noexcept
{
    left.clear();
    right.clear();
    triggerCounter = 0;
    random.state = seed;
    fxtools::resetGrains (grains, 1500.0);
    formant1Left.reset();
    formant1Right.reset();
    formant2Left.reset();
    formant2Right.reset();
}

void FormantGrainsModule::process (float& l, float& r, const float* knobs) noexcept
{
    processFrames (&l, &r, 1, knobs);
}

void FormantGrainsModule::processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept
{
    if (left.empty() || right.empty())
        return;
    const float w = clamp01 (knobs[4] / 10.0f);
    if (w < 0.0005f)
        return;

    if (watch.changed (knobs))
        takeKnobs (knobs);
    fxtools::playInStretches (
        l, r, numFrames, [&] (float* sl, float* sr, int n) { playStretch (sl, sr, n, w); },
        [&] (float& fl, float& fr) { processFrame (fl, fr, w); });
}

void FormantGrainsModule::takeKnobs (const float* knobs) noexcept
{
    const float k1 = knobs[0] / 10.0f, k2 = knobs[1] / 10.0f, k3 = knobs[2] / 10.0f, k4 = knobs[3] / 10.0f;
    // Vowel formant pairs, blended between neighbours and shifted together.
    static constexpr float firstFormant[5] = { 800.0f, 500.0f, 300.0f, 500.0f, 350.0f };
    static constexpr float secondFormant[5] = { 1250.0f, 1850.0f, 2300.0f, 1000.0f, 800.0f };
    // k1 = 0.5 gives x = 2, the pair 300 and 2300 Hz, left unshifted at k2 = 1/3. The cap of 3
    // keeps i + 1 inside the tables at k1 = 1.
    const float x = 4.0f * clamp01 (k1);
    const int i = std::min ((int) x, 3);
    const float shift = 0.5f + 1.5f * k2;
    const float f1 = shift * (firstFormant[i] + (x - (float) i) * (firstFormant[i + 1] - firstFormant[i]));
    const float f2 = shift * (secondFormant[i] + (x - (float) i) * (secondFormant[i + 1] - secondFormant[i]));
    // Holds the frequency below half the sample rate. The highest second formant is 2 x 2300 =
    // 4600 Hz, so the upper limit acts only at rates under about 10.2 kHz.
    const auto gainFor = [this] (float f) {
        return fxtools::svfGain (clampd ((double) f, 40.0, 0.45 * sampleRate), sampleRate);
    };
    const float q = 2.0f + 14.0f * k3;
    formantGain1 = gainFor (f1);
    formantGain2 = gainFor (f2);
    damping1 = 1.0f / std::max (q, 0.2f);
    damping2 = 1.0f / std::max (1.2f * q, 0.2f);
    grainBase = (30.0 + 210.0 * (double) k4) * sampleRate * 0.001;
    // Grains last 0.85 to 1.15 of the base, so about 3.5 of them overlap.
    triggerInterval = std::max ((int) (grainBase / 3.5), (int) TyvFx::samplesAt (48.0, sampleRate));
}

void FormantGrainsModule::startGrain() noexcept
{
    const int j = fxtools::firstFreeGrain (grains);
    if (j < 0)
        return;
    const double base = grainBase;
    auto& g = grains[j];
    const float d1 = draw (random), d2 = draw (random);
    g.age = 0.0;
    g.length = (0.85 + 0.3 * (double) d1) * base;
    // The draw that sets the length also sets the speed, from 0.985 for the shortest grains to
    // 1.015 for the longest. So small a gain is covered by the back-off of at least 1.1 base
    // lengths.
    g.speed = 1.0 + 0.03 * ((double) d1 - 0.5);
    const double backOff = (double) (int) (TyvFx::samplesAt (250.0 * (double) d2, sampleRate) + 1.1 * base);
    g.startDelay = startDelayBehindHead (backOff - 1.0, g.length, g.speed);
    g.setPan ((0.1 + 0.8 * (double) d2) * fxtools::halfPi);
    g.active = true;
}

// Must run once per frame and in order, since the four filters carry their state from frame to
// frame. The dry l and r are read and replaced only at the end.
void FormantGrainsModule::voice (float& l, float& r, float sumL, float sumR, float w) noexcept
{
    const float aL = formant1Left.process (sumL, formantGain1, damping1).band;
    const float aR = formant1Right.process (sumR, formantGain1, damping1).band;
    const float bL = formant2Left.process (sumL, formantGain2, damping2).band;
    const float bR = formant2Right.process (sumR, formantGain2, damping2).band;

    l = mixWet (l, rationalTanh (1.2f * (1.3f * aL + bL)), w);
    r = mixWet (r, rationalTanh (1.2f * (1.3f * aR + bR)), w);
}

void FormantGrainsModule::processFrame (float& l, float& r, float w) noexcept
{
    left.push (l);
    right.push (r);
    if (fxtools::grainClockTicks (triggerCounter, triggerInterval))
        startGrain();

    float sumL = 0.0f, sumR = 0.0f;
    fxtools::sumStereoGrains (grains, left, right, sumL, sumR);
    voice (l, r, sumL, sumR, w);
}

void FormantGrainsModule::playStretch (float* l, float* r, int numFrames, float w) noexcept
{
    bool starts[fxtools::grainStretch];
    for (int i = 0; i < numFrames; ++i)
        starts[i] = fxtools::grainClockTicks (triggerCounter, triggerInterval);

    float sumL[fxtools::grainStretch] {}, sumR[fxtools::grainStretch] {};
    // Only dry input is recorded, so unlike in ShimmerGrainsModule all grains of the stretch can
    // be read before any output exists. The stateful filters then follow in a pass of their own.
    fxtools::recordedStereoPieces (
        grains, starts, numFrames, left, right, l, r, [this] { startGrain(); }, sumL, sumR,
        fxtools::CubicStereoReads {});

    for (int i = 0; i < numFrames; ++i)
        voice (l[i], r[i], sumL[i], sumR[i], w);
}
