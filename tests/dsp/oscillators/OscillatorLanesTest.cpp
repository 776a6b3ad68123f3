#include <gtest/gtest.h>

#include "dsp/oscillators/Oscillator.h"
#include "dsp/oscillators/OscillatorLanes.h"
#include "dsp/lanes/OneLane.h"
#include "dsp/KernelSets.h"
#include "support/TestNames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

// Wavetable oscillators side by side read their tables lane-wide; each lane
// must give exactly what its oscillator gives alone, at its own level, at
// every phase the oscillator can stand at, while the frequencies move
// across the levels.
namespace
{
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// Lane i's frequency at sample s: from sub-audio to past the top level,
// gliding so that the lanes cross level boundaries.
double frequencyOf (int lane, int s)
{
    return 15.0 * std::pow (2.3, (double) lane) * (1.0 + 0.9 * std::sin (0.004 * s + lane));
}

// Where each lane starts: at 0 (as after a reset) and at phases an owner
// may leave outside the cycle.
double startPhase (int lane)
{
    const double phases[] = { 0.0, 0.25, 1.375, -0.3, 1.0e-300, std::nextafter (1.0, 0.0), 0.5, -0.0 };
    return phases[lane % 8];
}

template <int W>
void expectLanesEqualAlone (int shape)
{
    constexpr double rate = 96000.0;
    std::vector<Oscillator> alone ((size_t) W);
    for (int i = 0; i < W; ++i)
    {
        Oscillator& o = alone[(size_t) i];
        o.prepare (rate);
        o.shape = shape;
        o.type = oscSine;
        o.setFrequency (frequencyOf (i, 0));
        o.phase = startPhase (i);
    }
    voicelanes::OscillatorLanes<W> lanes;
    lanes.load ([&] (int i) -> Oscillator& { return alone[(size_t) i]; }, W);

    using L = lanes::Wide<typename lanes::LanesOf<W>::V>;
    bool all[(std::size_t) W];
    for (auto& a : all)
        a = true;
    for (int s = 0; s < 4000; ++s)
    {
        double hz[(std::size_t) W];
        float out[(std::size_t) W];
        for (int i = 0; i < W; ++i)
            hz[i] = frequencyOf (i, s);
        lanes.setFrequency (hz, L::mask (all));
        lanes.tick (nullptr, nullptr, out, nullptr, nullptr);
        for (int i = 0; i < W; ++i)
        {
            Oscillator& o = alone[(size_t) i];
            o.setFrequency (hz[i]);
            const float expected = o.tick (false, 0.0, nullptr, nullptr);
            ASSERT_TRUE (sameBits (out[i], expected)) << W << " lanes, shape " << shape << ", lane " << i << ", sample " << s
                                                       << ": " << out[i] << " instead of " << expected;
            ASSERT_EQ (lanes.tableLevel[i], o.tableLevel) << W << " lanes, lane " << i << ", sample " << s;
        }
    }
}
} // namespace

TEST (OscillatorLanes, WavetableLanesGiveEachOscillatorAlone)
{
    for (const int shape : { 6, 27, 47 })
    {
        expectLanesEqualAlone<1> (shape);
        expectLanesEqualAlone<4> (shape);
        expectLanesEqualAlone<8> (shape);
        expectLanesEqualAlone<16> (shape);
    }
}

