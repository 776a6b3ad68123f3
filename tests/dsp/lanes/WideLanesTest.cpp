#include <gtest/gtest.h>

#include "dsp/core/FastMath.h"
#include "dsp/lanes/WideLanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

using namespace lanes;

namespace
{
int64_t ulpDistance (double a, double b)
{
    int64_t x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    return x > y ? x - y : y - x;
}

} // namespace

// The voices' saturators difference this logarithm over tiny steps, so it
// must land where the library does: on its result or one unit beside it.
TEST (WideLanes, Log1pRoundsLikeTheLibrary)
{
    std::mt19937_64 random (7);
    std::uniform_real_distribution<double> spread (0.0, 4.0);
    int64_t worst = 0;
    int differing = 0;
    constexpr int draws = 200000;
    for (int n = 0; n < draws; n += 4)
    {
        double in[4], out[4];
        for (int i = 0; i < 4; ++i)
            in[i] = std::ldexp (spread (random), -(int) ((n / 4 + i) % 40)); // tiny values too
        storeD (lanes::log1p (loadD (in)), out);
        for (int i = 0; i < 4; ++i)
        {
            const int64_t d = ulpDistance (out[i], std::log1p (in[i]));
            worst = std::max (worst, d);
            differing += d != 0 ? 1 : 0;
        }
    }
    EXPECT_LE (worst, 1);
    EXPECT_LT (differing, draws / 100);

    // The exact points: 0 and the ends of the reduction.
    const double edges[4] = { 0.0, 0.41421353816986084, 1.0, 3.0 };
    double out[4];
    storeD (lanes::log1p (loadD (edges)), out);
    for (int i = 0; i < 4; ++i)
        EXPECT_LE (ulpDistance (out[i], std::log1p (edges[i])), 1) << edges[i];
}

// The saturators' shorter form, over the range they use it on: a unit or
// two from the library at most, which the float they keep the result in
// cannot tell apart.
TEST (WideLanes, Log1pShortStaysWithinTwoUnitsUpToThree)
{
    std::mt19937_64 random (11);
    std::uniform_real_distribution<double> spread (0.0, 3.0);
    int64_t worst = 0;
    for (int n = 0; n < 200000; n += 4)
    {
        double in[4], out[4];
        for (int i = 0; i < 4; ++i)
            in[i] = std::ldexp (spread (random), -(int) ((n / 4 + i) % 30));
        storeD (lanes::log1pShort (loadD (in)), out);
        for (int i = 0; i < 4; ++i)
            worst = std::max (worst, ulpDistance (out[i], std::log1p (in[i])));
    }
    EXPECT_LE (worst, 2);

    const double edges[4] = { 0.0, 0.41421353816986084, 1.0, 3.0 };
    double out[4];
    storeD (lanes::log1pShort (loadD (edges)), out);
    for (int i = 0; i < 4; ++i)
        EXPECT_LE (ulpDistance (out[i], std::log1p (edges[i])), 2) << edges[i];
}

TEST (WideLanes, SinTwoPiIsTheScalarOneLaneByLane)
{
    const double phases[] = { 0.0, 0.125, 0.25, 0.5, 0.75, -0.3, 1.7, 123.456, -0.5, 0.999999 };
    for (double p : phases)
    {
        double out[4];
        storeD (lanes::sinTwoPi (splatD (p)), out);
        EXPECT_EQ (out[0], fastmath::sinTwoPi (p)) << p;
        EXPECT_EQ (std::signbit (out[0]), std::signbit (fastmath::sinTwoPi (p))) << p;
    }
}

TEST (WideLanes, ExpNegativeIsWithinTwoUnits)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<float> spread (-90.0f, 0.0f);
    for (int n = 0; n < 100000; ++n)
    {
        const float x = n % 2 == 0 ? spread (random) : spread (random) * 0.001f;
        float out[4];
        store (expNegative (splat (x)), out);
        const double exact = std::exp ((double) x);
        if (exact < 1.0e-37)
            EXPECT_LT (out[0], 1.0e-37f);
        else
            EXPECT_NEAR (out[0] / exact, 1.0, 2.5e-7) << x;
    }
    float out[4];
    store (expNegative (make (0.0f, -100.0f, std::nanf (""), 5.0f)), out);
    EXPECT_EQ (out[0], 1.0f);
    EXPECT_EQ (out[1], 0.0f);
    EXPECT_TRUE (std::isnan (out[2]));
    EXPECT_EQ (out[3], 1.0f);
}
