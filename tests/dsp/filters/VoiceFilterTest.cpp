/*
 * Checks a voice filter from the outside in: measured sine gains against ideal analog curves, then
 * clamps, recovery from non-finite values, output limiting and heat, and last the faster ways of
 * running the same filter against its plain one-sample process(). The early tests build their
 * filter through one helper that sets oversampling, prepares, then sets cutoff and resonance, in
 * that order. The later ones give two copies the same starting state, run one plainly and the
 * other in lanes or across time, and compare bits, not rounded values. Measured responses have
 * tolerances in dB, since they come from rendered audio.
 */
#include <gtest/gtest.h>

#include "dsp/SignalMeasure.h"
#include "dsp/filters/FilterJobs.h"
#include "dsp/filters/LadderAcrossTime.h"
#include "dsp/synth/SynthVoiceLanes.h"
#include "dsp/filters/VoiceFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

using tyvtest::measureSineGain;
using tyvtest::toDecibels;

namespace
{
// The analog prototypes, prewarped: x is the warped frequency ratio.
double warpedRatio (double f, double fc, double runningRate)
{
    // The ratio is 1 at the cutoff whatever the rate. Elsewhere the bilinear warp shows: 4000 Hz
    // over 1000 Hz at 44100 Hz gives about 4.105, not 4, and the expected levels must use the
    // warped figure.
    return std::tan (M_PI * f / runningRate) / std::tan (M_PI * fc / runningRate);
}

VoiceFilter preparedFilter (double baseRate, float oversampling, float cutoff, float resonance)
{
    VoiceFilter filter;
    // Oversampling goes in before prepare(), because the heat coefficient made there depends on
    // the base rate times this factor. The last argument of set() is 0, so heat does not pull the
    // cutoff away from the one asked for.
    filter.oversampling = oversampling;
    filter.prepare (baseRate);
    filter.set (cutoff, resonance, 0.0f);
    return filter;
}

// The sine is measured at the running rate, the one process() is called at, not at the base rate.
// Both sample counts scale with it, so they cover 0.3 s and 0.5 s at any oversampling: at 4 x
// 44100 Hz that is 52920 and 88200 samples.
double filterGainDb (double baseRate, float oversampling, float cutoff, float resonance, int mode, double frequency)
{
    auto filter = preparedFilter (baseRate, oversampling, cutoff, resonance);
    const double running = baseRate * oversampling;
    const auto gain = measureSineGain ([&] (float x) { return filter.process (x, mode, 0.0f); }, frequency, running,
                                       0.01f, (int) (0.3 * running), (int) (0.5 * running));
    return toDecibels (gain);
}
} // namespace

