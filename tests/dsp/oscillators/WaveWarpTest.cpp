#include <gtest/gtest.h>

#include "dsp/core/RationalTanh.h"
#include "dsp/oscillators/WaveWarp.h"
#include "support/SignalMeasure.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;

const WarpTable& table()
{
    return WarpTable::instance();
}

// Input level (x > 0) at which a row first turns back: where it starts to fold.
float firstTurn (int row)
{
    float last = table().value (row, 0.0f);
    float lastSlope = 0.0f;
    for (float x = 0.001f; x < 2.5f; x += 0.001f)
    {
        const float v = table().value (row, x);
        const float slope = v - last;
        if (lastSlope != 0.0f && slope * lastSlope < 0.0f)
            return x;
        lastSlope = slope;
        last = v;
    }
    return 99.0f;
}
} // namespace

TEST (WarpTable, HoldsTwentyOneRowsWithAntiderivativesAnchoredAtTheCentre)
{
    const auto& t = table();
    ASSERT_EQ (t.values.size(), (size_t) 86037);
    ASSERT_EQ (t.integrals.size(), (size_t) 86037);
    EXPECT_FLOAT_EQ (t.step, 5.0f / 4096.0f);
    EXPECT_FLOAT_EQ (t.inverseStep, 819.2f);

    for (int row = 0; row < WarpTable::numRows; ++row)
    {
        EXPECT_EQ (t.integrals[(size_t) row * WarpTable::numPoints + WarpTable::centrePoint], 0.0);
        // Every curve is odd, so it passes through 0 and its antiderivative is even.
        EXPECT_NEAR (t.value (row, 0.0f), 0.0f, 1e-6f) << row;
        EXPECT_NEAR (t.integral (row, -1.7f), t.integral (row, 1.7f), 1e-6) << row;
        for (float v : std::vector<float> (t.values.begin() + row * WarpTable::numPoints,
                                           t.values.begin() + (row + 1) * WarpTable::numPoints))
            ASSERT_LE (std::abs (v), 1.02f);
    }
}

TEST (WarpTable, IntegralIsTheAntiderivativeOfTheInterpolatedCurve)
{
    // The slope of integral() must be value() everywhere, including between
    // table points and beyond the ends, where the curve stays flat.
    // Points and step are multiples of 2^-12, so x +- h is exact in float.
    const float h = 1.0f / 1024.0f;
    for (int row : { 0, 7, 20 })
    {
        for (float x : { -3.7f, -2.4990234375f, -1.234375f, -0.0625f, 0.03125f, 0.150390625f, 0.30078125f,
                         0.6103515625f, 2.099609375f, 2.4990234375f, 4.0f })
        {
            const double slope = (table().integral (row, x + h) - table().integral (row, x - h)) / (2.0 * h);
            EXPECT_NEAR (slope, table().value (row, x), 2e-4) << "row " << row << " x " << x;
        }
        EXPECT_EQ (table().value (row, 9.0f), table().value (row, 2.5f));
        EXPECT_EQ (table().value (row, -9.0f), table().value (row, -2.5f));
        EXPECT_NEAR (table().integral (row, 3.5f) - table().integral (row, 2.5f), table().value (row, 2.5f), 1e-9);
    }
}

TEST (WarpTable, HigherRowsFoldAtLowerLevels)
{
    // Row 0 is the gentle fold: it starts downwards through 0 and turns back
    // up at about 0.38; each higher row stretches the input further and turns
    // sooner, so a given level folds more often.
    EXPECT_LT (table().value (0, 0.1f), 0.0f);
    EXPECT_NEAR (firstTurn (0), 0.38f, 0.02f);
    for (int row = 5; row <= 20; row += 5)
        EXPECT_LT (firstTurn (row), firstTurn (row - 5)) << row;
    EXPECT_LT (firstTurn (20), 0.1f);
}

TEST (WarpTable, NanAndHugeInputsStayInsideTheTable)
{
    EXPECT_TRUE (std::isfinite (table().value (20, std::nanf (""))));
    EXPECT_TRUE (std::isfinite (table().value (-4, 1.0e30f)));
    EXPECT_TRUE (std::isfinite (table().integral (99, -1.0e30f)));
}

TEST (WaveWarp, StateAlwaysFollowsTheInput)
{
    for (int mode : { 0, 1, 2, 7 })
        for (float amount : { 0.0f, 0.009f, 0.01f, 3.3f, 10.0f, 25.0f })
        {
            float state = 0.77f;
            for (float x : { 0.1f, -0.4f, -0.4f, 3.0f })
            {
                const float y = waveWarp (state, x, amount, mode);
                EXPECT_EQ (state, x) << "mode " << mode << " amount " << amount;
                EXPECT_TRUE (std::isfinite (y));
            }
        }
}

TEST (WaveWarp, BelowOneHundredthTheSamplePassesUnchanged)
{
    for (int mode : { 0, 1, 2 })
    {
        float state = 0.0f;
        EXPECT_EQ (waveWarp (state, 0.63f, 0.009f, mode), 0.63f);
        EXPECT_EQ (waveWarp (state, -0.2f, -5.0f, mode), -0.2f);
    }

    // At exactly 0.01 "FOLD" is active and reads the first two rows.
    float state = 0.5f;
    const float folded = waveWarp (state, 0.5f, 0.01f, 0);
    const float expected = table().value (0, 0.5f) * 0.98f + table().value (1, 0.5f) * 0.02f;
    EXPECT_NEAR (folded, expected, 1e-5f);
    EXPECT_GT (std::abs (folded - 0.5f), 0.1f);
}

