#include <gtest/gtest.h>

#include "dsp/core/BbdChorus.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
struct Stereo
{
    std::vector<float> left, right;
};

std::vector<float> noise (size_t n, unsigned seed, float amplitude = 0.5f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> x (n);
    for (auto& s : x)
        s = dist (rng);
    return x;
}

// Runs x (both channels) through the chorus, mode per sample from modeAt.
template <typename ModeAt>
Stereo run (BbdChorus& chorus, const std::vector<float>& x, ModeAt modeAt)
{
    Stereo out;
    out.left.resize (x.size());
    out.right.resize (x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        float l = x[i], r = x[i];
        chorus.process (l, r, modeAt (i));
        out.left[i] = l;
        out.right[i] = r;
    }
    return out;
}

// Peak position (in samples, refined by a parabola) of |y| within [from, to).
double peakPosition (const std::vector<float>& y, size_t from, size_t to)
{
    size_t best = from;
    for (size_t i = from; i < to; ++i)
        if (std::abs (y[i]) > std::abs (y[best]))
            best = i;
    const double a = std::abs (y[best - 1]), b = std::abs (y[best]), c = std::abs (y[best + 1]);
    const double denom = a - 2.0 * b + c;
    return (double) best + (denom != 0.0 ? 0.5 * (a - c) / denom : 0.0);
}

struct EchoDelays
{
    std::vector<double> leftMs, rightMs;
};

// Sends an impulse every 10 ms through a chorus that has settled in `mode`
// and measures where each channel's echo lands.
EchoDelays measureEchoes (int mode, double rate, double seconds)
{
    BbdChorus chorus;
    chorus.prepare (rate);
    std::vector<float> silence ((size_t) (0.3 * rate), 0.0f);
    run (chorus, silence, [&] (size_t) { return mode; });

    const size_t spacing = (size_t) (0.01 * rate);
    const size_t total = (size_t) (seconds * rate);
    std::vector<float> impulses (total, 0.0f);
    for (size_t i = 0; i < total; i += spacing)
        impulses[i] = 0.5f;
    const auto out = run (chorus, impulses, [&] (size_t) { return mode; });

    EchoDelays delays;
    const auto ms = [&] (double samples) { return samples * 1000.0 / rate; };
    for (size_t start = 0; start + spacing < total; start += spacing)
    {
        // The dry impulse sits at the start; the echo follows within 1..9.5 ms.
        const size_t from = start + (size_t) (0.001 * rate);
        const size_t to = start + (size_t) (0.0095 * rate);
        delays.leftMs.push_back (ms (peakPosition (out.left, from, to) - (double) start));
        delays.rightMs.push_back (ms (peakPosition (out.right, from, to) - (double) start));
    }
    return delays;
}
} // namespace

TEST (BbdChorus, UnpreparedChorusPassesAudioThroughUnchanged)
{
    BbdChorus chorus;
    const auto x = noise (4096, 1);
    for (int mode : { 0, 1, 2, 3 })
    {
        const auto out = run (chorus, x, [&] (size_t) { return mode; });
        EXPECT_EQ (out.left, x) << "mode " << mode;
        EXPECT_EQ (out.right, x) << "mode " << mode;
    }
    EXPECT_EQ (chorus.writeIndex, 0);
}

TEST (BbdChorus, SwitchedOffChorusIsAnExactBypass)
{
    BbdChorus chorus;
    chorus.prepare (44100.0);
    const auto x = noise (8192, 2);
    for (int mode : { 0, -1 })
    {
        const auto out = run (chorus, x, [&] (size_t) { return mode; });
        EXPECT_EQ (out.left, x) << "mode " << mode;
        EXPECT_EQ (out.right, x) << "mode " << mode;
    }
}