// Small signals keep the saturators in their linear range, so the rendered
// response follows the ideal ladder and state-variable shapes.
TEST (VoiceFilter, SmallSignalMagnitudeResponse)
{
    struct Case
    {
        const char* what;
        int mode;
        double baseRate;
        float oversampling;
        float cutoff;
        double frequency;
        double expectedDb;
        double toleranceDb;
    };

    // The three ratios hold for 44100 Hz without oversampling. The rows at other running rates are
    // therefore measured right at their cutoff, where the ratio is 1 and needs no warping.
    const double fs = 44100.0;
    const double x250 = warpedRatio (250.0, 1000.0, fs);
    const double x500 = warpedRatio (500.0, 1000.0, fs);
    const double x4k = warpedRatio (4000.0, 1000.0, fs);
    // The power of one pole equals the amplitude of two equal poles, so its square is the
    // amplitude of the four-pole ladder. At the cutoff that is 0.5 * 0.5 = 0.25, about -12 dB, or
    // 3 dB for each pole.
    const auto onePolePower = [] (double x) { return 1.0 / (1.0 + x * x); }; // |1/(1+jx)|^2

    // With p the one-pole power, the band pass is 4 x^2 p^2, which is 1 at x = 1, the high pass is
    // x^4 p^2, the three-pole tap is p^1.5 and the notch is |1 - x^2| p. The notch rows swap the
    // subtraction above the cutoff to keep the level positive, as toDecibels() takes an amplitude.
    const Case cases[] = {
        { "24dB LP below cutoff", 0, fs, 1.0f, 1000.0f, 250.0, toDecibels (onePolePower (x250) * onePolePower (x250)), 0.3 },
        { "24dB LP at cutoff", 0, fs, 1.0f, 1000.0f, 1000.0, toDecibels (0.25), 0.3 },
        { "24dB LP two octaves up", 0, fs, 1.0f, 1000.0f, 4000.0, toDecibels (onePolePower (x4k) * onePolePower (x4k)), 1.0 },
        { "12dB LP at cutoff", 1, fs, 1.0f, 1000.0f, 1000.0, toDecibels (0.5), 0.3 },
        { "12dB LP two octaves up", 1, fs, 1.0f, 1000.0f, 4000.0, toDecibels (onePolePower (x4k)), 0.5 },
        { "BP peak at cutoff", 2, fs, 1.0f, 1000.0f, 1000.0, 0.0, 0.3 },
        { "BP two octaves down", 2, fs, 1.0f, 1000.0f, 250.0, toDecibels (4.0 * x250 * x250 * onePolePower (x250) * onePolePower (x250)), 0.5 },
        { "BP two octaves up", 2, fs, 1.0f, 1000.0f, 4000.0, toDecibels (4.0 * x4k * x4k * onePolePower (x4k) * onePolePower (x4k)), 0.5 },
        { "HP at cutoff", 3, fs, 1.0f, 1000.0f, 1000.0, toDecibels (0.25), 0.3 },
        { "HP an octave down", 3, fs, 1.0f, 1000.0f, 500.0, toDecibels (std::pow (x500, 4.0) * onePolePower (x500) * onePolePower (x500)), 0.5 },
        { "HP two octaves up", 3, fs, 1.0f, 1000.0f, 4000.0, toDecibels (std::pow (x4k, 4.0) * onePolePower (x4k) * onePolePower (x4k)), 0.3 },
        { "18dB tap at cutoff", 5, fs, 1.0f, 1000.0f, 1000.0, toDecibels (std::pow (0.5, 1.5)), 0.3 },
        { "notch two octaves down", 4, fs, 1.0f, 1000.0f, 250.0, toDecibels ((1.0 - x250 * x250) * onePolePower (x250)), 0.3 },
        { "notch two octaves up", 4, fs, 1.0f, 1000.0f, 4000.0, toDecibels ((x4k * x4k - 1.0) * onePolePower (x4k)), 0.3 },
        { "unknown mode is the 24dB LP", 9, fs, 1.0f, 1000.0f, 1000.0, toDecibels (0.25), 0.3 },
        { "2x oversampled at 48 kHz", 0, 48000.0, 2.0f, 5000.0f, 5000.0, toDecibels (0.25), 0.3 },
        { "4x oversampled at 44.1 kHz", 0, fs, 4.0f, 12000.0f, 12000.0, toDecibels (0.25), 0.3 },
    };

    for (const auto& c : cases)
    {
        // Resonance stays at 0 for each row, so no feedback term enters the ideal formulas.
        const double measured = filterGainDb (c.baseRate, c.oversampling, c.cutoff, 0.0f, c.mode, c.frequency);
        EXPECT_NEAR (measured, c.expectedDb, c.toleranceDb) << c.what;
    }
}

TEST (VoiceFilter, NotchRejectsItsCentre)
{
    // The ideal response at the centre is zero, which has no finite level in dB, so the test sets
    // a ceiling instead of an expected value.
    EXPECT_LT (filterGainDb (44100.0, 1.0f, 1000.0f, 0.0f, 4, 1000.0), -30.0);
}

// Ideal ladder with feedback k: H1^4 / (1 + k H1^4); at the cutoff H1^4 = -1/4.
TEST (VoiceFilter, ResonanceLiftsTheCutoffAboveThePassBand)
{
    const float resonance = 0.5f;
    const double k = 4.08 * resonance;
    // Here k is 2.04. The cutoff gain is 0.25 / (1 - 0.51) = 0.510 and the pass band is 1 / 3.04,
    // a ratio of about 1.55 or 3.8 dB. As k nears 4 the denominator goes to 0, so the middle
    // resonance keeps the expected value well defined.
    const double expectedDb = toDecibels ((1.0 + k) * 0.25 / (1.0 - 0.25 * k));

    const double atCutoff = filterGainDb (44100.0, 1.0f, 1000.0f, resonance, 0, 1000.0);
    const double passBand = filterGainDb (44100.0, 1.0f, 1000.0f, resonance, 0, 50.0);
    // Comparing two gains of the same setting cancels whatever constant gain the filter applies to
    // both, such as its compensation for resonance. 50 Hz stands in for the flat pass band.
    EXPECT_NEAR (atCutoff - passBand, expectedDb, 0.5);
}

