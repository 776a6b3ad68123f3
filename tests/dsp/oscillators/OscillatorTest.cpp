/*
 * Ticks real oscillators and judges them by the samples they return and the state they leave. One
 * helper builds an oscillator, another collects its free-running output, and the spectral tests
 * turn 65536 such samples into magnitudes to look for pitch, partials and folded energy. In the
 * sync tests a master ticks first and hands its wrap flag and fraction to the slave's tick for the
 * same sample. Tests that write the phase directly count on a tick returning the value at the
 * phase it finds and moving the phase on afterwards.
 */
#include <gtest/gtest.h>

#include "dsp/oscillators/Oscillator.h"
#include "dsp/SpectrumTools.h"
#include "dsp/oscillators/WavetableBank.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Shapes 0 to 5 double as the analytic type; from 6 up the shape picks a wavetable and the type
// stays oscSine. The rate has to be set before the frequency, because the frequency's upper limit
// depends on it.
Oscillator makeOscillator (int shape, double hz, double rate)
{
    Oscillator osc;
    osc.prepare (rate);
    osc.shape = shape;
    osc.type = shape < 6 ? shape : oscSine;
    osc.setFrequency (hz);
    return osc;
}

// Continues from whatever state the oscillator is in and changes it, so a second call does not
// start over. Null pointers are passed because nobody here needs the wrap reports.
std::vector<float> render (Oscillator& osc, size_t n)
{
    std::vector<float> out (n);
    for (auto& s : out)
        s = osc.tick (false, 0.0, nullptr, nullptr);
    return out;
}

// Sums squared magnitudes over the half-open range from..to, cut off at the end of the spectrum.
double binEnergy (const std::vector<double>& mag, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t k = from; k < to && k < mag.size(); ++k)
        e += mag[k] * mag[k];
    return e;
}

// Share of the spectrum's energy (above 20 Hz) that lies away from the
// harmonics 1..lastHarmonic of f0, in dB.
double strayEnergyDb (const std::vector<float>& y, double rate, double f0, int lastHarmonic)
{
    constexpr size_t n = 65536;
    const auto mag = tyvtest::magnitudeSpectrum (y, n, tyvtest::Window::blackmanHarris);
    // The band around each harmonic shrinks with f0 so that neighbours never touch: at 20 Hz it is
    // 5 Hz either side, at 440 Hz the full 20 Hz.
    const double halfWidth = std::min (20.0, 0.25 * f0);
    double total = 0.0, stray = 0.0;
    for (size_t k = 1; k < mag.size(); ++k)
    {
        const double hz = (double) k * rate / (double) n;
        if (hz < 20.0)
            continue;
        const double e = mag[k] * mag[k];
        total += e;
        // The nearest harmonic number decides: with f0 = 440, a bin at 890 Hz gives h = 2 and lies
        // 10 Hz away, so it belongs to the tone. Number 0 and numbers above lastHarmonic count as
        // stray even when the bin sits right on them.
        const double h = std::round (hz / f0);
        const bool nearHarmonic = h >= 1.0 && h <= lastHarmonic && std::abs (hz - h * f0) <= halfWidth;
        if (! nearHarmonic)
            stray += e;
    }
    // The tiny addend keeps the logarithm finite when nothing is stray.
    return 10.0 * std::log10 (stray / total + 1e-300);
}
} // namespace

