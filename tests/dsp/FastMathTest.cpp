#include <gtest/gtest.h>

#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>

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