TEST (VoiceFilter, CoefficientClamps)
{
    struct Case
    {
        double rate;
        float cutoff;
        float resonance;
        float expectedCutoff;
        float expectedFeedback;
        float expectedDamping;
    };

    // The cutoff runs from 15 Hz to 0.48 times the base rate: 0.48 * 44100 = 21168. At a rate of
    // 20 the ceiling is 9.6, below the floor, and the ceiling is kept. Feedback is 4.08 times the
    // resonance up to 4.15, so 1.1 gives 4.15 and not 4.488. Damping is 1 / (1 + 49 * resonance),
    // hence 1 / 54.9 at 1.1.
    const Case cases[] = {
        { 44100.0, 5.0f, 0.0f, 15.0f, 0.0f, 1.0f },
        { 44100.0, 30000.0f, 0.0f, 21168.0f, 0.0f, 1.0f },
        { 44100.0, 1000.0f, 1.0f, 1000.0f, 4.08f, 1.0f / 50.0f },   // Q 25
        { 44100.0, 1000.0f, 1.1f, 1000.0f, 4.15f, 1.0f / 54.9f },
        { 44100.0, 1000.0f, -0.02f, 1000.0f, 0.0f, 1.0f },         // no negative damping
        { 20.0, 1000.0f, 0.0f, 9.6f, 0.0f, 1.0f },                   // upper bound wins
        { 0.0, 30000.0f, 0.0f, 21168.0f, 0.0f, 1.0f },               // no rate: 44100
    };

    for (const auto& c : cases)
    {
        // The factor of 2 shows that the cutoff ceiling follows the base rate and not the running
        // rate, which would put it at 42336 Hz.
        auto filter = preparedFilter (c.rate, 2.0f, c.cutoff, c.resonance);
        EXPECT_NEAR (filter.lastCutoff, c.expectedCutoff, 0.01f) << c.cutoff << " Hz at " << c.rate;
        EXPECT_NEAR (filter.feedback, c.expectedFeedback, 1.0e-5f) << c.resonance;
        EXPECT_NEAR (filter.damping, c.expectedDamping, 1.0e-5f) << c.resonance;
        // The extreme rows, a rate of 0 and a cutoff near half the base rate, must not leak an
        // infinity or NaN into the coefficients derived from the clamped values.
        EXPECT_TRUE (std::isfinite (filter.g) && std::isfinite (filter.svfNorm) && std::isfinite (filter.compensation));
    }
}

TEST (VoiceFilter, SmallMovesKeepTheCoefficients)
{
    auto filter = preparedFilter (44100.0, 2.0f, 1000.0f, 0.3f);
    const float g = filter.g;

    // Both moves, 0.05 Hz and 0.0002, are too small to count, so set() skips its work. Exact
    // equality is what shows that nothing was recomputed.
    filter.set (1000.05f, 0.3002f, 0.0f);
    EXPECT_EQ (filter.g, g);
    // The remembered cutoff stays at the last one used, not the last one asked for. Slow drift is
    // measured from 1000 Hz and so adds up until it is applied.
    EXPECT_EQ (filter.lastCutoff, 1000.0f);

    filter.set (1000.2f, 0.3f, 0.0f);
    EXPECT_NE (filter.g, g);
}

// A NaN gives silence for that sample; an infinite input saturates like any
// loud one. Either way the filter plays on normally afterwards.
TEST (VoiceFilter, NonFiniteInputRecovers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    for (int mode : { 0, 1, 2, 3, 4, 5 })
    {
        for (float bad : { nan, inf, -inf })
        {
            // Two filters with the same settings get the same sine, except for one bad sample in
            // the first, so any lasting difference comes from that sample.
            auto hit = preparedFilter (44100.0, 1.0f, 800.0f, 0.7f);
            auto clean = preparedFilter (44100.0, 1.0f, 800.0f, 0.7f);

            double hitEnergy = 0.0, cleanEnergy = 0.0;
            for (int n = 0; n < 20000; ++n)
            {
                const float x = 0.3f * (float) std::sin (tyvtest::kTwoPi * 220.0 * n / 44100.0);
                const float y = hit.process (n == 500 ? bad : x, mode, 0.5f);
                const float z = clean.process (x, mode, 0.5f);

                ASSERT_TRUE (std::isfinite (y)) << "mode " << mode << " sample " << n;
                // Exact silence is expected for NaN alone. An infinity has a sign to saturate
                // towards, so for it a finite output is enough.
                if (n == 500 && std::isnan (bad))
                {
                    EXPECT_EQ (y, 0.0f) << "mode " << mode;
                }
                // The comparison starts 14500 samples after the bad input, about a third of a
                // second, so that the disturbance has time to ring out at this resonance.
                if (n >= 15000)
                {
                    hitEnergy += (double) y * y;
                    cleanEnergy += (double) z * z;
                }
            }

            // Without this check two silent filters would divide 0 by 0 below, and the failure
            // would read as a stuck filter.
            EXPECT_GT (cleanEnergy, 0.0);
            EXPECT_NEAR (hitEnergy / cleanEnergy, 1.0, 0.02) << "mode " << mode << " stuck after " << bad;
            // Heat feeds back into the cutoff and changes over seconds, so a NaN caught there
            // would outlast the sample that caused it.
            EXPECT_TRUE (std::isfinite (hit.heat));
        }
    }
}

