/*
 * Tests the flanger on its own, one six-channel frame at a time, with its fields set directly
 * after prepare. A frame is processed in place, so tests that need the dry signal keep a copy. The
 * checks cover line length, routing, the delay centre, bounded feedback and recovery from
 * non-finite values. The recovery tests run on long after the fault, since finite output alone
 * could also come from a wet path that had gone silent.
 */
#include <gtest/gtest.h>

#include "effects/Flanger.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// One sample for six channels in the order of process: synth left and right, brass left and right,
// strings left and right.
struct Frame
{
    float v[6];
};

Flanger preparedFlanger (double rate = 44100.0)
{
    Flanger f;
    f.prepare (rate);
    return f;
}

void run (Flanger& f, Frame& x) { f.process (x.v[0], x.v[1], x.v[2], x.v[3], x.v[4], x.v[5]); }

// Samples from the dry impulse to the wet peak, measured on the synth left output.
int wetPeakDelay (float manual, double rate)
{
    auto f = preparedFlanger (rate);
    f.routeSynth = true;
    // Without sweep and feedback the impulse gives a single echo at a fixed distance, so the
    // largest later sample marks the delay.
    f.intensity = 0.0f;
    f.feedback = 0.0f;
    f.manual = manual;

    Frame silence {};
    for (int i = 0; i < 6000; ++i) // let the delay centre settle
    {
        Frame x = silence;
        run (f, x);
    }

    // Stays -1 if no echo is heard, which is far from every delay the caller expects.
    int peakAt = -1;
    float peak = 0.0f;
    // The longest delay expected is 0.0105 s at 96 kHz, or 1008 samples, well inside this window.
    for (int i = 0; i < 2000; ++i)
    {
        Frame x {};
        x.v[0] = i == 0 ? 1.0f : 0.0f;
        run (f, x);
        const float wet = i == 0 ? x.v[0] - 0.58f : x.v[0];
        // Sample 0 carries the dry impulse and is left out of the search.
        if (i > 0 && std::abs (wet) > peak)
        {
            peak = std::abs (wet);
            peakAt = i;
        }
    }
    return peakAt;
}
} // namespace

TEST (Flanger, LineLengthFollowsTheRate)
{
    // The lengths fit 35 ms plus 64 samples, rounded down: 48000 * 0.035 + 64 = 1744. Zero and
    // negative rates give the length for 44100 Hz.
    const struct
    {
        double rate;
        int length;
    } cases[] = { { 44100.0, 1607 }, { 48000.0, 1744 }, { 96000.0, 3424 }, { 0.0, 1607 }, { -5.0, 1607 } };

    for (const auto& c : cases)
    {
        auto f = preparedFlanger (c.rate);
        EXPECT_EQ (f.length, c.length) << c.rate;
        EXPECT_EQ ((int) f.stringsR.size(), c.length);
        EXPECT_GT (f.sampleRate, 0.0);
        // The starting centre is held in seconds, so it is 3.5 ms at whatever rate was given.
        EXPECT_NEAR (f.centreDelay, 0.0035, 1.0e-12);
    }
}

TEST (Flanger, OnlyRoutedSectionsAreTouched)
{
    const struct
    {
        bool synth, brass, strings;
    } cases[] = { { false, false, false }, { true, false, false }, { false, true, false },
                  { false, false, true },  { true, false, true },  { true, true, true } };

    for (const auto& c : cases)
    {
        auto f = preparedFlanger();
        f.routeSynth = c.synth;
        f.routeBrass = c.brass;
        f.routeStrings = c.strings;
        f.intensity = 1.0f;
        f.speed = 3.0f;

        const bool routed[6] = { c.synth, c.synth, c.brass, c.brass, c.strings, c.strings };
        bool changed[6] {};
        for (int i = 0; i < 8000; ++i)
        {
            Frame in;
            // A different tone on each channel, from 300 to 650 Hz, keeps the six inputs distinct.
            for (int k = 0; k < 6; ++k)
                in.v[k] = (float) std::sin (2.0 * pi * (300.0 + 70.0 * k) * i / 44100.0);
            Frame out = in;
            run (f, out);
            // A channel counts as changed after a single differing sample, so an unrouted one must
            // match its input exactly for the whole run.
            for (int k = 0; k < 6; ++k)
                changed[k] = changed[k] || out.v[k] != in.v[k];
        }

        for (int k = 0; k < 6; ++k)
            EXPECT_EQ (changed[k], routed[k]) << "channel " << k << " routes " << c.synth << c.brass << c.strings;

        if (! (c.synth || c.brass || c.strings))
        {
            EXPECT_EQ (f.writeIndex, 0) << "nothing moves while no route is on";
            EXPECT_EQ (f.lfoPhase, 0.0);
        }
    }
}

