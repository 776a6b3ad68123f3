#include <gtest/gtest.h>

#include "effects/FxDelayBuffer.h"

#include <algorithm>
#include <cmath>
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