// Each path clears its own broken states the next time it runs, so a mode
// switch onto a path with stale non-finite states is safe too.
TEST (VoiceFilter, NonFiniteStateIsClearedOnTheNextSample)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    for (int firstMode : { 0, 1 })
    {
        auto filter = preparedFilter (44100.0, 2.0f, 1500.0f, 0.6f);
        // Both paths are broken at once: the stages belong to the ladder, mode 0, and the other
        // two states to the state-variable path, mode 1. Whichever runs second meets states that
        // stayed broken while the first one ran.
        filter.stage2 = nan;
        filter.stage4 = inf;
        filter.svfState1 = nan;
        filter.svfState2 = -inf;

        for (int mode : { firstMode, 1 - firstMode })
        {
            EXPECT_TRUE (std::isfinite (filter.process (0.2f, mode, 0.3f))) << "mode " << mode;
            const bool ladder = mode == 0;
            // Just the states of the path that has run are looked at, because the other path may
            // still hold its bad ones in the first round. The zeros fill the slots the
            // state-variable path has no state for.
            const float states[] = { ladder ? filter.stage1 : filter.svfState1, ladder ? filter.stage2 : filter.svfState2,
                                     ladder ? filter.stage4 : 0.0f, ladder ? filter.lastOut4 : 0.0f };
            for (float state : states)
                EXPECT_TRUE (std::isfinite (state)) << "mode " << mode;
        }
    }
}

TEST (VoiceFilter, NonFiniteSettingsStayFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto filter = preparedFilter (44100.0, 2.0f, 1000.0f, 0.0f);
    // NaN compares false with everything, so a plain test for a large enough move would take it
    // for no move at all. Starting from 1000 Hz, the landing on 15 Hz shows that the settings were
    // taken and clamped.
    filter.set (nan, nan, 0.0f);

    EXPECT_EQ (filter.lastCutoff, 15.0f);
    EXPECT_EQ (filter.feedback, 0.0f);
    for (int n = 0; n < 1000; ++n)
        ASSERT_TRUE (std::isfinite (filter.process (0.5f, 0, 0.0f)));
}

TEST (VoiceFilter, LoudOutputIsLimitedSoftlyTowardsThree)
{
    struct Case
    {
        int mode;
        float cutoff;
        float resonance;
        float amplitude;
    };

    // Strong resonance with its pass-band compensation drives both paths past 2.
    const Case cases[] = {
        { 1, 2000.0f, 0.5f, 1.0f },
        { 1, 300.0f, 1.0f, 4.0f },
        { 5, 300.0f, 1.1f, 4.0f },
    };

    for (const auto& c : cases)
    {
        auto filter = preparedFilter (44100.0, 1.0f, c.cutoff, c.resonance);
        float peak = 0.0f;
        for (int n = 0; n < 44100; ++n)
        {
            // A square wave that flips every 200 samples, about 110 Hz, gives the resonance an
            // edge to ring on and time to build before the next one.
            const float x = ((n / 200) % 2 == 0) ? c.amplitude : -c.amplitude;
            peak = std::max (peak, std::abs (filter.process (x, c.mode, 0.0f)));
        }
        // The lower bound proves that the case is loud enough to matter. With a quiet output the
        // upper bound would pass without the limiting ever being tried.
        EXPECT_GT (peak, 2.0f) << "mode " << c.mode;
        EXPECT_LE (peak, 3.0f) << "mode " << c.mode;
    }
}

TEST (VoiceFilter, HeatFollowsTheLadderLevelAndLowersTheCutoff)
{
    auto filter = preparedFilter (44100.0, 1.0f, 2000.0f, 0.0f);

    for (int n = 0; n < 44100 * 10; ++n)
        filter.process (((n / 50) % 2 == 0) ? 1.0f : -1.0f, 0, 1.0f);

    EXPECT_GT (filter.heat, 0.1f);
    EXPECT_LE (filter.heat, 1.5f);

    const float heat = filter.heat;
    // At full thermal amount one unit of heat takes 4.5 percent off the cutoff: heat 0.5 would
    // turn 2000 Hz into 1955 Hz. The heat is above 0.1 here, so the move is over 9 Hz and set()
    // does not skip it as too small.
    filter.set (2000.0f, 0.0f, 1.0f);
    EXPECT_NEAR (filter.lastCutoff, 2000.0f * (1.0f - 0.045f * heat), 0.01f);

    // The state-variable path leaves the heat alone.
    auto svf = preparedFilter (44100.0, 1.0f, 2000.0f, 0.0f);
    for (int n = 0; n < 44100; ++n)
        svf.process (((n / 50) % 2 == 0) ? 1.0f : -1.0f, 1, 1.0f);
    EXPECT_EQ (svf.heat, 0.0f);
}

