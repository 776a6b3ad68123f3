#include <gtest/gtest.h>

#include "effects/FxDelayBuffer.h"
#include "effects/FxModule.h"
#include "effects/modules/GrainRuns.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

TEST (FxDelayBuffer, ClearedBufferReadsAsSilenceUntilRewritten)
{
    FxDelayBuffer b;
    b.prepare (8);
    for (int i = 1; i <= 20; ++i)
        b.push ((float) i);

    EXPECT_EQ (b.tap (0), 20.0f);
    EXPECT_EQ (b.tap (7), 13.0f);
    EXPECT_EQ (b.tap (8), 0.0f) << "beyond the length";

    b.clear();
    for (int d = 0; d < 8; ++d)
        EXPECT_EQ (b.tap (d), 0.0f);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (b.at (i), 0.0f);

    b.push (5.0f);
    b.push (6.0f);
    EXPECT_EQ (b.tap (0), 6.0f);
    EXPECT_EQ (b.tap (1), 5.0f);
    EXPECT_EQ (b.tap (2), 0.0f) << "old audio must not come back after a clear";
    EXPECT_EQ (b.at (0), 5.0f);
    EXPECT_EQ (b.at (2), 0.0f);
}

TEST (FxDelayBuffer, CubicTapFollowsARamp)
{
    FxDelayBuffer b;
    b.prepare (64);
    for (int i = 0; i < 64; ++i)
        b.push ((float) i);

    // A ramp is reproduced exactly by the cubic read at any fraction.
    EXPECT_NEAR (b.tapCubic (10.25), 63.0f - 10.25f, 1.0e-4f);
    EXPECT_NEAR (b.tapCubic (3.5), 63.0f - 3.5f, 1.0e-4f);
    EXPECT_EQ (b.tapCubic (-1.0), 0.0f);
    EXPECT_EQ (b.tapCubic (std::nan ("")), 0.0f);
}

TEST (FxDelayBuffer, CubicTapBeyondTheBufferIsSilent)
{
    FxDelayBuffer b;
    b.prepare (64);
    for (int i = 0; i < 200; ++i)
        b.push (1.0f);

    EXPECT_EQ (b.tapCubic (62.0), 1.0f) << "the oldest neighbours still inside";
    for (double delay : { 66.0, 1.0e6, 2147483648.0, 1.0e30, (double) INFINITY })
        EXPECT_EQ (b.tapCubic (delay), 0.0f) << delay;
}

TEST (FxDelayBuffer, UnpreparedBufferIsInert)
{
    FxDelayBuffer b;
    b.push (1.0f);
    EXPECT_TRUE (b.empty());
    EXPECT_EQ (b.tap (0), 0.0f);
    EXPECT_EQ (b.tapCubic (0.5), 0.0f);
    EXPECT_EQ (b.at (3), 0.0f);
}

namespace
{
// A buffer of `length` after `pushes` pushes of a ramp (1, 2, 3, ...), cleared
// after `clearAfter` of them when that is not negative.
FxDelayBuffer rampBuffer (int length, int pushes, int clearAfter, float scale)
{
    FxDelayBuffer b;
    b.prepare (length);
    for (int i = 0; i < pushes; ++i)
    {
        if (i == clearAfter)
            b.clear();
        b.push (scale * (float) (i + 1));
    }
    return b;
}

struct BufferState
{
    const char* name;
    int pushes, clearAfter;
};

// Empty, partly written, just full, wrapped many times, and partly
// rewritten after a clear that left older audio in place.
constexpr BufferState bufferStates[] = {
    { "empty", 0, -1 }, { "partly", 20, -1 }, { "full", 64, -1 }, { "wrapped", 300, -1 }, { "rewritten", 290, 270 },
};
} // namespace

TEST (FxDelayBuffer, PairedCubicTapsReadAsTwoSingleOnes)
{
    for (const auto& state : bufferStates)
    {
        const FxDelayBuffer left = rampBuffer (64, state.pushes, state.clearAfter, 1.0f);
        const FxDelayBuffer right = rampBuffer (64, state.pushes, state.clearAfter, -0.5f);
        for (double delay = -1.0; delay < 70.0; delay += 0.37)
        {
            float l = 1.0e9f, r = 1.0e9f;
            left.tapCubicPair (right, delay, l, r);
            EXPECT_EQ (l, left.tapCubic (delay)) << state.name << ", delay " << delay;
            EXPECT_EQ (r, right.tapCubic (delay)) << state.name << ", delay " << delay;
        }
        float l = 1.0f, r = 1.0f;
        left.tapCubicPair (right, 1.0e30, l, r);
        EXPECT_EQ (l, 0.0f);
        EXPECT_EQ (r, 0.0f);
    }

    // Buffers written apart hold their samples at other places.
    const FxDelayBuffer early = rampBuffer (64, 40, -1, 1.0f), late = rampBuffer (64, 45, -1, 1.0f);
    float a = 0.0f, b = 0.0f;
    early.tapCubicPair (late, 10.5, a, b);
    EXPECT_EQ (a, early.tapCubic (10.5));
    EXPECT_EQ (b, late.tapCubic (10.5));
}

