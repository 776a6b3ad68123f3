#include <gtest/gtest.h>

#include "dsp/core/FastMath.h"
#include "dsp/oscillators/WaveWarp.h"
#include "dsp/lanes/WideLanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// The inline stand-ins must agree with the exact functions to within a few
// units of the last place of a double, over every input the voices give them
// and beyond, so that the float signal paths they feed do not change.

namespace
{
constexpr long double twoPiLong = 6.283185307179586476925286766559L;

// A dense sweep plus the points where the folding and rounding switch.
template <typename Check>
void sweep (double from, double to, int steps, Check check)
{
    for (int i = 0; i <= steps; ++i)
        check (from + (to - from) * (double) i / (double) steps);
}

int64_t ulpDistance (double a, double b)
{
    int64_t x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    return x > y ? x - y : y - x;
}
} // namespace

TEST (FastMath, SinTwoPiMatchesTheExactSineOverManyTurns)
{
    double worst = 0.0;
    const auto check = [&] (double phase) {
        // The reduction to one turn is exact in double; the rest in long double.
        const double turn = phase - std::nearbyint (phase);
        const double exact = (double) std::sin (twoPiLong * (long double) turn);
        worst = std::max (worst, std::abs (fastmath::sinTwoPi (phase) - exact));
    };

    sweep (-3.0, 3.0, 2'000'003, check);
    for (double p : { 0.0, 0.25, 0.5, 0.75, 1.0, -0.25, -0.5, 0.125, 0.375, 0.4999999999, 0.5000000001, 1.0e-12,
                      -1.0e-12, 0.2500000001, 0.7499999999, 1234.56789, -98765.4321 })
        check (p);

    EXPECT_LT (worst, 1.0e-15);
    EXPECT_EQ (fastmath::sinTwoPi (0.0), 0.0);
    EXPECT_EQ (fastmath::sinTwoPi (0.5), 0.0);
}

// The output saturator's logarithm: the scalar voice and the voice lanes must
// give the same bits (a voice sounds the same alone or in a group), and both
// stay within two units of the library over the saturator's range, tiny
// arguments and the reduction's edges included.
TEST (FastMath, Log1pShortIsTheLanesOneAndNearTheLibrary)
{
    std::mt19937_64 random (5);
    std::uniform_real_distribution<double> spread (0.0, 3.0);
    std::vector<double> inputs { 0.0, 1.0e-300, 0.41421353816986084, 0.41421356237309503, 0.5, 1.0, 2.0, 3.0 };
    for (int n = 0; n < 100000; ++n)
        inputs.push_back (std::ldexp (spread (random), -(n % 30)));

    int64_t worst = 0, laneMismatches = 0;
    for (const double x : inputs)
    {
        const double scalar = fastmath::log1pShort (x);
        double laneOut[4];
        lanes::storeD (lanes::log1pShort (lanes::splatD (x)), laneOut);
        laneMismatches += ulpDistance (scalar, laneOut[0]) != 0 ? 1 : 0;
        worst = std::max (worst, ulpDistance (scalar, std::log1p (x)));
    }
    EXPECT_EQ (laneMismatches, 0);
    EXPECT_LE (worst, 2);
}

// The saturators' antiderivative stays where the exact one is, across the
// bend at 3 and in the straight part beyond, and keeps its symmetry.
TEST (FastMath, SaturatorAntiderivativeFollowsTheExactOne)
{
    const auto exact = [] (double x) {
        const double a = std::abs (x);
        return a <= 3.0 ? (4.0 / 3.0) * std::log1p (a * a / 3.0) + a * a / 18.0 : a - 3.0 + 2.3483925;
    };
    double worst = 0.0;
    int asymmetric = 0;
    sweep (-8.0, 8.0, 400'001, [&] (double x) {
        const double error = std::abs (AdaaTanh::antiderivative (x) - exact (x)) / std::max (1.0, std::abs (exact (x)));
        worst = std::max (worst, error);
        asymmetric += AdaaTanh::antiderivative (x) != AdaaTanh::antiderivative (-x) ? 1 : 0;
    });
    EXPECT_LT (worst, 1.0e-15);
    EXPECT_EQ (asymmetric, 0);
    EXPECT_EQ (AdaaTanh::antiderivative (0.0), 0.0);
}