TEST (VoiceFilter, HeatTimeConstantFollowsTheRunningRate)
{
    for (float factor : { 1.0f, 2.0f, 4.0f })
    {
        VoiceFilter filter;
        filter.oversampling = factor;
        filter.prepare (48000.0);
        // After one time constant of a steady input the estimate has covered 1 - 1/e.
        const double tau = 1.0 / -std::log (1.0 - (double) filter.heatCoefficient);
        // At factor 1, 4.5 s is 216000 steps and the coefficient about 4.6e-6. The subtraction
        // from 1 is done in double because in float it could be off by some 0.6 percent, more than
        // the 0.01 s allowed here.
        EXPECT_NEAR (tau / (48000.0 * factor), 4.5, 0.01) << factor;
    }

    // A running rate of 0 would mean a division by zero. The coefficient must stay finite, and
    // above 0 too, since at 0 the heat would stop moving.
    VoiceFilter broken;
    broken.oversampling = 0.0f;
    broken.prepare (0.0);
    EXPECT_TRUE (std::isfinite (broken.heatCoefficient));
    EXPECT_GT (broken.heatCoefficient, 0.0f);
}

// A filter refreshed every sample (filter FM) while its resonance steps now
// and then holds exactly the coefficients of one set straight to where it
// ended: nothing of an earlier resonance or cutoff stays behind.
TEST (VoiceFilter, RefreshedCoefficientsMatchAFreshSet)
{
    struct Step
    {
        float cutoff, resonance;
    };
    // Each step moves the cutoff or the resonance far enough for set() to do its work. In the step
    // to 1500.2 Hz the cutoff moves by 0.2 Hz but the resonance by just 0.0003, and that small
    // change must still reach the feedback and damping.
    const Step path[] = { { 400.0f, 0.2f },  { 900.0f, 0.2f },   { 1619.9f, 0.2f }, { 1620.0f, 0.7f },
                          { 2500.0f, 0.7f }, { 2500.3f, 0.0f },  { 800.0f, 0.0f },  { 1700.0f, 1.0f },
                          { 1500.0f, 0.55f }, { 1500.2f, 0.5503f }, { 9000.0f, 0.5503f } };
    // The start differs from the first step in both settings, so the first comparison also covers
    // coefficients left from something else.
    auto refreshed = preparedFilter (48000.0, 4.0f, 100.0f, 0.9f);
    for (const Step& step : path)
    {
        refreshed.set (step.cutoff, step.resonance, 0.0f);
        const auto fresh = preparedFilter (48000.0, 4.0f, step.cutoff, step.resonance);
        SCOPED_TRACE (step.cutoff);
        // Equality is exact on purpose: a shortcut that updates part of the coefficients must end
        // on the same values as the full computation, not merely close to them.
        EXPECT_EQ (refreshed.feedback, fresh.feedback);
        EXPECT_EQ (refreshed.damping, fresh.damping);
        EXPECT_EQ (refreshed.twoR, fresh.twoR);
        EXPECT_EQ (refreshed.g, fresh.g);
        EXPECT_EQ (refreshed.G, fresh.G);
        EXPECT_EQ (refreshed.A, fresh.A);
        EXPECT_EQ (refreshed.svfNorm, fresh.svfNorm);
        EXPECT_EQ (refreshed.compensation, fresh.compensation);
    }
}

TEST (VoiceFilter, ResetClearsStateAndForcesNewCoefficients)
{
    auto filter = preparedFilter (44100.0, 2.0f, 1000.0f, 0.5f);
    // A loud input with a thermal amount above 0 fills the stages and the heat first, so the zeros
    // below are the work of reset().
    for (int n = 0; n < 1000; ++n)
        filter.process (0.8f, 0, 1.0f);

    filter.reset();
    EXPECT_EQ (filter.stage1, 0.0f);
    EXPECT_EQ (filter.stage4, 0.0f);
    EXPECT_EQ (filter.lastOut1, 0.0f);
    EXPECT_EQ (filter.heat, 0.0f);
    // No clamped cutoff is negative, so -1 cannot pass for a small move and the next set()
    // computes everything anew.
    EXPECT_EQ (filter.lastCutoff, -1.0f);
    EXPECT_EQ (filter.lastResonance, -1.0f);
}