// A run of free ticks (runFree) must leave every sample and every state
// exactly as the same ticks one at a time do, the frequencies set before
// each sample in both: at a phase that lands exactly on the wrap, where a
// lane's drift falls due inside the run, from phases an owner left outside
// the cycle, and where some lanes keep their frequency; also with the
// saturators already running, and with drifts that the run cannot work out
// ahead (due at every tick, counters past their interval) or that turn the
// phase back.
namespace
{
enum class Drift
{
    usual,
    everyTick,
    counterPastInterval,
    huge
};

struct FreeRun
{
    const char* name;
    int shape; // 0 .. 5 the analytic types, 6 and up the wavetables
    int factor;
    int samples;
    int warmSamples = 0; // samples both sides tick alike before the run
    Drift drift = Drift::usual;
};

void PrintTo (const FreeRun& r, std::ostream* os)
{
    *os << r.name;
}

const FreeRun freeRuns[] = {
    { "saw at 2x over a whole span", oscSaw, 2, 16 },
    { "saw at 1x for one sample", oscSaw, 1, 1 },
    { "pulse at 4x for seven samples", oscPulse, 4, 7 },
    { "pwm at 2x", oscPwm, 2, 16 },
    { "triangle at 2x", oscTriangle, 2, 16 },
    { "sine at 1x", oscSine, 1, 16 },
    { "wavetable at 2x", 27, 2, 16 },
    { "pwm at 2x with its saturators running", oscPwm, 2, 16, 3 },
    { "pulse at 1x with its saturators running", oscPulse, 1, 9, 2 },
    { "triangle at 2x with its saturators running", oscTriangle, 2, 16, 3 },
    { "saw with a drift due at every tick", oscSaw, 2, 16, 0, Drift::everyTick },
    { "saw with drift counters past their interval", oscSaw, 2, 16, 0, Drift::counterPastInterval },
    { "saw with a drift that turns the phase back", oscSaw, 2, 16, 0, Drift::huge },
    { "sine at 4x over a whole span", oscSine, 4, 16 },
};

constexpr double freeRate = 48000.0;

// Lane i of a set of free-running oscillators: lane 0 steps a quarter cycle
// from 0.75 without drift, so it lands on 1 exactly; lane 1's drift falls
// due at its second tick; lane 2 has no drift; lanes 3 and 4 start outside
// the cycle; the rest glide.
Oscillator freeOscillator (int shape, int factor, int lane, Drift drift = Drift::usual)
{
    Oscillator o;
    o.prepare (freeRate * factor);
    o.shape = shape;
    o.type = shape < 6 ? shape : oscSine;
    o.pulseWidth = 0.3f + 0.05f * (float) (lane % 5);
    o.pwmDepth = 0.7f;
    o.pwmRate = 3.0f;
    o.driftInterval = 8 * factor;
    o.driftCounter = (lane * 5) % o.driftInterval;
    o.driftDepth = lane == 0 || lane == 2 ? 0.0f : 1.0f + (float) lane;
    o.driftValue = lane == 0 || lane == 2 ? 0.0f : 0.0001f * (float) lane;
    o.driftSeed = 0x9e3779b9u * (uint32_t) (lane + 1);
    o.setFrequency (lane == 0 ? 0.25 * freeRate * factor : 55.0 * (lane + 1));
    const double phases[] = { 0.75, 0.1, 0.0, 1.375, -0.3, 0.5, std::nextafter (1.0, 0.0), 0.999 };
    o.phase = phases[lane % 8];
    if (lane == 1)
        o.driftCounter = o.driftInterval - 2;
    if (drift == Drift::everyTick)
        o.driftInterval = 1;
    if (drift == Drift::counterPastInterval && lane % 2 == 1)
        o.driftCounter = o.driftInterval + lane;
    if (drift == Drift::huge && lane == 3)
        o.driftDepth = 4.0e4f;
    return o;
}

// Lane i's frequency before sample j: lane 0 holds its quarter cycle, the
// others glide and jump (across the wavetable levels too).
double freeFrequency (int lane, int j, int factor)
{
    if (lane == 0)
        return 0.25 * freeRate * factor;
    return 55.0 * (lane + 1) * (1.0 + 0.3 * j) * (j % 5 == 3 ? 8.0 : 1.0);
}

template <int W>
void expectFreeRunAsTicks (const FreeRun& r)
{
    using L = lanes::Wide<typename lanes::LanesOf<W>::V>;
    std::vector<Oscillator> start ((size_t) W);
    for (int i = 0; i < W; ++i)
        start[(size_t) i] = freeOscillator (r.shape, r.factor, i, r.drift);
    voicelanes::OscillatorLanes<W> one;
    one.load ([&] (int i) -> Oscillator& { return start[(size_t) i]; }, W);
    ASSERT_TRUE (one.runsFree());
    float warm[(std::size_t) W];
    for (int s = 0; s < r.warmSamples * r.factor; ++s)
        one.tick (nullptr, nullptr, warm, nullptr, nullptr);
    voicelanes::OscillatorLanes<W> run = one;

    // The last lane keeps its frequency throughout.
    bool applies[(std::size_t) W];
    for (int i = 0; i < W; ++i)
        applies[i] = W == 1 || i < W - 1;
    double hz[16][(std::size_t) W];
    float width[(std::size_t) W];
    for (int j = 0; j < r.samples; ++j)
        for (int i = 0; i < W; ++i)
            hz[j][i] = freeFrequency (i, j, r.factor);
    for (int i = 0; i < W; ++i)
        width[i] = 0.2f + 0.1f * (float) i;

    std::vector<float> ticked ((size_t) (r.samples * r.factor * W));
    for (int j = 0; j < r.samples; ++j)
    {
        std::copy (width, width + W, one.pulseWidth);
        one.setFrequency (hz[j], L::mask (applies));
        for (int k = 0; k < r.factor; ++k)
            one.tick (nullptr, nullptr, &ticked[(size_t) ((j * r.factor + k) * W)], nullptr, nullptr);
    }
    float ran[64][(std::size_t) W];
    run.runFree (r.samples, r.factor, ran, [&] (int j) {
        std::copy (width, width + W, run.pulseWidth);
        return run.setFrequency (hz[j], L::mask (applies));
    });

    for (int s = 0; s < r.samples * r.factor; ++s)
        for (int i = 0; i < W; ++i)
            ASSERT_EQ (tyvtest::bitsOf (ran[s][i]), tyvtest::bitsOf (ticked[(size_t) (s * W + i)]))
                << W << " lanes, lane " << i << ", tick " << s;

    std::vector<Oscillator> a (start), b (start);
    one.store ([&] (int i) -> Oscillator& { return a[(size_t) i]; }, W);
    run.store ([&] (int i) -> Oscillator& { return b[(size_t) i]; }, W);
    for (int i = 0; i < W; ++i)
    {
        const Oscillator &x = a[(size_t) i], &y = b[(size_t) i];
        EXPECT_EQ (std::memcmp (&x.phase, &y.phase, sizeof x.phase), 0) << "lane " << i;
        EXPECT_EQ (x.frequency, y.frequency) << "lane " << i;
        EXPECT_EQ (x.pwmPhase, y.pwmPhase) << "lane " << i;
        EXPECT_EQ (x.driftCounter, y.driftCounter) << "lane " << i;
        EXPECT_EQ (x.driftSeed, y.driftSeed) << "lane " << i;
        EXPECT_EQ (tyvtest::bitsOf (x.driftValue), tyvtest::bitsOf (y.driftValue)) << "lane " << i;
        EXPECT_EQ (tyvtest::bitsOf (x.output), tyvtest::bitsOf (y.output)) << "lane " << i;
        EXPECT_EQ (tyvtest::bitsOf (x.saturator.lastInput), tyvtest::bitsOf (y.saturator.lastInput)) << "lane " << i;
        EXPECT_EQ (tyvtest::bitsOf (x.saturator.lastAntiderivative), tyvtest::bitsOf (y.saturator.lastAntiderivative))
            << "lane " << i;
        EXPECT_EQ (x.tableLevel, y.tableLevel) << "lane " << i;
    }
}

class FreeRunLanes : public testing::TestWithParam<FreeRun>
{
};
} // namespace

TEST_P (FreeRunLanes, GivesTheTicksOneByOne)
{
    // Lane 0 lands on the wrap exactly: 0.75 + 0.25 is 1.
    const Oscillator lane0 = freeOscillator (GetParam().shape, GetParam().factor, 0);
    ASSERT_EQ (lane0.phase + lane0.phaseIncrement, 1.0);
    expectFreeRunAsTicks<1> (GetParam());
    expectFreeRunAsTicks<4> (GetParam());
    expectFreeRunAsTicks<8> (GetParam());
    expectFreeRunAsTicks<16> (GetParam());
}

INSTANTIATE_TEST_SUITE_P (Shapes, FreeRunLanes, testing::ValuesIn (freeRuns),
                          [] (const testing::TestParamInfo<FreeRun>& row) { return tyvtest::identifierWords (row.param.name, false); });