// The first two coefficients fit 1 - exp(-2 pi 36000 / rate). At 1.0e7 that would give about
// 0.022, so the expected 0.05 shows a lower bound. Rates of zero or less fall back to 44100, and
// the increment follows from the 440 Hz an oscillator has before any setFrequency.
TEST (Oscillator, PrepareSetsTheOutputSmoothingForTheRate)
{
    struct Case
    {
        double rate;
        double expectedRate;
        float coefficient;
    };
    for (const auto& c : { Case { 44100.0, 44100.0, 0.99408f }, Case { 176400.0, 176400.0, 0.72260f },
                           Case { 0.0, 44100.0, 0.99408f }, Case { -8.0, 44100.0, 0.99408f },
                           Case { 1.0e7, 1.0e7, 0.05f } })
    {
        Oscillator osc;
        osc.prepare (c.rate);
        EXPECT_EQ (osc.sampleRate, c.expectedRate);
        EXPECT_NEAR (osc.outputCoefficient, c.coefficient, 1e-5f) << c.rate;
        EXPECT_DOUBLE_EQ (osc.phaseIncrement, 440.0 / c.expectedRate);
    }
}

// The upper limit is 0.49 of the rate, 21609 Hz at 44100, and the lower one 1 Hz. A change of
// 0.0004 Hz from the initial 440 is dropped while 0.0006 Hz is taken. Infinity clamps like any
// high value, but NaN leaves the old frequency standing.
TEST (Oscillator, SetFrequencyClampsAndIgnoresTinyChanges)
{
    struct Case
    {
        double rate;
        double hz;
        double expected;
    };
    for (const auto& c : { Case { 44100.0, 0.2, 1.0 }, Case { 44100.0, 30000.0, 21609.0 }, Case { 44100.0, -50.0, 1.0 },
                           Case { 96000.0, 30000.0, 30000.0 }, Case { 44100.0, 440.0004, 440.0 },
                           Case { 44100.0, 440.0006, 440.0006 }, Case { 44100.0, INFINITY, 21609.0 },
                           Case { 44100.0, std::nan (""), 440.0 } })
    {
        Oscillator osc;
        osc.prepare (c.rate);
        osc.setFrequency (c.hz);
        EXPECT_DOUBLE_EQ (osc.frequency, c.expected) << c.hz;
        EXPECT_DOUBLE_EQ (osc.phaseIncrement, c.expected / c.rate) << c.hz;
    }
}

// Level k holds 128 >> k partials, and the highest must not pass 0.475 of the rate, 20947.5 Hz at
// 44100. So 440 Hz gets level 2: 32 partials reach 14080 Hz, 64 would reach 28160. At 10473.75 Hz
// two partials meet the limit exactly and stay; at 10474 only one is left.
TEST (Oscillator, WavetableLevelKeepsPartialsBelowNyquist)
{
    struct Case
    {
        double hz;
        double rate;
        int level;
    };
    for (const auto& c : { Case { 20.0, 44100.0, 0 }, Case { 163.6, 44100.0, 0 }, Case { 164.0, 44100.0, 1 },
                           Case { 440.0, 44100.0, 2 }, Case { 440.0, 176400.0, 0 }, Case { 10473.75, 44100.0, 6 },
                           Case { 10474.0, 44100.0, 7 }, Case { 0.0, 44100.0, 0 },
                           Case { 440.0, 500.0, 2 } }) // a rate below 1000 counts as 44100
        EXPECT_EQ (Oscillator::wavetableLevel (c.hz, c.rate), c.level) << c.hz << " Hz at " << c.rate;
}

TEST (Oscillator, WavetableShapesCarryExactlyThePartialsThatFit)
{
    // "Alpha Juno Saw" has every partial, so the highest one heard shows the
    // level. The drift is off: its wander puts skirts around high harmonics
    // that would hide what the level leaves out. What remains stray is the
    // images of the linear table read, -76 dB at 20 Hz and below -90 dB at
    // the others.
    struct Case
    {
        double hz;
        double rate;
        int lastHarmonic;
    };
    for (const auto& c : { Case { 20.0, 44100.0, 128 }, Case { 440.0, 44100.0, 32 }, Case { 5000.0, 48000.0, 4 },
                           Case { 12000.0, 44100.0, 1 } })
    {
        auto osc = makeOscillator (8, c.hz, c.rate);
        osc.driftDepth = 0.0f;
        const auto y = render (osc, 65536);
        EXPECT_LT (strayEnergyDb (y, c.rate, c.hz, c.lastHarmonic), -70.0) << c.hz;
        // Calling the top harmonic stray must raise the figure clearly, which proves that it is
        // really in the sound and not merely that nothing lies above it. With a single harmonic
        // there would be none left to compare against.
        if (c.lastHarmonic > 1)
        {
            EXPECT_GT (strayEnergyDb (y, c.rate, c.hz, c.lastHarmonic - 1), -55.0)
                << "harmonic " << c.lastHarmonic << " missing";
        }
    }
}