TEST (WaveWarp, FoldOfAConstantLevelIsTheCurveValueWithoutDivision)
{
    for (float level : { -4.0f, -0.8f, 0.0f, 0.35f, 2.5f, 6.0f })
    {
        float state = level;
        const float y = waveWarp (state, level, 10.0f, 0);
        EXPECT_FLOAT_EQ (y, table().value (20, level)) << level; // amount 10 reads row 20 alone
    }
}

TEST (WaveWarp, FoldOfAMovingInputAveragesTheCurveOverTheStep)
{
    // Small steps give the curve near the midpoint; large ones beyond the table
    // still give finite values from the linear antiderivative.
    float state = 0.40f;
    EXPECT_NEAR (waveWarp (state, 0.41f, 5.0f, 0), table().value (10, 0.405f), 2e-3f);

    state = -30.0f;
    const float y = waveWarp (state, 40.0f, 10.0f, 0);
    EXPECT_TRUE (std::isfinite (y));
    EXPECT_LE (std::abs (y), 1.02f);
}

TEST (WaveWarp, PhaseDistortionFadesToTanhAndStaysOdd)
{
    for (float x : { -0.9f, -0.3f, 0.2f, 0.7f })
    {
        float state = 0.0f;
        EXPECT_NEAR (waveWarp (state, x, 0.01f, 1), std::tanh (x), 5e-3f) << x;

        float s1 = 0.0f, s2 = 0.0f;
        EXPECT_NEAR (waveWarp (s1, x, 10.0f, 1), -waveWarp (s2, -x, 10.0f, 1), 1e-5f) << x;
    }
}

TEST (WaveWarp, AsymmetricBendAddsADcOffsetThatGrowsWithTheAmount)
{
    float previous = 0.0f;
    for (float amount : { 1.0f, 4.0f, 10.0f })
    {
        float state = 0.0f;
        const float atZero = waveWarp (state, 0.0f, amount, 2);
        EXPECT_LT (atZero, previous) << amount;
        previous = atZero;
    }

    // Over a whole sine cycle the mean is the offset a listener would see on a meter.
    double mean = 0.0;
    float state = 0.0f;
    for (int i = 0; i < 1000; ++i)
        mean += waveWarp (state, (float) std::sin (2.0 * pi * i / 1000.0), 10.0f, 2);
    EXPECT_LT (mean / 1000.0, -0.1);
}

TEST (WaveWarp, FoldAliasesLessThanTheSameCurveAppliedDirectly)
{
    // A 3.1 kHz sine folded hard at 44.1 kHz: the antiderivative method must
    // leave less energy between the harmonics than the plain curve lookup.
    constexpr double rate = 44100.0, freq = 3100.0;
    constexpr size_t n = 16384;
    std::vector<float> adaa (n), direct (n);
    float state = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        const float x = (float) (0.9 * std::sin (2.0 * pi * freq * (double) i / rate));
        adaa[i] = waveWarp (state, x, 10.0f, 0);
        direct[i] = table().value (20, x);
    }

    const auto inharmonicShare = [&] (const std::vector<float>& y) {
        const auto mag = tyvtest::magnitudeSpectrum (y, n, tyvtest::Window::blackmanHarris);
        double total = 0.0, off = 0.0;
        for (size_t k = 1; k < mag.size(); ++k)
        {
            const double hz = (double) k * rate / (double) n;
            const double e = mag[k] * mag[k];
            total += e;
            const double h = hz / freq;
            if (std::abs (h - std::round (h)) * freq > 40.0)
                off += e;
        }
        return off / total;
    };

    const double adaaShare = inharmonicShare (adaa);
    const double directShare = inharmonicShare (direct);
    EXPECT_LT (adaaShare, directShare * 0.5) << "adaa " << adaaShare << " direct " << directShare;
}

TEST (AdaaTanh, FirstSampleAndRepeatedInputsArePlainRationalTanh)
{
    AdaaTanh sat;
    EXPECT_FLOAT_EQ (sat.process (0.8f), rationalTanh (0.8f));
    EXPECT_FLOAT_EQ (sat.process (0.8f), rationalTanh (0.8f));
    // A jump is averaged over the step it makes.
    EXPECT_NEAR (sat.process (-2.0f), (AdaaTanh::antiderivative (-2.0) - AdaaTanh::antiderivative (0.8)) / -2.8, 1e-6);

    sat.reset();
    EXPECT_FLOAT_EQ (sat.process (1.5f), rationalTanh (1.5f));
}

TEST (AdaaTanh, BeyondThreeTheSlopeIsExactlyOne)
{
    AdaaTanh sat;
    sat.process (4.0f);
    EXPECT_NEAR (sat.process (5.0f), 1.0f, 1e-6f);

    AdaaTanh neg;
    neg.process (-4.0f);
    EXPECT_NEAR (neg.process (-5.0f), -1.0f, 1e-6f);

    // The antiderivative joins its linear continuation without a step at 3.
    EXPECT_NEAR (AdaaTanh::antiderivative (2.99999), AdaaTanh::antiderivative (3.00001), 1e-4);
    EXPECT_NEAR (AdaaTanh::antiderivative (3.0), 2.3483925, 1e-6);
}

TEST (AdaaTanh, FollowsTheCurveForASlowRampAndSurvivesNonFiniteInput)
{
    AdaaTanh sat;
    float x = -4.0f;
    sat.process (x);
    while (x < 4.0f)
    {
        const float next = x + 0.01f;
        EXPECT_NEAR (sat.process (next), rationalTanh (x + 0.005f), 1e-3f) << x;
        x = next;
    }

    for (float bad : { std::nanf (""), INFINITY, -INFINITY })
        EXPECT_TRUE (std::isfinite (sat.process (bad)));
    sat.process (0.5f);
    EXPECT_NEAR (sat.process (0.5f), rationalTanh (0.5f), 1e-6f);
}
