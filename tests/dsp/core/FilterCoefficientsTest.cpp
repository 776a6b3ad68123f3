/*
 * Checks a state-variable filter and a high-pass biquad both by their effect on a sine and by the
 * fields they store. Two helpers build a fresh filter, run a sine through it and return the gain
 * in dB, which the response tests hold against closed formulas at the warped frequency. The other
 * tests read coefficients and states directly: a setting out of range must give the coefficients
 * of the allowed one that stands for it, and a non-finite input or state must clear the filter so
 * that it sounds again.
 */
#include <gtest/gtest.h>

#include "dsp/core/FilterCoefficients.h"
#include "support/SignalMeasure.h"

#include <cmath>
#include <limits>

using tyvtest::measureSineGain;
using tyvtest::toDb;

namespace
{
// The band output peaks at Q, so it is scaled by k, which is 1 / Q, to bring the peak to 0 dB. The
// two states live out here and must carry over from sample to sample, hence one pair for the whole
// measurement. Both lengths follow the rate: at 44.1 kHz they are 13230 and 22050 samples.
double svfBandGainDb (float frequency, float q, double rate, double probe)
{
    SvfCoefficients svf;
    svf.set (frequency, q, rate);
    float ic1 = 0.0f, ic2 = 0.0f;
    const auto gain = measureSineGain ([&] (float x) { return svf.k * svf.process (x, ic1, ic2).band; }, probe,
                                       rate, 0.5f, (int) (0.3 * rate), (int) (0.5 * rate));
    return toDb (gain);
}

// The lengths are longer than for the band-pass because the lowest probe is 15 Hz, of which one
// second holds just 15 cycles. The rate goes in before the cutoff, whose upper bound depends on
// it.
double highPassGainDb (float cutoff, double rate, double probe)
{
    HighPassBiquad hp;
    hp.prepare (rate);
    hp.set (cutoff);
    const auto gain = measureSineGain ([&] (float x) { return hp.process (x); }, probe, rate, 0.5f, (int) (0.5 * rate),
                                       (int) (1.0 * rate));
    return toDb (gain);
}
} // namespace