TEST (Oscillator, RenderedFundamentalMatchesTheFrequency)
{
    struct Case
    {
        int shape;
        double hz;
        double rate;
    };
    // PWM sidebands can outnumber the fundamental's line; its pitch is
    // measured by its edges in the PWM test.
    for (const auto& c : { Case { 0, 220.0, 44100.0 }, Case { 1, 1000.0, 48000.0 }, Case { 1, 61.0, 44100.0 },
                           Case { 4, 3000.0, 96000.0 }, Case { 5, 440.0, 44100.0 }, Case { 6, 330.0, 44100.0 },
                           Case { 12, 440.0, 48000.0 }, Case { 29, 2000.0, 44100.0 }, Case { 36, 150.0, 44100.0 },
                           Case { 47, 5000.0, 176400.0 } })
    {
        constexpr size_t n = 65536;
        auto osc = makeOscillator (c.shape, c.hz, c.rate);
        const auto mag = tyvtest::magnitudeSpectrum (render (osc, n), n, tyvtest::Window::blackmanHarris);
        const double measured = tyvtest::lowestPeakHz (mag, c.rate, n, 20.0, 40.0);
        // The relative tolerance gets a floor of 0.3 of a bin for low notes: at 61 Hz and 44100 it
        // would be 0.12 Hz, finer than the spectrum resolves, so about 0.2 Hz applies.
        const double tolerance = std::max (0.002 * c.hz, 0.3 * c.rate / n);
        EXPECT_NEAR (measured, c.hz, tolerance) << "shape " << c.shape;
    }
}

// The fraction is how much of the step lies past the wrap. At 1000 Hz the increment is about
// 0.0227, so a phase of 0.01 after the wrap means 0.44 of a sample. This is the value a synced
// oscillator takes in.
TEST (Oscillator, CountsOneWrapPerCycleAndReportsWhereItFell)
{
    auto osc = makeOscillator (0, 1000.0, 44100.0);
    osc.driftDepth = 0.0f;
    int wraps = 0;
    for (int i = 0; i < 44100; ++i)
    {
        bool wrapped = false;
        double fraction = -1.0;
        osc.tick (false, 0.0, &wrapped, &fraction);
        if (wrapped)
        {
            ++wraps;
            EXPECT_NEAR (fraction, osc.phase / osc.phaseIncrement, 1e-12);
            EXPECT_GE (fraction, 0.0);
            EXPECT_LE (fraction, 1.0);
        }
        else
        {
            // The tick writes the fraction even without a wrap, replacing the -1 set above.
            EXPECT_EQ (fraction, 0.0);
        }
    }
    EXPECT_NEAR (wraps, 1000, 1);
}

// 370 Hz is no multiple of 110 Hz, so the slave left alone would show its lowest peak at 370. Only
// resets at every master wrap make the output repeat at 110 Hz.
TEST (Oscillator, HardSyncLocksTheSlaveToTheMastersPitch)
{
    constexpr double rate = 44100.0;
    constexpr size_t n = 65536;
    for (int slaveShape : { 0, 1, 4, 9 })
    {
        auto master = makeOscillator (0, 110.0, rate);
        auto slave = makeOscillator (slaveShape, 370.0, rate);
        std::vector<float> y (n);
        // The master must tick before the slave, so that the reset falls in the same sample as the
        // wrap that causes it.
        for (auto& s : y)
        {
            bool wrapped = false;
            double fraction = 0.0;
            master.tick (false, 0.0, &wrapped, &fraction);
            s = slave.tick (wrapped, fraction, nullptr, nullptr);
            ASSERT_TRUE (std::isfinite (s));
        }
        const auto mag = tyvtest::magnitudeSpectrum (y, n, tyvtest::Window::blackmanHarris);
        EXPECT_NEAR (tyvtest::lowestPeakHz (mag, rate, n, 20.0, 40.0), 110.0, 0.5) << "shape " << slaveShape;
    }
}

