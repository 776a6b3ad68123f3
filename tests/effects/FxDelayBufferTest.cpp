#include <gtest/gtest.h>

#include "effects/FxDelayBuffer.h"

#include <cmath>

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