// Filters run side by side must come out exactly as each alone: every
// output sample and every state, for every mode, with and without
// resonance and heat, for any number of lanes, through non-finite and
// clipping inputs, with heat updates falling on different samples per lane;
// in the baseline build and in the AVX2 build alike.
TEST (VoiceFilter, SideBySideMatchesEachFilterAloneBitForBit)
{
    using SideBySide = void (*) (VoiceFilter* const*, int, const float*, float*, int, int, float) noexcept;
    std::vector<std::pair<const char*, SideBySide>> builds { { "baseline", &VoiceFilter::processSideBySide } };
    // The second build joins just where the processor can run it. Elsewhere its instructions could
    // not execute, and the baseline is tested alone.
    if (lanes::wideKernelsAvailable())
        builds.emplace_back ("avx2", &filterjobs::processSideBySideWithAvx2);

    for (const auto& [build, processSideBySide] : builds)
    {
        SCOPED_TRACE (build);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        constexpr int lanes = VoiceFilter::sideBySideLanes;

        // Comparing memory tells 0 from -0 and lets a NaN equal the same NaN, neither of which ==
        // does.
        const auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; };

        for (int mode : { 0, 1, 2, 3, 4, 5, 9 })
        {
            // Each partly filled group is tried as well, since a kernel that works on whole packs
            // has to cope with lanes that have no filter.
            for (int count = 1; count <= lanes; ++count)
            {
                VoiceFilter alone[lanes], together[lanes];
                VoiceFilter* pointers[lanes];
                for (int i = 0; i < count; ++i)
                {
                    // The factors cycle through 1, 2 and 4 and the base rates differ too, so the
                    // lanes do not share one heat coefficient.
                    alone[i].oversampling = (float) (1 << (i % 3));
                    alone[i].prepare (44100.0 + 100.0 * i);
                    // Mixed lanes: some without feedback, some resonant up to beyond 1.
                    const float resonance = i % 3 == 0 ? 0.0f : 0.35f * (float) (i % 4);
                    alone[i].set (300.0f + 900.0f * (float) i, resonance, 0.6f);
                    // Counters start at 0, 5, 10 and so on. As heat moves once in 16 steps, the
                    // lanes' updates fall on different samples and have to be applied lane by
                    // lane.
                    alone[i].counter = (uint8_t) (5 * i);
                    alone[i].heat = 0.1f * (float) i;
                    // Lane 2 starts with a broken ladder state and lane 3 with a broken
                    // state-variable one. Clearing them must not touch the healthy lanes beside
                    // them.
                    if (i == 2)
                        alone[i].stage3 = nan;
                    if (i == 3)
                        alone[i].svfState2 = -inf;
                    // The copy comes after the last change to the lane, so both filters start from
                    // the same state, broken values included.
                    together[i] = alone[i];
                    pointers[i] = &together[i];
                }

                constexpr int samples = 600;
                // Samples are interleaved with a fixed stride: lane i of sample k sits at k *
                // lanes + i, even when fewer lanes are in use. The output starts at -7 so that a
                // write to an unused lane shows up.
                std::vector<float> input ((size_t) samples * lanes, 0.0f), output ((size_t) samples * lanes, -7.0f);
                for (int k = 0; k < samples; ++k)
                    for (int i = 0; i < count; ++i)
                    {
                        float x = 1.6f * (float) std::sin (0.003 * k * (i + 1) + i) + ((k / 37) % 2 == 0 ? 0.5f : -0.5f);
                        // NaN reaches lane 0 at sample 100, lane 1 at 101 and so on, so one lane
                        // is silenced while its neighbours play on. The infinities at 200 strike
                        // all lanes together with alternating signs.
                        if (k == 100 + i)
                            x = nan;
                        if (k == 200)
                            x = i % 2 == 0 ? inf : -inf;
                        if (k == 300)
                            x = 40.0f;
                        input[(size_t) (k * lanes + i)] = x;
                    }

                // Two calls, as the voices make one per base sample.
                processSideBySide (pointers, count, input.data(), output.data(), samples / 2, mode, 0.6f);
                // The second call starts at sample 300, which is also where the input jumps to 40.
                // States and counters must have been written back to the filters by the first call
                // for this one to carry on correctly.
                processSideBySide (pointers, count, input.data() + samples / 2 * lanes,
                                   output.data() + samples / 2 * lanes, samples / 2, mode, 0.6f);

                for (int i = 0; i < count; ++i)
                {
                    for (int k = 0; k < samples; ++k)
                    {
                        // Each lane can be replayed on its own from start to end, because the
                        // filters share no state. The order of these calls matters within a lane,
                        // as each one advances its filter.
                        const float expected = alone[i].process (input[(size_t) (k * lanes + i)], mode, 0.6f);
                        ASSERT_TRUE (sameBits (output[(size_t) (k * lanes + i)], expected))
                            << "mode " << mode << " count " << count << " lane " << i << " sample " << k;
                    }
                    for (int k = 0; k < samples; ++k)
                        for (int j = count; j < lanes; ++j)
                            ASSERT_EQ (output[(size_t) (k * lanes + j)], -7.0f) << "unused lane written";

                    // States are compared as well as outputs: a difference in the path that this
                    // mode does not run, or in the heat, might not be heard within 600 samples.
                    const float fieldsAlone[] = { alone[i].stage1, alone[i].stage2, alone[i].stage3, alone[i].stage4,
                                                  alone[i].svfState1, alone[i].svfState2, alone[i].lastOut1,
                                                  alone[i].lastOut2, alone[i].lastOut3, alone[i].lastOut4, alone[i].heat };
                    const float fieldsTogether[] = { together[i].stage1, together[i].stage2, together[i].stage3,
                                                     together[i].stage4, together[i].svfState1, together[i].svfState2,
                                                     together[i].lastOut1, together[i].lastOut2, together[i].lastOut3,
                                                     together[i].lastOut4, together[i].heat };
                    for (size_t f = 0; f < std::size (fieldsAlone); ++f)
                        EXPECT_TRUE (sameBits (fieldsAlone[f], fieldsTogether[f]))
                            << "mode " << mode << " count " << count << " lane " << i << " field " << f;
                    // If the counters drifted apart, later heat updates would fall on different
                    // samples even though the outputs so far agree.
                    EXPECT_EQ (alone[i].counter, together[i].counter);
                }
            }
        }
    }
}