// A fraction of 1 puts the reset at the very start of the step, on the sample being returned,
// which then takes half the jump and leaves no carry. A fraction of 0 puts it at the end, on the
// next sample: this one takes nothing and the carry is minus half the jump.
TEST (Oscillator, SyncResetSplitsTheJumpBetweenThisSampleAndTheNext)
{
    struct Case
    {
        double fraction;
        double thisShare; // part of the jump added to this sample
    };
    for (const auto& c : { Case { 1.0, 0.5 }, Case { 0.0, 0.0 } })
    {
        Oscillator unsynced = makeOscillator (0, 300.0, 44100.0);
        unsynced.phase = 0.4;
        unsynced.outputCoefficient = 1.0f; // see each sample directly
        // Copied only after the phase and smoothing are set, so both oscillators differ in nothing
        // but the sync.
        Oscillator synced = unsynced;

        const double p0 = synced.phase;
        // The phase reached at the moment of the reset. With an increment of 0.0068, fraction 0
        // gives 0.4068 and fraction 1 stays at 0.4.
        const double t = p0 + (1.0 - c.fraction) * synced.phaseIncrement;
        const float jump = synced.shapeValue (0.0) - synced.shapeValue (t);

        const float reference = unsynced.tick (false, 0.0, nullptr, nullptr);
        bool wrapped = false;
        const float y = synced.tick (true, c.fraction, &wrapped, nullptr);

        EXPECT_TRUE (wrapped);
        // Both ticks read the waveform at phase 0.4, so their difference is the sync correction
        // alone.
        EXPECT_NEAR (y - reference, c.thisShare * jump, 1e-5f) << c.fraction;
        EXPECT_NEAR (synced.blepCarry, (c.thisShare - 0.5) * jump, 1e-5f) << c.fraction;
        EXPECT_DOUBLE_EQ (synced.phase, c.fraction * synced.phaseIncrement);

        // The next sample omits the step residual at phase 0 (the reset covered
        // it) and collects the carry: a reset right on a sample lands halfway.
        const float next = synced.tick (false, 0.0, nullptr, nullptr);
        if (c.fraction == 0.0)
        {
            EXPECT_NEAR (next, 0.5f * (synced.shapeValue (0.0) + synced.shapeValue (t)), 1e-5f);
        }
        EXPECT_EQ (synced.blepCarry, 0.0f);
        EXPECT_FALSE (synced.syncedLastSample);
    }
}

TEST (Oscillator, SawWrappingOnASampleSitsAtTheMidpointOfItsJump)
{
    auto osc = makeOscillator (0, 441.0, 44100.0);
    osc.outputCoefficient = 1.0f;
    osc.driftDepth = 0.0f;
    osc.phase = 0.0;
    const float y = osc.tick (false, 0.0, nullptr, nullptr);
    // 0 is the midpoint between +1 and -1; the curvature term shifts it by -0.053.
    EXPECT_NEAR (y, -0.0533f, 1e-3f);
}

