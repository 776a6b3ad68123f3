/*
 * Checks exp2, log2, pow, sine and tanh on packs of 1, 4, 8 and 16 floats. Two tables name a
 * function by enumerator together with its arguments; runOnWidth turns a run-time width into a
 * lane type, runOn walks the inputs a pack at a time, apply picks the function, and reference
 * computes the value to compare with. One test bounds the worst error over random inputs, one
 * checks limits, exact values and NaN, and the last holds the two forms of tanh to the same bits.
 */
#include <gtest/gtest.h>

#include "dsp/lanes/LaneMath.h"
#include "support/TestNames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

using namespace lanes;

// The lane-wide special functions against the library in double precision,
// on every lane width, over the ranges the voices feed them and beyond.
namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
const float quietNan = std::numeric_limits<float>::quiet_NaN();

// One function of one or two float lanes, on every width.
enum class Function
{
    exp2,
    log2,
    pow,
    sinTurns,
    // Takes an angle in radians, where sinTurns counts whole turns: a quarter turn is 1.5707963
    // here and 0.25 there.
    sinOneTurn,
    tanh,
    tanhMostlyNear
};

// The choice is made at run time so that one table can mix functions. Only pow uses y; a new
// enumerator needs a case here and in reference, or both hand x back and the comparison passes
// without testing anything.
template <typename V>
V apply (Function f, V x, V y)
{
    switch (f)
    {
        case Function::exp2: return exp2Lanes (x);
        case Function::log2: return log2Lanes (x);
        case Function::pow: return powLanes (x, y);
        case Function::sinTurns: return sinTurnsLanes (x);
        case Function::sinOneTurn: return sinOneTurnLanes (x);
        case Function::tanh: return tanhLanes (x);
        case Function::tanhMostlyNear: return tanhLanesMostlyNear (x);
    }
    return x;
}

// The float arguments widen to double exactly, so the result differs from the true value by far
// less than the tolerances of about 1e-7.
double reference (Function f, double x, double y)
{
    switch (f)
    {
        case Function::exp2: return std::exp2 (x);
        case Function::log2: return std::log2 (x);
        case Function::pow: return std::pow (x, y);
        case Function::sinTurns:
        {
            // Folded to a quarter turn first, as exactly as the float phase
            // allows, so that the zeros are zeros.
            if (x == 0.0)
                return x; // with its sign
            // For x = 0.75 the nearest whole number is 1, so t = -0.25 and a = 0.25, and the sine
            // of a quarter turn with t's sign gives -1. For x = 0.5 the tie rounds to 0, a = 0.5
            // folds to 0 and the result is exactly 0, which sin of a rounded pi would not be. An
            // infinite x makes t a NaN, which carries through.
            const double t = x - std::nearbyint (x), a = std::abs (t);
            return std::copysign (std::sin (6.283185307179586 * std::min (a, 0.5 - a)), t);
        }
        case Function::sinOneTurn: return std::sin (x);
        case Function::tanh:
        case Function::tanhMostlyNear: return std::tanh (x);
    }
    return x;
}

// f on n inputs through lanes of width W, W at a time.
template <typename V>
std::vector<float> runOn (Function f, const std::vector<float>& x, const std::vector<float>& y)
{
    using L = Wide<V>;
    constexpr int W = L::width;
    // Inputs past the last full pack are not computed and stay 0 here, so callers pass a multiple
    // of 16. y is loaded for every function, used or not, and must be as long as x.
    std::vector<float> out (x.size());
    for (size_t i = 0; i + W <= x.size(); i += W)
        L::store (apply (f, L::load (&x[i]), L::load (&y[i])), &out[i]);
    return out;
}

// A lane type is fixed at compile time, so each width needs its own instance of runOn. Any width
// not listed runs as 16.
std::vector<float> runOnWidth (int width, Function f, const std::vector<float>& x, const std::vector<float>& y)
{
    switch (width)
    {
        case 1: return runOn<F1> (f, x, y);
        case 4: return runOn<F4> (f, x, y);
        case 8: return runOn<F8> (f, x, y);
        default: return runOn<F16> (f, x, y);
    }
}

struct Range
{
    const char* name;
    Function function;
    float low, high;        // x drawn uniformly from here
    float yLow, yHigh;      // and y, for pow
    double tolerance;       // largest error allowed, relative to max(|exact|, floor)
    // With 0 the error is purely relative. With 1 it is absolute wherever the exact value is below
    // 1 in size, as for sines near their zeros: an exact 0.001 may then be off by the whole
    // tolerance. A tiny floor such as 1e-30 keeps the error relative but avoids dividing by an
    // exact 0.
    double floor;
};