// A sweep is measured from an impulse train over one LFO cycle: the delay of
// each channel's echo, its range per mode, and the two channels moving in
// opposite directions around 4.6 ms.
TEST (BbdChorus, EchoDelaysSweepTheRangeOfEachMode)
{
    struct Case
    {
        int mode;
        double seconds; // at least one cycle of the main LFO
        double minMs, maxMs;
        double reachMs; // how close the sampled extremes must come to the range ends
        double sumMs;   // allowed error of left + right: an echo arrives later
                        // while its delay grows, earlier while it shrinks
    };
    const Case cases[] = {
        { 1, 2.0, 3.174, 6.026, 0.06, 0.06 }, // I: 4.6 +- 1.45 x 0.98319
        { 2, 1.2, 1.995, 7.205, 0.06, 0.1 },  // II: 4.6 +- 2.65 x 0.98319
        { 3, 2.0, 2.388, 6.812, 0.25, 0.18 }, // I+II: the two LFO peaks rarely meet
    };

    for (double rate : { 44100.0, 96000.0 })
    {
        for (const auto& c : cases)
        {
            const auto d = measureEchoes (c.mode, rate, c.seconds);
            ASSERT_FALSE (d.leftMs.empty());
            const auto [minL, maxL] = std::minmax_element (d.leftMs.begin(), d.leftMs.end());
            const auto [minR, maxR] = std::minmax_element (d.rightMs.begin(), d.rightMs.end());

            // The low-pass adds well under 0.05 ms of group delay.
            const double slack = 0.05;
            for (double v : { *minL, *minR })
            {
                EXPECT_GT (v, c.minMs - slack) << "mode " << c.mode << " at " << rate;
                EXPECT_LT (v, c.minMs + c.reachMs) << "mode " << c.mode << " at " << rate;
            }
            for (double v : { *maxL, *maxR })
            {
                EXPECT_LT (v, c.maxMs + slack) << "mode " << c.mode << " at " << rate;
                EXPECT_GT (v, c.maxMs - c.reachMs) << "mode " << c.mode << " at " << rate;
            }

            for (size_t i = 0; i < d.leftMs.size(); ++i)
                ASSERT_NEAR (d.leftMs[i] + d.rightMs[i], 9.2, c.sumMs) << "mode " << c.mode << " echo " << i;
        }
    }
}

TEST (BbdChorus, WetLevelGlidesInWithATwelveMillisecondTimeConstant)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        BbdChorus chorus;
        chorus.prepare (rate);
        int n = 0;
        while (chorus.wet < 0.5f && n < (int) rate)
        {
            float l = 0.0f, r = 0.0f;
            chorus.process (l, r, 1);
            ++n;
        }
        EXPECT_NEAR (n * 1000.0 / rate, 8.32, 0.05) << rate;
    }
}

// After switching off, the wet signal fades out and then the chorus becomes
// an exact bypass once the wet level falls below 0.0005 (about 91 ms).
TEST (BbdChorus, SwitchingOffFadesOutThenBypassesExactly)
{
    BbdChorus chorus;
    chorus.prepare (44100.0);
    const size_t onSamples = 13230; // 0.3 s in mode I
    const auto x = noise (onSamples + 44100, 3);
    const auto out = run (chorus, x, [&] (size_t i) { return i < onSamples ? 1 : 0; });

    size_t lastDifferent = 0;
    for (size_t i = onSamples; i < x.size(); ++i)
        if (out.left[i] != x[i] || out.right[i] != x[i])
            lastDifferent = i;

    const double fadeMs = (double) (lastDifferent + 1 - onSamples) * 1000.0 / 44100.0;
    EXPECT_NEAR (fadeMs, 91.2, 1.0);

    // Halfway through the fade the chorus is still clearly audible.
    const size_t mid = onSamples + 441;
    double diff = 0.0;
    for (size_t i = mid; i < mid + 441; ++i)
        diff += std::abs (out.left[i] - x[i]);
    EXPECT_GT (diff / 441.0, 0.01);
}

TEST (BbdChorus, ModesOutsideTheRangeActAsTheNearestMode)
{
    const auto x = noise (22050, 4);
    struct Case
    {
        int given, same;
    };
    for (const auto& c : { Case { -1, 0 }, Case { 5, 3 }, Case { 100, 3 } })
    {
        BbdChorus a, b;
        a.prepare (44100.0);
        b.prepare (44100.0);
        const auto outA = run (a, x, [&] (size_t) { return c.given; });
        const auto outB = run (b, x, [&] (size_t) { return c.same; });
        EXPECT_EQ (outA.left, outB.left) << c.given;
        EXPECT_EQ (outA.right, outB.right) << c.given;
    }
}