// The duty cycle swings by 0.44 times the depth around the pulse width: depth 1 gives 0.06 to
// 0.94, depth 0.5 gives 0.28 to 0.72. The plain pulse ignores the depth and holds 0.25.
TEST (Oscillator, PwmSweepsTheDutyCycleAndKeepsThePitch)
{
    // Each rising edge starts a cycle: counting them gives the pitch, the
    // share of samples above 0 between them the duty cycle.
    struct Case
    {
        int type;
        float pulseWidth;
        float depth;
        double lowest, highest;
    };
    for (const auto& c : { Case { oscPwm, 0.5f, 1.0f, 0.06, 0.94 }, Case { oscPwm, 0.5f, 0.5f, 0.28, 0.72 },
                           Case { oscPulse, 0.25f, 1.0f, 0.25, 0.25 } })
    {
        auto osc = makeOscillator (c.type, 200.0, 44100.0);
        osc.pulseWidth = c.pulseWidth;
        osc.pwmDepth = c.depth;
        osc.pwmRate = 2.0f;
        const auto y = render (osc, 44100);

        double lowest = 1.0, highest = 0.0;
        int risingEdges = 0, high = 0, total = 0;
        for (size_t i = 1; i < y.size(); ++i)
        {
            if (y[i - 1] <= 0.0f && y[i] > 0.0f)
            {
                // What precedes the first edge is no whole cycle, so measuring starts at the
                // second edge. A cycle has about 220 samples, which makes one miscounted sample
                // worth less than 0.005 of duty.
                if (risingEdges > 0)
                {
                    lowest = std::min (lowest, (double) high / total);
                    highest = std::max (highest, (double) high / total);
                }
                ++risingEdges;
                high = total = 0;
            }
            high += y[i] > 0.0f ? 1 : 0;
            ++total;
        }
        EXPECT_NEAR (risingEdges, 200, 1) << c.type << " depth " << c.depth;
        EXPECT_NEAR (lowest, c.lowest, 0.02) << c.type << " depth " << c.depth;
        EXPECT_NEAR (highest, c.highest, 0.02) << c.type << " depth " << c.depth;
    }
}

// The tone fields are filled with recognisable values first, so that any write to them would show.
// Sync is requested on every tick, yet only about 1000 wraps are counted: were the requests
// obeyed, each tick would report one.
TEST (Oscillator, NoiseRunsItsPhaseButLeavesTheToneStateAlone)
{
    auto osc = makeOscillator (3, 1000.0, 44100.0);
    osc.blepCarry = 0.3f;
    osc.output = 0.7f;
    osc.saturator.primed = true;
    osc.saturator.lastInput = 0.25f;

    int wraps = 0;
    double sum = 0.0, squares = 0.0;
    for (int i = 0; i < 44100; ++i)
    {
        bool wrapped = false;
        const float y = osc.tick (true, 0.5, &wrapped, nullptr);
        wraps += wrapped ? 1 : 0;
        sum += y;
        squares += (double) y * y;
    }
    EXPECT_NEAR (wraps, 1000, 1);
    EXPECT_EQ (osc.blepCarry, 0.3f);
    EXPECT_EQ (osc.output, 0.7f);
    EXPECT_TRUE (osc.saturator.primed);
    EXPECT_EQ (osc.saturator.lastInput, 0.25f);
    EXPECT_NEAR (sum / 44100.0, 0.0, 0.02);
    EXPECT_NEAR (std::sqrt (squares / 44100.0), 1.0 / std::sqrt (3.0), 0.02); // white, uniform
}

TEST (Oscillator, ColouredNoiseLosesItsHighs)
{
    // Sample-to-sample steps measure the top of the spectrum.
    const auto roughness = [] (float coefficient) {
        auto osc = makeOscillator (3, 440.0, 44100.0);
        osc.noiseCoefficient = coefficient;
        const auto y = render (osc, 44100);
        double steps = 0.0, level = 0.0;
        for (size_t i = 1; i < y.size(); ++i)
        {
            steps += (double) (y[i] - y[i - 1]) * (y[i] - y[i - 1]);
            level += (double) y[i] * y[i];
        }
        // Dividing by the level makes the measure independent of loudness, which the coefficient
        // changes too. Independent samples give about 2, smoother ones less.
        return steps / level;
    };
    EXPECT_GT (roughness (1.0f), 10.0 * roughness (0.02f));

    // Every oscillator starts from the same seed.
    auto a = makeOscillator (3, 440.0, 44100.0), b = makeOscillator (3, 880.0, 48000.0);
    // Equal samples at different frequencies and rates also show that neither enters into the
    // noise.
    EXPECT_EQ (render (a, 64), render (b, 64));
}