// GoogleTest finds this by the argument's namespace and prints the name in place of the struct's
// bytes.
void PrintTo (const Range& r, std::ostream* os)
{
    *os << r.name;
}

// One float step is at most 2^-23, about 1.2e-7, of the value, so these tolerances allow an error
// of one to three steps. The exp2 range keeps its results normal and finite: below -126 they turn
// subnormal, at 128 they overflow. A log2 row needs a positive low end, because the test takes the
// logarithm of both ends.
const Range ranges[] = {
    { "exp2 over the whole range", Function::exp2, -125.9f, 127.9f, 0, 0, 1.5e-7, 0.0 },
    { "exp2 near 0", Function::exp2, -1.0f, 1.0f, 0, 0, 1.5e-7, 0.0 },
    { "log2 of a wide spread", Function::log2, 1.0e-30f, 1.0e30f, 0, 0, 1.5e-7, 1.0 },
    { "log2 around 1", Function::log2, 0.5f, 2.0f, 0, 0, 2.5e-7, 1.0e-6 },
    { "pow of a warp's phase", Function::pow, 0.0f, 1.0f, 1.0f, 4.2f, 3.0e-7, 1.0e-30 },
    { "pow of a wide base", Function::pow, 0.0f, 1000.0f, -3.0f, 3.0f, 3.0e-7, 1.0e-30 },
    { "pow of a tiny base", Function::pow, 1.0e-30f, 1.0e-20f, 0.5f, 1.5f, 3.0e-7, 1.0e-30 },
    { "sine of a turn", Function::sinTurns, -1.0f, 1.0f, 0, 0, 2.0e-7, 1.0 },
    { "sine of many turns", Function::sinTurns, -1000.0f, 1000.0f, 0, 0, 2.0e-7, 1.0 },
    { "sine of an angle of up to a turn", Function::sinOneTurn, 0.0f, 6.2831853f, 0, 0, 2.0e-7, 1.0e-30 },
    { "tanh near 0", Function::tanh, -1.0f, 1.0f, 0, 0, 2.0e-7, 1.0e-30 },
    { "tanh of loud signals", Function::tanh, -30.0f, 30.0f, 0, 0, 2.0e-7, 1.0e-30 },
    { "mostly near tanh of quiet signals", Function::tanhMostlyNear, -0.62f, 0.62f, 0, 0, 2.0e-7, 1.0e-30 },
    { "mostly near tanh of loud signals", Function::tanhMostlyNear, -30.0f, 30.0f, 0, 0, 2.0e-7, 1.0e-30 },
};

class LaneMathRange : public testing::TestWithParam<Range>
{
};
} // namespace

TEST_P (LaneMathRange, StaysNearTheLibraryOnEveryWidth)
{
    const Range& r = GetParam();
    // A fixed seed gives every run the same inputs, so a reported worst x comes up again.
    std::mt19937 random (17);
    std::uniform_real_distribution<float> xs (r.low, r.high), ys (r.yLow, r.yHigh);
    // 65536 is a multiple of every width, so no input is left over at the end of runOn.
    constexpr size_t n = 1 << 16;
    std::vector<float> x (n), y (n);
    for (size_t i = 0; i < n; ++i)
    {
        x[i] = xs (random);
        y[i] = ys (random);
    }
    // Logarithms over decades, not mostly the top one.
    if (r.function == Function::log2)
        for (auto& v : x)
            v = std::exp2 (std::uniform_real_distribution<float> (std::log2 (r.low), std::log2 (r.high)) (random));

    for (const int width : { 1, 4, 8, 16 })
    {
        const std::vector<float> out = runOnWidth (width, r.function, x, y);
        double worst = 0.0;
        size_t worstAt = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const double exact = reference (r.function, x[i], y[i]);
            // If the exact value is 8 and the lanes give the next float up, the difference of
            // 9.5e-7 over 8 is 1.2e-7, which passes a tolerance of 1.5e-7; two steps, 2.4e-7,
            // would not.
            const double error = std::abs ((double) out[i] - exact) / std::max (std::abs (exact), r.floor);
            if (! (error <= worst))
            {
                worst = error;
                worstAt = i;
            }
        }
        // An expectation rather than an assertion, so that the remaining widths still run and
        // report after one fails.
        EXPECT_LE (worst, r.tolerance) << width << " lanes, worst at x = " << x[worstAt] << ", y = " << y[worstAt] << ": "
                                       << out[worstAt] << " for " << reference (r.function, x[worstAt], y[worstAt]);
    }
}