TEST (Flanger, ManualSetsTheDelayCentre)
{
    // Manual 0 centres at 0.8 ms, 1 at 10.5 ms; measured as the echo of an
    // impulse with the sweep off.
    const struct
    {
        // Manual 0.5 lands on 5.65 ms, halfway between the ends, so the knob is linear in time. At
        // 44100 Hz that is about 249 samples, checked to within 1.5.
        float manual;
        double rate;
        double seconds;
    } cases[] = { { 0.0f, 44100.0, 0.0008 }, { 0.5f, 44100.0, 0.00565 }, { 1.0f, 44100.0, 0.0105 },
                  { 1.0f, 96000.0, 0.0105 } };

    for (const auto& c : cases)
        EXPECT_NEAR (wetPeakDelay (c.manual, c.rate), c.seconds * c.rate, 1.5) << c.manual << " at " << c.rate;
}

TEST (Flanger, FullFeedbackOnALoudInputStaysBounded)
{
    auto f = preparedFlanger();
    f.routeSynth = f.routeBrass = f.routeStrings = true;
    f.feedback = 0.94f;
    f.intensity = 1.0f;
    f.speed = 0.3f;

    for (int i = 0; i < 44100; ++i)
    {
        Frame x;
        // A square wave of 80 samples per period, far above full scale, pushes the loop at 0.94,
        // the feedback that the processor sets for a full knob.
        for (float& v : x.v)
            v = (i / 40) % 2 == 0 ? 8.0f : -8.0f;
        run (f, x);
        for (float s : f.feedbackState)
            ASSERT_LT (std::abs (s), 1.0f);
    }
}

TEST (Flanger, NonFiniteInputDoesNotLatch)
{
    auto f = preparedFlanger();
    f.routeSynth = f.routeBrass = f.routeStrings = true;
    f.feedback = 0.9f;
    f.intensity = 1.0f;

    const float bad[] = { std::nanf (""), INFINITY, -INFINITY };
    for (int i = 0; i < 12000; ++i)
    {
        Frame x;
        const float s = (float) std::sin (2.0 * pi * 500.0 * i / 44100.0);
        // For ten samples the three bad values rotate over the channels, so each channel meets NaN
        // and both infinities. At sample 3000 channel 0 gets NaN, channel 1 plus infinity and
        // channel 2 minus infinity.
        for (int k = 0; k < 6; ++k)
            x.v[k] = (i >= 3000 && i < 3010) ? bad[(i + k) % 3] : s;
        run (f, x);

        // Output during the bad samples is not judged; from the first good input on it must be
        // finite.
        if (i >= 3010)
        {
            for (int k = 0; k < 6; ++k)
                ASSERT_TRUE (std::isfinite (x.v[k])) << "sample " << i;
        }
    }

    // The 8990 samples after the fault are more than five times the line's 1607, time enough to
    // replace its contents.
    for (const auto* line : { &f.synthL, &f.synthR, &f.brassL, &f.brassR, &f.stringsL, &f.stringsR })
    {
        float energy = 0.0f;
        for (float v : *line)
        {
            ASSERT_TRUE (std::isfinite (v));
            energy += v * v;
        }
        EXPECT_GT (energy, 1.0f) << "the line carries the signal again";
    }
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_TRUE (std::isfinite (f.toneState[k]));
        EXPECT_TRUE (std::isfinite (f.feedbackState[k]));
    }
}

TEST (Flanger, NonFiniteValueInsideTheLoopIsCleared)
{
    auto f = preparedFlanger();
    f.routeSynth = true;
    f.feedback = 0.9f;

    // As if an overflow had reached the loop: a poisoned line and tone state.
    std::fill (f.synthL.begin(), f.synthL.end(), std::nanf (""));
    f.toneState[1] = INFINITY;

    for (int i = 0; i < 4000; ++i)
    {
        Frame x {};
        x.v[0] = x.v[1] = (float) std::sin (2.0 * pi * 500.0 * i / 44100.0);
        run (f, x);
        // The first three samples are left unchecked; from the fourth on the output must be finite
        // although the line started full of NaN.
        if (i > 2)
        {
            ASSERT_TRUE (std::isfinite (x.v[0])) << i;
            ASSERT_TRUE (std::isfinite (x.v[1])) << i;
        }
    }
    EXPECT_TRUE (std::isfinite (f.toneState[0]) && std::isfinite (f.toneState[1]));
    // A tone state stuck at zero would be finite as well, so the sum has to be above zero.
    EXPECT_GT (std::abs (f.toneState[0]) + std::abs (f.toneState[1]), 0.0f) << "the wet path runs again";
}