// The phase returns to its place in the cycle: -0.25 plus 0.01 ends near 0.76, -3.7 near 0.31. For
// -1.0e-18 adding 1 rounds to exactly 1.0 in a double, so taking off the floor is not enough to
// stay below 1.
TEST (Oscillator, APhaseLeftBelowZeroComesBackAndCountsAsAWrap)
{
    struct Case
    {
        double phase;
        double increment;
    };
    // The last one is a sub-oscillator whose owner wrote a zero increment.
    for (const auto& c : { Case { -0.25, 0.01 }, Case { -3.7, 0.01 }, Case { -1.0e-18, 0.0 } })
    {
        auto osc = makeOscillator (0, 440.0, 44100.0);
        osc.phase = c.phase;
        // Written directly, since setFrequency would raise a zero frequency to 1 Hz.
        osc.phaseIncrement = c.increment;
        bool wrapped = false;
        osc.tick (false, 0.0, &wrapped, nullptr);
        EXPECT_TRUE (wrapped) << c.phase;
        EXPECT_GE (osc.phase, 0.0) << c.phase;
        EXPECT_LT (osc.phase, 1.0) << c.phase;
    }
}

TEST (Oscillator, HighSawKeepsFoldedEnergyBelowTheFundamentalSmall)
{
    // A 3520 Hz saw at 44.1 kHz: harmonics 12 and up fold back below the
    // fundamental (1860, 1660, 200 Hz ...). Measured with a 65536-point
    // Blackman-Harris FFT, the energy between 20 Hz and f0 - 100 Hz is
    // -35.2 dB relative to the fundamental for this oscillator (the same with
    // the drift off), against -16.8 dB for a naive 2p - 1 saw. The bound
    // leaves about 3 dB of margin.
    constexpr double rate = 44100.0, f0 = 3520.0;
    constexpr size_t n = 65536;
    auto osc = makeOscillator (0, f0, rate);
    const auto y = render (osc, n);

    std::vector<float> naive (n);
    for (size_t i = 0; i < n; ++i)
    {
        const double p = std::fmod (f0 * (double) i / rate, 1.0);
        naive[i] = (float) (2.0 * p - 1.0);
    }

    const auto foldedDb = [&] (const std::vector<float>& x) {
        const auto mag = tyvtest::magnitudeSpectrum (x, n, tyvtest::Window::blackmanHarris);
        const auto bin = [&] (double hz) { return (size_t) (hz * (double) n / rate); };
        const double folded = binEnergy (mag, bin (20.0), bin (f0 - 100.0));
        // The window spreads the fundamental over several bins, so 30 Hz either side is summed.
        // The folded range ends 100 Hz below it to keep that spread out.
        const double fundamental = binEnergy (mag, bin (f0 - 30.0), bin (f0 + 30.0));
        return 10.0 * std::log10 (folded / fundamental);
    };

    const double measured = foldedDb (y);
    const double naiveDb = foldedDb (naive);
    EXPECT_LT (measured, -32.0) << "naive saw: " << naiveDb;
    // The second bound compares against the naive saw under the same measurement, so it does not
    // hinge on the absolute figure alone.
    EXPECT_LT (measured, naiveDb - 15.0);
}