TEST (BbdChorus, ConstantInputComesOutWithTheModeGain)
{
    struct Case
    {
        int mode;
        float gain;
    };
    for (const auto& c : { Case { 1, 1.22f }, Case { 2, 1.25f }, Case { 3, 1.28f } })
    {
        BbdChorus chorus;
        chorus.prepare (44100.0);
        const std::vector<float> dc (22050, 0.2f);
        const auto out = run (chorus, dc, [&] (size_t) { return c.mode; });
        EXPECT_NEAR (out.left.back(), 0.2f * c.gain, 1.0e-4f) << c.mode;
        EXPECT_NEAR (out.right.back(), 0.2f * c.gain, 1.0e-4f) << c.mode;
    }
}

// A NaN or infinity at the input gives a silent sample but must not stay in
// the lines or filters: afterwards the chorus sounds like one that never saw it.
TEST (BbdChorus, NonFiniteInputDoesNotLatch)
{
    const auto x = noise (44100, 5);
    BbdChorus clean, hit;
    clean.prepare (44100.0);
    hit.prepare (44100.0);
    const auto expected = run (clean, x, [] (size_t) { return 3; });

    std::vector<float> outL (x.size()), outR (x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        float l = x[i], r = x[i];
        if (i == 1000)
            l = std::numeric_limits<float>::quiet_NaN();
        if (i == 1500)
            r = std::numeric_limits<float>::infinity();
        hit.process (l, r, 3);
        outL[i] = l;
        outR[i] = r;
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << i;
    }

    double worst = 0.0;
    for (size_t i = 22050; i < x.size(); ++i)
        worst = std::max ({ worst, (double) std::abs (outL[i] - expected.left[i]),
                            (double) std::abs (outR[i] - expected.right[i]) });
    EXPECT_LT (worst, 1.0e-5);
}

// A bad sample is one silent input sample and nothing more: the echoes of
// what came before it keep sounding, exactly as if a zero had come instead.
TEST (BbdChorus, NonFiniteSampleKeepsTheTail)
{
    auto x = noise (4410, 8);
    x.resize (8820, 0.0f); // then silence, in which only the tail sounds
    const size_t bad = 4420;

    for (float value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        BbdChorus zeroed, hit;
        zeroed.prepare (44100.0);
        hit.prepare (44100.0);
        const auto expected = run (zeroed, x, [] (size_t) { return 1; });

        Stereo out;
        for (size_t i = 0; i < x.size(); ++i)
        {
            float l = i == bad ? value : x[i];
            float r = i == bad ? -value : x[i];
            hit.process (l, r, 1);
            out.left.push_back (l);
            out.right.push_back (r);
        }

        EXPECT_EQ (out.left, expected.left);
        EXPECT_EQ (out.right, expected.right);

        // The tail after the bad sample is there to keep.
        double tail = 0.0;
        for (size_t i = bad; i < bad + 200; ++i)
            tail = std::max (tail, (double) std::abs (out.left[i]));
        EXPECT_GT (tail, 0.01);
    }
}

TEST (BbdChorus, RateOfZeroFallsBackTo44100)
{
    BbdChorus zero, reference;
    zero.prepare (0.0);
    reference.prepare (44100.0);
    EXPECT_EQ (zero.lineLength, 2710);

    const auto x = noise (8192, 6);
    const auto a = run (zero, x, [] (size_t) { return 2; });
    const auto b = run (reference, x, [] (size_t) { return 2; });
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

TEST (BbdChorus, ProcessingAllocatesNothing)
{
    BbdChorus chorus;
    chorus.prepare (48000.0);
    const auto x = noise (48000, 7);

    tyvtest::AllocationCounter counter;
    float sum = 0.0f;
    for (size_t i = 0; i < x.size(); ++i)
    {
        float l = x[i], r = -x[i];
        chorus.process (l, r, (int) (i / 12000) % 4);
        sum += l + r;
    }
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_TRUE (std::isfinite (sum));
}