INSTANTIATE_TEST_SUITE_P (Ranges, LaneMathRange, testing::ValuesIn (ranges),
                          [] (const testing::TestParamInfo<Range>& param) {
                              // Test names may not hold spaces and must differ within the suite,
                              // so two rows must not come down to the same identifier.
                              return tyvtest::identifierWords (param.param.name, false);
                          });

namespace
{
// Arguments where the library gives a limit, a NaN or an exact value.
struct Edge
{
    const char* name;
    Function function;
    float x, y;
};

void PrintTo (const Edge& e, std::ostream* os)
{
    *os << e.name;
}

// A row gives arguments only, as the expected value comes from reference. Several pow rows have
// the answer 1 in spite of a NaN or an infinity: NaN to the 0th, 1 to NaN and minus 1 to infinity.
const Edge edges[] = {
    { "exp2 of 0 is 1", Function::exp2, 0.0f, 0 },
    { "exp2 of a whole number is exact", Function::exp2, -20.0f, 0 },
    { "exp2 just below the top", Function::exp2, 127.5f, 0 },
    { "exp2 overflows at 128", Function::exp2, 128.0f, 0 },
    { "exp2 of inf", Function::exp2, inf, 0 },
    { "exp2 of minus inf", Function::exp2, -inf, 0 },
    { "exp2 of NaN", Function::exp2, quietNan, 0 },
    { "log2 of 1 is 0", Function::log2, 1.0f, 0 },
    { "log2 of a power of two", Function::log2, 0.125f, 0 },
    { "log2 of 0", Function::log2, 0.0f, 0 },
    { "log2 of minus 0", Function::log2, -0.0f, 0 },
    { "log2 of a negative number", Function::log2, -2.0f, 0 },
    { "log2 of a subnormal", Function::log2, 1.0e-40f, 0 },
    { "log2 of the largest float", Function::log2, 3.4028235e38f, 0 },
    { "log2 of inf", Function::log2, inf, 0 },
    { "log2 of NaN", Function::log2, quietNan, 0 },
    { "pow of 0 to a positive power", Function::pow, 0.0f, 4.2f },
    { "pow of 0 to a negative power", Function::pow, 0.0f, -1.5f },
    { "pow to the 0th", Function::pow, 0.0f, 0.0f },
    { "pow of NaN to the 0th", Function::pow, quietNan, 0.0f },
    { "pow of 1 to NaN", Function::pow, 1.0f, quietNan },
    { "pow of minus 1 to inf", Function::pow, -1.0f, inf },
    { "pow of a negative base to an odd power", Function::pow, -2.0f, 3.0f },
    { "pow of a negative base to an even power", Function::pow, -2.0f, -4.0f },
    { "pow of a negative base to a fraction", Function::pow, -2.0f, 0.5f },
    { "pow of minus 0 to an odd power", Function::pow, -0.0f, 3.0f },
    { "pow of minus 0 to a negative odd power", Function::pow, -0.0f, -1.0f },
    { "pow of a huge base", Function::pow, 1.0e30f, 2.0f },
    { "pow of inf", Function::pow, inf, 0.5f },
    { "pow of inf to a negative power", Function::pow, inf, -0.5f },
    { "pow of a small base to inf", Function::pow, 0.5f, inf },
    { "pow of NaN", Function::pow, quietNan, 2.0f },
    { "sine at half a turn", Function::sinTurns, 0.5f, 0 },
    { "sine at a quarter turn", Function::sinTurns, 0.25f, 0 },
    { "sine at minus 0", Function::sinTurns, -0.0f, 0 },
    { "sine of a huge phase", Function::sinTurns, 3.0e9f, 0 },
    { "sine of inf", Function::sinTurns, inf, 0 },
    { "sine of NaN", Function::sinTurns, quietNan, 0 },
    { "sine of no angle", Function::sinOneTurn, 0.0f, 0 },
    { "sine just below a quarter turn's angle", Function::sinOneTurn, 1.57079625f, 0 },
    { "sine at pi's float", Function::sinOneTurn, 3.14159274f, 0 },
    { "sine at the float below pi", Function::sinOneTurn, 3.14159250f, 0 },
    { "sine at two pi's float", Function::sinOneTurn, 6.28318548f, 0 },
    { "tanh of 0", Function::tanh, 0.0f, 0 },
    { "tanh of minus 0", Function::tanh, -0.0f, 0 },
    { "tanh at the seam", Function::tanh, 0.625f, 0 },
    { "tanh of a huge input", Function::tanh, -1.0e30f, 0 },
    { "tanh of inf", Function::tanh, inf, 0 },
    { "tanh of NaN", Function::tanh, quietNan, 0 },
    { "mostly near tanh of minus 0", Function::tanhMostlyNear, -0.0f, 0 },
    { "mostly near tanh just below the seam", Function::tanhMostlyNear, 0.62499994f, 0 },
    { "mostly near tanh at the seam", Function::tanhMostlyNear, -0.625f, 0 },
    { "mostly near tanh of inf", Function::tanhMostlyNear, inf, 0 },
    { "mostly near tanh of NaN", Function::tanhMostlyNear, quietNan, 0 },
};

class LaneMathEdge : public testing::TestWithParam<Edge>
{
};
} // namespace