TEST (Oscillator, EveryShapeStaysFiniteAtExtremeSettings)
{
    // Pulse widths and PWM settings beyond their ranges, frequencies beyond
    // the clamps, odd rates, with and without a sync master.
    for (int shape = 0; shape < 48; ++shape)
        for (double rate : { 44100.0, 176400.0, 0.0 })
            for (double hz : { 0.2, 20.0, 12000.0, 1.0e9 })
                for (float pw : { -1.0f, 0.0f, 1.0f, 2.0f })
                    for (bool sync : { false, true })
                    {
                        auto osc = makeOscillator (shape, hz, rate);
                        osc.pulseWidth = pw;
                        // The PWM settings go wrong in both directions: a pulse width of 2 brings
                        // a rate of 1.0e6 and a depth of 6, a width of -1 a rate of -40 and a
                        // depth of -3.
                        osc.pwmRate = pw > 1.0f ? 1.0e6f : -40.0f;
                        osc.pwmDepth = pw * 3.0f;
                        auto master = makeOscillator (0, hz * 0.37 + 3.0, rate);
                        float worst = 0.0f;
                        for (int i = 0; i < 1500; ++i)
                        {
                            bool wrapped = false;
                            double fraction = 0.0;
                            master.tick (false, 0.0, &wrapped, &fraction);
                            // The master's wraps are passed on only in the sync runs; it ticks in
                            // the others as well.
                            const float y = osc.tick (sync && wrapped, fraction, nullptr, nullptr);
                            ASSERT_TRUE (std::isfinite (y)) << shape << " " << rate << " " << hz << " " << pw;
                            worst = std::max (worst, std::abs (y));
                        }
                        EXPECT_LT (worst, 4.0f) << shape << " " << rate << " " << hz << " " << pw;
                        EXPECT_GE (osc.phase, 0.0);
                        EXPECT_LT (osc.phase, 1.0);
                    }
}

TEST (Oscillator, TickNeverAllocates)
{
    // Fetching the bank up front keeps whatever a first call does out of the count. The
    // oscillators are built before the counter for the same reason, as the vector grows on the
    // heap.
    WavetableBank::get();
    std::vector<Oscillator> oscillators;
    for (int shape = 0; shape < 48; ++shape)
        oscillators.push_back (makeOscillator (shape, 300.0 + shape, 44100.0));
    auto master = makeOscillator (0, 97.0, 44100.0);

    tyvtest::AllocationCounter counter;
    for (int i = 0; i < 2000; ++i)
    {
        bool wrapped = false;
        double fraction = 0.0;
        master.tick (false, 0.0, &wrapped, &fraction);
        for (auto& osc : oscillators)
            osc.tick (wrapped, fraction, nullptr, nullptr);
    }
    EXPECT_EQ (counter.count(), 0u);
}

// The oscillator reads its tables without the bank's floor where the phase is
// its own fraction; at every phase an owner may leave (zero of either sign,
// the last double below 1, values outside a cycle) it must read what the bank
// reads, to the bit.
TEST (Oscillator, WavetableReadIsTheBanksReadAtEveryPhase)
{
    const double phases[] = { 0.0, -0.0, 1.0e-300, 0.25, 0.5 + 1.0e-12, std::nextafter (1.0, 0.0),
                              1.0, 1.375, -0.3, -1.0e-17, 7.0e9 + 0.6 };
    const float* bank = WavetableBank::get();
    for (const int shape : { 6, 27, 47 })
        for (const double phase : phases)
        {
            Oscillator osc = makeOscillator (shape, 1000.0, 48000.0);
            osc.outputCoefficient = 1.0f; // the tick returns the value it read
            osc.phase = phase;
            const float read = osc.tick (false, 0.0, nullptr, nullptr);
            // The phase from the list is used here, not osc.phase, which the tick has already
            // moved on.
            const float expected = WavetableBank::readTable (WavetableBank::table (bank, shape, osc.tableLevel), phase);
            EXPECT_EQ (read, expected) << "shape " << shape << " phase " << phase;
        }
}