TEST (FxDelayBuffer, TapsAheadAreWhatTheTapsGiveAfterThePushes)
{
    for (const auto& state : bufferStates)
    {
        for (int delay : { -1, 0, 1, 5, 19, 20, 21, 40, 63, 64, 100 })
        {
            const int count = std::max (1, delay + 1);
            FxDelayBuffer b = rampBuffer (64, state.pushes, state.clearAfter, 1.0f);
            std::vector<float> ahead ((size_t) count);
            b.tapAhead (delay, ahead.data(), count);
            for (int t = 0; t < count; ++t)
            {
                EXPECT_EQ (ahead[(size_t) t], b.tap (delay)) << state.name << ", delay " << delay << ", push " << t;
                b.push (1000.0f + (float) t);
            }
        }
    }
}

TEST (FxDelayBuffer, RunOfPushesIsThePushesOneByOne)
{
    // Runs that stop short of the end, land on it, wrap, and outgrow the ring.
    for (const auto& state : bufferStates)
    {
        for (int count : { 0, 1, 7, 44, 63, 64, 65, 150 })
        {
            FxDelayBuffer run = rampBuffer (64, state.pushes, state.clearAfter, 1.0f);
            FxDelayBuffer single = run;
            std::vector<float> x ((size_t) count);
            for (int t = 0; t < count; ++t)
                x[(size_t) t] = -1.0f - (float) t;
            run.pushRun (x.data(), count);
            for (float v : x)
                single.push (v);

            EXPECT_EQ (run.writePosition(), single.writePosition()) << state.name << ", " << count;
            EXPECT_EQ (run.writtenCount(), single.writtenCount()) << state.name << ", " << count;
            for (int d = 0; d < 66; ++d)
                EXPECT_EQ (run.tap (d), single.tap (d)) << state.name << ", " << count << " pushes, tap " << d;
        }
    }

    FxDelayBuffer unprepared;
    const float x[2] { 1.0f, 2.0f };
    unprepared.pushRun (x, 2);
    EXPECT_TRUE (unprepared.empty());
}

namespace
{
// A ring of `length` after `pushes` pushes of noise (with a NaN, an infinity
// and a huge value among them), cleared after `clearAfter` of them when that
// is not negative.
FxDelayBuffer noiseBuffer (int length, int pushes, int clearAfter, uint32_t seed)
{
    FxDelayBuffer b;
    b.prepare (length);
    FxRandom noise { seed };
    for (int i = 0; i < pushes; ++i)
    {
        if (i == clearAfter)
            b.clear();
        float x = (float) (noise.next() >> 8) / 16777216.0f - 0.5f;
        if (i % 97 == 41)
            x = (i / 97) % 3 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                  : ((i / 97) % 3 == 1 ? std::numeric_limits<float>::infinity() : 1.0e30f);
        b.push (x);
    }
    return b;
}

bool sameOrBothNaN (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0 || (std::isnan (a) && std::isnan (b));
}
} // namespace

// A grain's cubic reads over a piece, worked out four frames at a time where
// they lie in written audio on one side of the ring's seam, and as silence
// where they lie behind all of it, must give the reads of the frames one at
// a time, to the bit: with the delay holding still, moving away from the
// head or towards it by whole and fractional steps, near the oldest written
// sample, across the seam at every place of the head, and over pieces long
// enough to be cut where they cross the seam or the oldest sample.
TEST (FxDelayBuffer, GrainCubicReadsOverAPieceAreTheFramesOneByOne)
{
    std::vector<std::pair<int, int>> states { { 20, -1 }, { 64, -1 }, { 290, 270 } };
    for (int pushes = 300; pushes < 364; pushes += 3)
        states.push_back ({ pushes, -1 });

    int straight = 0;
    for (const auto& [pushes, clearAfter] : states)
    {
        const FxDelayBuffer left = noiseBuffer (64, pushes, clearAfter, 11u), right = noiseBuffer (64, pushes, clearAfter, 29u);
        const fxtools::GrainTape a (left), b (right);
        for (double start : { 0.5, 1.0, 1.25, 7.5, 30.01, 55.3 })
            for (double step : { 0.0, 0.5, -0.5, 1.0, 2.0, -1.0, 1.4983, -0.0254 })
                for (double age : { 0.0, 3.0 })
                    for (int count : { 1, 3, 4, 7, 13, 40 })
                    {
                        float windows[40], valuesA[40], valuesB[40], ignored[40];
                        for (int k = 0; k < count; ++k)
                            windows[k] = 0.1f + 0.02f * (float) k;
                        fxtools::cubicPairReads (a, b, start, age, step, windows, count, valuesA, valuesB);
                        const fxtools::GrainCubicReads reads { a, b, start, age, step, windows, ignored, ignored };
                        straight += reads.straight (0, count) ? 1 : 0;
                        for (int k = 0; k < count; ++k)
                        {
                            const double delay = start + (age + (double) k) * step;
                            float readA, readB;
                            a.cubicPair (b, k + 1, delay > 0.0 ? delay : 0.0, readA, readB);
                            EXPECT_TRUE (sameOrBothNaN (valuesA[k], readA * windows[k]))
                                << pushes << " pushes, start " << start << ", step " << step << ", age " << age
                                << ", frame " << k << " of " << count << ": " << valuesA[k] << " against " << readA * windows[k];
                            EXPECT_TRUE (sameOrBothNaN (valuesB[k], readB * windows[k]))
                                << pushes << " pushes, start " << start << ", step " << step << ", age " << age
                                << ", frame " << k << " of " << count;
                        }
                    }
    }
    // Most pieces find their reads in one straight stretch of the ring.
    EXPECT_GT (straight, 1000);
}