TEST (SvfCoefficients, BandPassHasUnitPeakAndFallsAwayFromIt)
{
    struct Case
    {
        float frequency;
        float q;
        double rate;
        double probe;
        double expectedDb;
    };

    // A second-order band-pass of unit peak: |H| = 1 / sqrt(1 + Q^2 (x - 1/x)^2),
    // x the warped frequency ratio.
    const auto bandPassDb = [] (double f, double fc, double q, double rate)
    {
        // For 3600 Hz against 900 Hz at Q 0.8 and 44.1 kHz, x is about 4.08 and d about 3.84, so
        // the gain is 1 / sqrt (1 + 9.44), or -10.2 dB. At the centre x is 1, d is 0 and the gain
        // is 0 dB.
        const double x = std::tan (M_PI * f / rate) / std::tan (M_PI * fc / rate);
        const double d = x - 1.0 / x;
        return toDb (1.0 / std::sqrt (1.0 + q * q * d * d));
    };

    const Case cases[] = {
        { 900.0f, 0.8f, 44100.0, 900.0, 0.0 },
        { 130.0f, 1.2f, 44100.0, 130.0, 0.0 },
        { 2000.0f, 4.0f, 96000.0, 2000.0, 0.0 },
        { 900.0f, 0.8f, 44100.0, 3600.0, bandPassDb (3600.0, 900.0, 0.8, 44100.0) },
        { 2000.0f, 4.0f, 96000.0, 1000.0, bandPassDb (1000.0, 2000.0, 4.0, 96000.0) },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (svfBandGainDb (c.frequency, c.q, c.rate, c.probe), c.expectedDb, 0.1)
            << c.frequency << " Hz Q " << c.q << " probed at " << c.probe;
}

TEST (SvfCoefficients, Clamps)
{
    struct Case
    {
        float frequency;
        float q;
        double rate;
        float sameAsFrequency;
        float sameAsQ;
        double sameAsRate;
    };

    // Each row pairs a setting with the allowed one it must equal, which pins the limits without
    // repeating the coefficient formula. In the third row 0.45 x 44100 = 19845 Hz. A NaN frequency
    // must land on the lower limit.
    const Case cases[] = {
        { 10.0f, 1.0f, 44100.0, 20.0f, 1.0f, 44100.0 },       // below 20 Hz
        { 1000.0f, 0.1f, 44100.0, 1000.0f, 0.3f, 44100.0 },   // Q below 0.3
        { 30000.0f, 1.0f, 44100.0, 19845.0f, 1.0f, 44100.0 }, // above 0.45 x rate
        { 1000.0f, 1.0f, 0.0, 1000.0f, 1.0f, 44100.0 },       // no rate
        { 1000.0f, 1.0f, -48000.0, 1000.0f, 1.0f, 44100.0 },
        { std::numeric_limits<float>::quiet_NaN(), 1.0f, 44100.0, 20.0f, 1.0f, 44100.0 },
    };

    for (const auto& c : cases)
    {
        SvfCoefficients a, b;
        a.set (c.frequency, c.q, c.rate);
        b.set (c.sameAsFrequency, c.sameAsQ, c.sameAsRate);
        EXPECT_FLOAT_EQ (a.a1, b.a1) << c.frequency << " / " << c.q << " / " << c.rate;
        EXPECT_FLOAT_EQ (a.a2, b.a2);
        EXPECT_FLOAT_EQ (a.a3, b.a3);
        EXPECT_FLOAT_EQ (a.k, b.k);
    }

    // The rows only show that two settings agree; this fixes the value itself, k = 1 / Q with Q
    // held at 0.3.
    SvfCoefficients low;
    low.set (1000.0f, 0.1f, 44100.0);
    EXPECT_FLOAT_EQ (low.k, 1.0f / 0.3f);
}

TEST (SvfCoefficients, NonFiniteStateRecovers)
{
    SvfCoefficients svf;
    svf.set (500.0f, 1.0f, 44100.0);
    // A NaN left in a state would feed back into the samples that follow, so one call must both
    // return 0 and clear the states.
    float ic1 = std::numeric_limits<float>::quiet_NaN(), ic2 = 0.0f;

    const auto out = svf.process (1.0f, ic1, ic2);
    EXPECT_EQ (out.band, 0.0f);
    EXPECT_EQ (ic1, 0.0f);
    EXPECT_EQ (ic2, 0.0f);

    float peak = 0.0f;
    for (int n = 0; n < 4410; ++n)
        peak = std::max (peak, std::abs (svf.process ((float) std::sin (tyvtest::kTwoPi * 500.0 * n / 44100.0), ic1, ic2).band));
    EXPECT_GT (peak, 0.5f);
}

TEST (HighPassBiquad, ButterworthResponse)
{
    struct Case
    {
        float cutoff;
        double rate;
        double probe;
        double expectedDb;
        double toleranceDb;
    };

    // |H|^2 = x^4 / (1 + x^4) with x the warped frequency ratio.
    const auto butterworthDb = [] (double f, double fc, double rate)
    {
        // Half the cutoff gives x near 0.5 and x^4 near 0.0625, so |H|^2 is about 0.0588, or -12.3
        // dB.
        const double x = std::tan (M_PI * f / rate) / std::tan (M_PI * fc / rate);
        return 10.0 * std::log10 (std::pow (x, 4.0) / (1.0 + std::pow (x, 4.0)));
    };

    // In the last row a 5 Hz cutoff left as it is would put x near 3 and the gain near -0.05 dB,
    // so -3.01 dB shows the raise.
    const Case cases[] = {
        { 100.0f, 44100.0, 100.0, -3.01, 0.1 },
        { 100.0f, 44100.0, 50.0, butterworthDb (50.0, 100.0, 44100.0), 0.2 },
        { 100.0f, 44100.0, 1000.0, 0.0, 0.05 },
        { 1000.0f, 96000.0, 1000.0, -3.01, 0.1 },
        { 1000.0f, 96000.0, 250.0, butterworthDb (250.0, 1000.0, 96000.0), 0.3 },
        { 5.0f, 44100.0, 15.0, -3.01, 0.15 }, // raised to 15 Hz
    };

    for (const auto& c : cases)
        EXPECT_NEAR (highPassGainDb (c.cutoff, c.rate, c.probe), c.expectedDb, c.toleranceDb)
            << c.cutoff << " Hz probed at " << c.probe;
}

TEST (HighPassBiquad, CoefficientUpdates)
{
    HighPassBiquad hp;
    // A last cutoff of -1 lies below the 15 Hz minimum, so the first set counts as a move and is
    // not skipped as too small.
    EXPECT_EQ (hp.b0, 1.0f);
    EXPECT_EQ (hp.b1, -2.0f);
    EXPECT_EQ (hp.lastCutoff, -1.0f);

    hp.prepare (44100.0);
    hp.set (200.0f);
    const float b0 = hp.b0;
    hp.set (200.05f);
    EXPECT_EQ (hp.b0, b0) << "moves below 0.1 Hz are ignored";
    hp.set (300.0f);
    EXPECT_NE (hp.b0, b0);

    // The upper bound is 0.45 x rate.
    HighPassBiquad a, b;
    a.prepare (44100.0);
    b.prepare (44100.0);
    a.set (30000.0f);
    b.set (19845.0f);
    EXPECT_FLOAT_EQ (a.a1, b.a1);

    HighPassBiquad noRate;
    noRate.prepare (0.0);
    noRate.set (100.0f);
    EXPECT_TRUE (std::isfinite (noRate.b0) && std::isfinite (noRate.a1) && std::isfinite (noRate.a2));
}

TEST (HighPassBiquad, NonFiniteInputRecovers)
{
    HighPassBiquad hp;
    hp.prepare (44100.0);
    hp.set (100.0f);

    EXPECT_EQ (hp.process (std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ (hp.z1, 0.0f);
    EXPECT_EQ (hp.z2, 0.0f);

    // The probe is a decade above the cutoff, where the Butterworth loss is below 0.001 dB, so 0
    // dB is the right target.
    const auto gain = measureSineGain ([&] (float x) { return hp.process (x); }, 1000.0, 44100.0, 0.5f, 4410, 44100);
    EXPECT_NEAR (toDb (gain), 0.0, 0.05);
}