TEST_P (LaneMathEdge, GivesTheLibrarysValueOrLimit)
{
    const Edge& e = GetParam();
    // Narrowing to float makes the limits: 2^128 and 1e60 are finite in double but become infinity
    // here, as the lanes should give.
    const float expected = (float) reference (e.function, e.x, e.y);
    for (const int width : { 1, 4, 8, 16 })
    {
        // Sixteen copies fill the widest pack, so the argument has no ordinary neighbours and lane
        // 0 stands for the rest.
        const std::vector<float> x (16, e.x), y (16, e.y);
        const float got = runOnWidth (width, e.function, x, y)[0];
        if (std::isnan (expected))
        {
            EXPECT_TRUE (std::isnan (got)) << width << " lanes: " << got;
        }
        else if (std::isinf (expected) || expected == 0.0f)
        {
            EXPECT_EQ (got, expected) << width << " lanes";
            // The comparison above takes 0 and minus 0 as equal, so the sign needs a check of its
            // own.
            EXPECT_EQ (std::signbit (got), std::signbit (expected)) << width << " lanes: " << got;
        }
        else
        {
            // The expected value is finite and not 0 here, so the ratio is defined. A ratio one
            // float step above 1 is off by 1.2e-7 and passes; two steps, 2.4e-7, fail.
            EXPECT_NEAR (got / expected, 1.0, 2.0e-7) << width << " lanes: " << got << " for " << expected;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Edges, LaneMathEdge, testing::ValuesIn (edges),
                          [] (const testing::TestParamInfo<Edge>& param) {
                              return tyvtest::identifierWords (param.param.name, false);
                          });

// The cheaper tanh must give tanhLanes' values bit for bit, whether a group
// lies all below the seam, straddles it, or holds a NaN.
TEST (LaneMath, MostlyNearTanhGivesTanhLanesBitForBit)
{
    std::mt19937 random (29);
    // The quiet draws stay within the seam at 0.625 in size, while the loud ones can fall on
    // either side of it.
    std::uniform_real_distribution<float> quiet (-0.625f, 0.625f), loud (-4.0f, 4.0f);
    constexpr size_t n = 1 << 14;
    std::vector<float> x (n), unused (n, 0.0f);
    for (size_t i = 0; i < n; ++i)
    {
        // Stretches of quiet groups between mixed ones.
        const bool mixed = (i / 64) % 3 == 2;
        // Indices 0 to 127 are quiet and 128 to 191 mixed, where 130, 135 and so on draw from the
        // loud range. Stretches of 64 start on a pack boundary at every width, so no pack spans
        // two of them.
        x[i] = mixed && i % 5 == 0 ? loud (random) : quiet (random);
    }
    // Set after the loop, which would overwrite it. Index 16381 lies in a quiet stretch, so the
    // NaN shares its pack with values below the seam.
    x[n - 3] = quietNan;
    // Comparing bits tells minus 0 from 0, so a lost sign shows up.
    x[100] = -0.0f;
    // The seam itself in groups that are otherwise quiet.
    x[200] = 0.625f;
    // Indices 200 and 229 fall in different packs at every width, so each sign of the seam is met
    // without the other.
    x[229] = -0.625f;
    for (const int width : { 1, 4, 8, 16 })
    {
        const std::vector<float> cheap = runOnWidth (width, Function::tanhMostlyNear, x, unused);
        const std::vector<float> full = runOnWidth (width, Function::tanh, x, unused);
        // NaNs need only both be NaN, since their bits may differ; every other value must match to
        // the last bit, and the first that does not ends the test.
        for (size_t i = 0; i < n; ++i)
            if (std::isnan (full[i]))
                EXPECT_TRUE (std::isnan (cheap[i])) << width << " lanes at " << i;
            else
                ASSERT_EQ (std::memcmp (&cheap[i], &full[i], sizeof (float)), 0)
                    << width << " lanes at x = " << x[i] << ": " << cheap[i] << " for " << full[i];
    }
}