// The ladder's chain takes the saturator in a form that chooses its flat
// ends after the division; it must give the very bits of the plain form, at
// the ends, past them and for non-finite values.
TEST (VoiceFilter, ChainFormOfTheSaturatorGivesThePlainBits)
{
    using lanes::F1;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The saturator turns flat at 3 and -3, so the list holds both ends, the floats next to them,
    // both zeros and the non-finite values. The loop then adds an even grid from -6.92 to 6.92.
    std::vector<float> values { 0.0f, -0.0f, 3.0f, -3.0f, std::nextafter (3.0f, 4.0f), std::nextafter (3.0f, 0.0f),
                                -std::nextafter (3.0f, 4.0f), 1.0e-30f, 1.0e30f, -1.0e30f, 4.7f, -5.0f, inf, -inf, nan, -nan };
    for (int k = -4000; k <= 4000; ++k)
        values.push_back ((float) k * 0.00173f);

    // Comparing integers instead of floats lets a NaN match itself and keeps the sign of zero in
    // the test.
    const auto bits = [] (float x) {
        uint32_t b;
        std::memcpy (&b, &x, sizeof b);
        return b;
    };
    for (float x : values)
    {
        EXPECT_EQ (bits (filterlanes::tanhSoon (F1 { x }).v), bits (lanes::rationalTanh (F1 { x }).v)) << x;
        float wide[4];
        // Four different values share the pack, so lanes on the slope and on the flat ends can
        // meet in one call and each must choose for itself.
        lanes::store (filterlanes::tanhSoon (lanes::make (x, -x, 0.5f * x, 2.0f * x)), wide);
        EXPECT_EQ (bits (wide[0]), bits (lanes::rationalTanh (F1 { x }).v)) << x;
        EXPECT_EQ (bits (wide[3]), bits (lanes::rationalTanh (F1 { 2.0f * x }).v)) << x;
    }
}

