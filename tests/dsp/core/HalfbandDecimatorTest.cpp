#include <gtest/gtest.h>

#include "dsp/core/HalfbandDecimator.h"
#include "support/SignalMeasure.h"

#include <cmath>
#include <limits>

namespace
{
// Gain of the decimator for a sine at the oversampled rate, measured on the
// base-rate output (where stop-band tones land as aliases).
double decimatedGainDb (double frequency, double inputRate)
{
    HalfbandDecimator decimator;
    const int settle = 8192, measure = 88200;
    double inSum = 0.0, outSum = 0.0;
    for (int m = 0; m < settle + measure; ++m)
    {
        const auto at = [&] (int n) { return 0.5f * (float) std::sin (tyvtest::kTwoPi * frequency * n / inputRate); };
        const float even = at (2 * m), odd = at (2 * m + 1);
        const float y = decimator.process (even, odd);
        if (m >= settle)
        {
            inSum += 0.5 * ((double) even * even + (double) odd * odd);
            outSum += (double) y * y;
        }
    }
    return tyvtest::toDb (std::sqrt (outSum / inSum));
}
} // namespace

TEST (HalfbandDecimator, PassBandIsFlat)
{
    for (double f : { 100.0, 1000.0, 10000.0, 20000.0 })
        EXPECT_NEAR (decimatedGainDb (f, 88200.0), 0.0, 0.05) << f << " Hz";
}

TEST (HalfbandDecimator, HalfRateIsTheCrossover)
{
    EXPECT_NEAR (decimatedGainDb (22050.0, 88200.0), -3.0, 0.3);
}

TEST (HalfbandDecimator, StopBandIsRejected)
{
    for (double f : { 24000.0, 30000.0, 40000.0, 43000.0 })
        EXPECT_LT (decimatedGainDb (f, 88200.0), -54.0) << f << " Hz";

    // The same shape scaled to a 4x voice's first stage at 48 kHz.
    EXPECT_NEAR (decimatedGainDb (20000.0, 192000.0), 0.0, 0.05);
    EXPECT_LT (decimatedGainDb (60000.0, 192000.0), -54.0);
}

TEST (HalfbandDecimator, ResetAndNonFiniteRecovery)
{
    HalfbandDecimator d;
    for (int i = 0; i < 100; ++i)
        d.process (1.0f, 1.0f);
    EXPECT_NE (d.stateA[0], 0.0f);

    EXPECT_EQ (d.process (std::numeric_limits<float>::quiet_NaN(), 0.0f), 0.0f);
    for (int i = 0; i < HalfbandDecimator::sectionsPerBranch; ++i)
    {
        EXPECT_EQ (d.stateA[i], 0.0f);
        EXPECT_EQ (d.stateB[i], 0.0f);
    }

    // A DC input settles to unity again.
    float y = 0.0f;
    for (int i = 0; i < 2000; ++i)
        y = d.process (1.0f, 1.0f);
    EXPECT_NEAR (y, 1.0f, 1.0e-4f);

    d.reset();
    EXPECT_EQ (d.delayedOdd, 0.0f);
    EXPECT_EQ (d.process (0.0f, 0.0f), 0.0f);
}