// A ladder without feedback run across time, a run of 1 to 16 steps, must
// give exactly the single steps' outputs and leave exactly their state, for
// every ladder mode, with the heat moving at the run's last step or not at
// all, and the coefficients changing inside the run.
TEST (VoiceFilter, LadderAcrossTimeMatchesItsSingleStepsBitForBit)
{
    namespace across = filterlanes::acrosstime;
    using lanes::F1;
    const auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; };

    for (int mode : { VoiceFilter::lowPass24, VoiceFilter::bandPass, VoiceFilter::highPass, VoiceFilter::lowPass18 })
    {
        for (int n = 1; n <= across::maxRun; ++n)
        {
            for (const bool heatAtTheEnd : { true, false })
            {
                SCOPED_TRACE (testing::Message() << "mode " << mode << ", " << n << " steps, heat at the end " << heatAtTheEnd);
                // Fifty steps of warm-up leave uneven values in the stages, so the run does not
                // start from zeros that could hide a mistake. Resonance is 0 because the run
                // across time handles the ladder without feedback.
                VoiceFilter single;
                single.oversampling = 2.0f;
                single.prepare (44100.0);
                single.set (1800.0f, 0.0f, 0.6f);
                for (int k = 0; k < 50; ++k)
                    single.process (1.4f * (float) std::sin (0.2 * k), mode, 0.6f);
                // The heat moves after step `due` of the run (0 from here).
                const int due = heatAtTheEnd ? n - 1 : 15;
                // For n = 4 with heat at the end, due is 3 and the counter starts at 13: the steps
                // see 13, 14, 15 and 0, and heat moves at 0. In the other case it starts at 1 and
                // gets to 0 at step 15, which a run shorter than 16 does not reach.
                single.counter = (uint8_t) ((16 - due) % 16);
                VoiceFilter runFilter = single;

                VoiceFilter* a = &single;
                VoiceFilter* b = &runFilter;
                filterlanes::Ladder<F1> steps, run;
                steps.load (filterlanes::Group<F1> { &a, 1 }, 0.6f);
                run.load (filterlanes::Group<F1> { &b, 1 }, 0.6f);

                float in[across::room] {}, G[across::room] {}, compensation[across::room] {};
                for (int k = 0; k < n; ++k)
                {
                    // The input stage is applied beforehand because both step() and run() are
                    // given the signal that has already passed it.
                    in[k] = filterlanes::inputStage (F1 { 2.5f * (float) std::sin (0.7 * k + n) }).v;
                    // Coefficients change halfway: with n = 8, steps 0 to 3 keep the loaded value
                    // and 4 to 7 take 0.8 of it. With n = 1 the half is 0, so the single step
                    // already uses the changed one.
                    G[k] = steps.G.v * (k < n / 2 ? 1.0f : 0.8f);
                    compensation[k] = steps.compensation.v * (k < n / 2 ? 1.0f : 1.1f);
                }
                // run() is meant for runs that fits() accepts, so a refusal here would make the
                // comparison below meaningless.
                ASSERT_TRUE (across::fits (run, in, G, n));

                float expected[across::room], got[across::room];
                for (int k = 0; k < n; ++k)
                {
                    // The single steps read their coefficients from the ladder itself, so these
                    // are replaced before each step, while run() takes them as arrays.
                    steps.G = F1 { G[k] };
                    steps.compensation = F1 { compensation[k] };
                    expected[k] = steps.step (F1 { in[k] }, mode).v;
                }
                across::run<lanes::F4> (run, in, G, compensation, n, mode, got);

                for (int k = 0; k < n; ++k)
                    EXPECT_TRUE (sameBits (expected[k], got[k])) << "step " << k << ": " << expected[k] << " vs " << got[k];
                // G and compensation are left out, since the loop above overwrote them in the
                // stepping ladder as a way to pass in each step's value.
                const F1 fieldsSteps[] = { steps.s1, steps.s2, steps.s3, steps.s4, steps.last1, steps.last2,
                                           steps.last3, steps.last4, steps.heat, steps.r, steps.oGain };
                const F1 fieldsRun[] = { run.s1, run.s2, run.s3, run.s4, run.last1, run.last2,
                                         run.last3, run.last4, run.heat, run.r, run.oGain };
                for (size_t f = 0; f < std::size (fieldsSteps); ++f)
                    EXPECT_TRUE (sameBits (fieldsSteps[f].v, fieldsRun[f].v)) << "field " << f;
                EXPECT_EQ (steps.steps, run.steps);
            }
        }
    }
}

// A run goes across time only with finite inputs and coefficients.
TEST (VoiceFilter, LadderAcrossTimeRefusesNonFiniteRuns)
{
    namespace across = filterlanes::acrosstime;
    VoiceFilter filter;
    filter.prepare (44100.0);
    filter.set (1000.0f, 0.0f, 0.0f);
    VoiceFilter* f = &filter;
    filterlanes::Ladder<lanes::F1> path;
    path.load (filterlanes::Group<lanes::F1> { &f, 1 }, 0.0f);

    float in[across::room] {}, G[across::room] {};
    std::fill (G, G + across::room, path.G.v);
    // The clean run must be accepted first. Otherwise the refusals below could have some other
    // cause than the bad value.
    ASSERT_TRUE (across::fits (path, in, G, 16));
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        // Index 7 is outside a run of 7 steps, which reads 0 to 6, but inside one of 16. The check
        // must therefore look at exactly the steps of the run, no more and no fewer.
        in[7] = bad;
        EXPECT_FALSE (across::fits (path, in, G, 16)) << bad << " in the input";
        EXPECT_TRUE (across::fits (path, in, G, 7)) << "before the bad input";
        in[7] = 0.0f;
        // The last coefficient of the run is the bad one, which shows that the check reaches the
        // end. The input was put back to 0 first, so the refusal is due to the coefficient.
        G[15] = bad;
        EXPECT_FALSE (across::fits (path, in, G, 16)) << bad << " in a coefficient";
        G[15] = path.G.v;
    }
}
