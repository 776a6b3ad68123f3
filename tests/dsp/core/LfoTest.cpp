/*
 * Checks a low-frequency oscillator that is stepped one sample at a time with tick or many at a
 * time with advance. Settings, tempo and host position go in with each call, while the phase,
 * delay and fade clock, held random value and generator stay in the object, where the tests read
 * them. Periods are measured from the wraps of a ramp, and shapes are read with the phase pinned
 * by a host position. The last part runs two oscillators alike and asks that advance leave exactly
 * the state that as many ticks leave.
 */
#include <gtest/gtest.h>

#include "dsp/core/Lfo.h"

#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{
LfoSettings settingsFor (int shape)
{
    LfoSettings s;
    s.on = true;
    s.shape = shape;
    s.delay = 0.0f;
    s.fade = 0.0f;
    s.depth = 10.0f;
    return s;
}

// Distance in samples between two successive wraps of a rising ramp.
double measuredRampPeriod (Lfo& lfo, const LfoSettings& s, double bpm, int limit)
{
    // Returns -1 when fewer than three wraps come within the limit, which no expected period can
    // match.
    float previous = lfo.tick (s, bpm, -1.0, false);
    std::vector<int> wraps;
    for (int n = 1; n < limit && wraps.size() < 3; ++n)
    {
        const float v = lfo.tick (s, bpm, -1.0, false);
        // A wrap drops the ramp by almost 2 at once. The fade-in also pulls the output down from 0
        // towards -1, but by only about 1/441 a sample at 44.1 kHz, so 0.5 tells the two apart.
        if (v < previous - 0.5f)
            wraps.push_back (n);
        previous = v;
    }
    if (wraps.size() < 3)
        return -1.0;
    // The first and third wraps are two periods apart, so halving their distance also halves the
    // error of counting in whole samples.
    return 0.5 * (wraps[2] - wraps[0]);
}
} // namespace

TEST (Lfo, SyncRatePeriodsAt120Bpm)
{
    // Choice text and cycle length in beats.
    struct Rate
    {
        const char* name;
        double beats;
    };
    const Rate rates[] = {
        { "4/1", 16.0 },        { "2/1", 8.0 },        { "1/1", 4.0 },        { "1/2D", 3.0 },
        { "1/1T", 8.0 / 3.0 },  { "1/2", 2.0 },        { "1/4D", 1.5 },       { "1/2T", 4.0 / 3.0 },
        { "1/4", 1.0 },         { "1/8D", 0.75 },      { "1/4T", 2.0 / 3.0 }, { "1/8", 0.5 },
        { "1/16D", 0.375 },     { "1/8T", 1.0 / 3.0 }, { "1/16", 0.25 },      { "1/16T", 1.0 / 6.0 },
        { "1/32", 0.125 },
    };
    // The row number is used as the sync rate index, so the table must have a row for each rate
    // and keep their order.
    static_assert (std::size (rates) == Lfo::numSyncRates);

    for (double rate : { 44100.0, 96000.0 })
    {
        for (int i = 0; i < Lfo::numSyncRates; ++i)
        {
            Lfo lfo;
            lfo.prepare (rate);
            auto s = settingsFor (4);
            s.tempoSync = true;
            s.syncRate = i;

            // For "1/4" at 44.1 kHz this is 1.0 x 0.5 x 44100 = 22050 samples. The ramp starts
            // near phase 0 and wraps after one, two and three periods, so a limit of 3.5 periods
            // is enough.
            const double expected = rates[i].beats * 0.5 * rate; // a beat lasts 0.5 s at 120 BPM
            const double period = measuredRampPeriod (lfo, s, 120.0, (int) (3.5 * expected) + 10);
            EXPECT_NEAR (period, expected, 1.0) << rates[i].name << " at " << rate;
        }
    }
}

TEST (Lfo, TempoAndRateLimits)
{
    struct Case
    {
        const char* what;
        bool sync;
        int syncRate;
        float hz;
        double bpm;
        double expectedPeriod;
    };

    // Tempo is held to 20 to 360 BPM: at 20 BPM a beat lasts 3 s, or 132300 samples, and at 360
    // BPM it lasts 1/6 s, or 7350 samples. The periods assume 44.1 kHz, the rate an oscillator has
    // when prepare was not called.
    const Case cases[] = {
        { "1/4 at 120 BPM is 2 Hz", true, 8, 0.0f, 120.0, 22050.0 },
        { "10 BPM counts as 20", true, 8, 0.0f, 10.0, 132300.0 },
        { "500 BPM counts as 360", true, 8, 0.0f, 500.0, 7350.0 },
        { "an unknown index is one beat", true, 40, 0.0f, 120.0, 22050.0 },
        { "free 5 Hz", false, 8, 5.0f, 120.0, 8820.0 },
        { "free 0.5 Hz ignores the tempo", false, 8, 0.5f, 300.0, 88200.0 },
    };

    for (const auto& c : cases)
    {
        Lfo lfo;
        auto s = settingsFor (4);
        s.tempoSync = c.sync;
        s.syncRate = c.syncRate;
        s.rate = c.hz;
        EXPECT_NEAR (measuredRampPeriod (lfo, s, c.bpm, (int) (3.5 * c.expectedPeriod)), c.expectedPeriod, 1.0)
            << c.what;
    }
}

TEST (Lfo, DelayThenFadeIn)
{
    struct Case
    {
        float delay;
        float fade;
    };

    for (const auto& c : { Case { 0.5f, 0.0f }, Case { 0.25f, 1.0f } })
    {
        Lfo lfo;
        auto s = settingsFor (2); // square: the magnitude is the fade gain
        s.delay = c.delay;
        s.fade = c.fade;
        s.rate = 7.0f;

        const int delaySamples = (int) std::lround (c.delay * 44100.0);
        int firstSound = -1;
        // Runs 100 samples past the delay so that a late start is caught too; the next loop takes
        // those 100 off again to stop half way through the fade.
        for (int n = 0; n < delaySamples + 100; ++n)
            if (lfo.tick (s, 120.0, -1.0, false) != 0.0f && firstSound < 0)
                firstSound = n;
        EXPECT_NEAR (firstSound, delaySamples, 1) << c.delay;

        // A fade of 0 is taken as 10 ms.
        const double fade = std::max (c.fade, 0.01f);
        // For the 1 s fade this is 22050 - 100 = 21950 samples, which with the 100 already run
        // makes 22050 of 44100, a gain of 0.5.
        for (int n = 0; n < (int) (0.5 * fade * 44100.0) - 100; ++n)
            lfo.tick (s, 120.0, -1.0, false);
        EXPECT_NEAR (std::abs (lfo.output), 0.5f, 0.01f) << "half way through the fade";

        // A whole fade more is half a fade beyond the end, where the gain must sit at exactly 1
        // and not grow on.
        for (int n = 0; n < (int) (fade * 44100.0); ++n)
            lfo.tick (s, 120.0, -1.0, false);
        EXPECT_EQ (std::abs (lfo.output), 1.0f);
    }
}

TEST (Lfo, HostPositionLock)
{
    struct Case
    {
        double ppq;
        int syncRate;
        double expectedPhase;
    };

    // The phase is the fraction left when the position is divided by the cycle in beats: 33 / 16 =
    // 2.0625 leaves 0.0625, and 10.25 / 0.5 = 20.5 leaves 0.5.
    const Case cases[] = {
        { 5.0, 2, 0.25 },    // "1/1": 4 beats
        { 7.5, 8, 0.5 },     // "1/4"
        { 33.0, 0, 0.0625 }, // "4/1": 16 beats
        { 0.0, 5, 0.0 },
        { 10.25, 11, 0.5 },  // "1/8": half a beat
    };

    for (const auto& c : cases)
    {
        Lfo lfo;
        auto s = settingsFor (4);
        s.tempoSync = true;
        s.syncRate = c.syncRate;
        // The position stays the same for all 1000 ticks, so the phase must not drift from it, and
        // the count takes the output past the fade to its full level.
        for (int n = 0; n < 1000; ++n)
            lfo.tick (s, 120.0, c.ppq, true);

        EXPECT_NEAR (lfo.phase, c.expectedPhase, 1.0e-9) << c.ppq;
        EXPECT_NEAR (lfo.output, 2.0 * c.expectedPhase - 1.0, 1.0e-6) << c.ppq;
    }

    // Without a playing host, or before the song start, the LFO runs free.
    for (auto [ppq, playing] : { std::pair { 5.0, false }, std::pair { -1.0, true } })
    {
        Lfo lfo;
        auto s = settingsFor (4);
        s.tempoSync = true;
        s.syncRate = 2;
        lfo.tick (s, 120.0, ppq, playing);
        // One free tick moves the phase by 0.5 Hz / 44100, about 0.0000113. A lock to position 5.0
        // would have given 0.25 instead.
        EXPECT_NEAR (lfo.phase, 120.0 / (4.0 * 60.0) / 44100.0, 1.0e-12);
    }
}

TEST (Lfo, ShapesAtKnownPhases)
{
    struct Case
    {
        int shape;
        double ppq; // with "1/4" the position is the phase
        float expected;
    };

    // With p the phase, shape 1 rises from -1 at 0 to 1 at 0.5 and falls back, so 0.125 gives -1 +
    // 4 x 0.125 = -0.5. Shape 4 is 2p - 1 and shape 5 its negative. An unknown shape such as 9
    // gives 0. Shape 3 holds random values and has its own test.
    const Case cases[] = {
        { 0, 0.125, (float) std::sin (M_PI / 4.0) }, { 0, 0.75, -1.0f },
        { 1, 0.125, -0.5f }, { 1, 0.625, 0.5f },
        { 2, 0.125, 1.0f }, { 2, 0.625, -1.0f },
        { 4, 0.125, -0.75f }, { 4, 0.625, 0.25f },
        { 5, 0.125, 0.75f }, { 5, 0.625, -0.25f },
        { 9, 0.125, 0.0f },
    };

    for (const auto& c : cases)
    {
        Lfo lfo;
        auto s = settingsFor (c.shape);
        s.tempoSync = true;
        s.syncRate = 8;
        for (int n = 0; n < 1000; ++n) // past the 10 ms minimum fade
            lfo.tick (s, 120.0, c.ppq, true);
        EXPECT_NEAR (lfo.tick (s, 120.0, c.ppq, true), c.expected, 1.0e-6f) << c.shape << " at " << c.ppq;
    }
}

TEST (Lfo, RestartAndRetrigger)
{
    for (bool retrigger : { false, true })
    {
        Lfo lfo;
        auto s = settingsFor (4);
        s.rate = 3.0f;
        s.delay = 0.1f;
        for (int n = 0; n < 10000; ++n)
            lfo.tick (s, 120.0, -1.0, false);
        const double phase = lfo.phase;
        // A phase well away from 0 is needed here, or keeping it and clearing it on restart would
        // look the same.
        ASSERT_GT (phase, 0.1);

        lfo.restart (retrigger);
        EXPECT_EQ (lfo.elapsed, 0.0);
        EXPECT_EQ (lfo.fadeGain, 0.0f);
        EXPECT_EQ (lfo.phase, retrigger ? 0.0 : phase);

        // The delay starts again: silence for 0.1 s.
        EXPECT_EQ (lfo.tick (s, 120.0, -1.0, false), 0.0f);
    }
}

TEST (Lfo, OffOutputsZeroAndHoldsStill)
{
    Lfo lfo;
    auto s = settingsFor (0);
    s.rate = 2.0f;
    for (int n = 0; n < 5000; ++n)
        lfo.tick (s, 120.0, -1.0, false);

    // Switching off must silence the output without moving the clocks, so both are compared
    // exactly with their values from before.
    const double phase = lfo.phase, elapsed = lfo.elapsed;
    s.on = false;
    EXPECT_EQ (lfo.tick (s, 120.0, -1.0, false), 0.0f);
    EXPECT_EQ (lfo.output, 0.0f);
    EXPECT_EQ (lfo.phase, phase);
    EXPECT_EQ (lfo.elapsed, elapsed);
}

TEST (Lfo, SampleAndHoldDrawsOncePerCycle)
{
    Lfo lfo;
    auto s = settingsFor (3);
    s.rate = 10.0f; // 4410 samples per cycle

    std::mt19937 reference (0xdeadbeefu);
    // Takes the top 24 bits of a 32-bit draw, scales them to 0 up to but not including 1, and
    // stretches that to -1 up to 1. A draw of 0x80000000 becomes 8388608 / 16777216 = 0.5 and so
    // 0.
    const auto nextValue = [&] { return -1.0f + 2.0f * (float) ((reference() >> 8) * (1.0 / 16777216.0)); };

    std::vector<int> changes;
    float previous = lfo.tick (s, 120.0, -1.0, false);
    for (int n = 1; n < 4410 * 4; ++n)
    {
        const float v = lfo.tick (s, 120.0, -1.0, false);
        // While the fade runs, the output changes with the gain on each sample, which would count
        // as false draws.
        if (v != previous && n > 441) // after the 10 ms fade
            changes.push_back (n);
        previous = v;
    }

    ASSERT_GE (changes.size(), 3u);
    EXPECT_NEAR (changes[1] - changes[0], 4410, 1);
    EXPECT_NEAR (changes[2] - changes[1], 4410, 1);

    // The sequence is the generator's, and restarts leave it running.
    Lfo other;
    float held = 0.0f;
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        for (int n = 0; n < 4410; ++n)
            other.tick (s, 120.0, -1.0, false);
        // Reads the held value and not the output, because each restart begins the fade again and
        // would scale the output.
        held = other.randomValue;
        EXPECT_FLOAT_EQ (held, nextValue()) << cycle;
        other.restart (true);
    }

    // Reseeding replays a chosen sequence.
    Lfo a, b;
    a.reseed (1234u);
    b.reseed (1234u);
    // 20000 samples at 10 Hz are about four and a half cycles, so several draws are compared and
    // not just the first.
    for (int n = 0; n < 20000; ++n)
        ASSERT_EQ (a.tick (s, 120.0, -1.0, false), b.tick (s, 120.0, -1.0, false));
}

TEST (Lfo, AmplitudeFactor)
{
    struct Case
    {
        bool on;
        int target;
        float depth;
        float output;
        float expected;
    };

    // The expected factor is 1 - (depth / 10) x (output + 1) / 2: depth 5 with output 1 gives 1 -
    // 0.5 x 1 = 0.5. The output is written directly, so no tick is needed.
    const Case cases[] = {
        { true, 2, 10.0f, -1.0f, 1.0f },
        { true, 2, 10.0f, 1.0f, 0.0f },
        { true, 2, 5.0f, 1.0f, 0.5f },
        { true, 2, 10.0f, 0.0f, 0.5f },
        { true, 1, 10.0f, 1.0f, 1.0f }, // a filter target leaves the level alone
        { false, 2, 10.0f, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        Lfo lfo;
        lfo.output = c.output;
        LfoSettings s;
        s.on = c.on;
        s.target = c.target;
        s.depth = c.depth;
        EXPECT_FLOAT_EQ (lfo.amplitudeFactor (s), c.expected);
    }
}

TEST (Lfo, NoSampleRateStaysFinite)
{
    Lfo lfo;
    lfo.prepare (0.0);
    EXPECT_EQ (lfo.sampleRate, 44100.0);

    // Goes around the fallback in prepare, so tick itself has to cope with a rate of 0.
    lfo.sampleRate = 0.0; // even when an owner writes the field directly
    auto s = settingsFor (0);
    s.tempoSync = true;
    for (int n = 0; n < 1000; ++n)
        ASSERT_TRUE (std::isfinite (lfo.tick (s, 120.0, -1.0, false)));
    EXPECT_TRUE (std::isfinite (lfo.phase));
}

TEST (Lfo, ResetClearsTheRunningFields)
{
    Lfo lfo;
    auto s = settingsFor (0);
    for (int n = 0; n < 3000; ++n)
        lfo.tick (s, 120.0, -1.0, false);
    lfo.reset();
    EXPECT_EQ (lfo.phase, 0.0);
    EXPECT_EQ (lfo.elapsed, 0.0);
    EXPECT_EQ (lfo.randomClock, 0.0);
    EXPECT_EQ (lfo.fadeGain, 0.0f);
    EXPECT_EQ (lfo.output, 0.0f);
}

namespace
{
struct AdvanceCase
{
    const char* name;
    LfoSettings settings;
    double bpm, ppq;
    bool playing;
};

// A case prints as its name in test listings.
void PrintTo (const AdvanceCase& c, std::ostream* os) { *os << c.name; }

LfoSettings advanceSettings (int shape, float rate, float delay, float fade, bool sync, int syncRate)
{
    LfoSettings s = settingsFor (shape);
    s.rate = rate;
    s.delay = delay;
    s.fade = fade;
    s.tempoSync = sync;
    s.syncRate = syncRate;
    return s;
}

// At 48 kHz the first case has a delay of 48 samples and a fade of 96, so steps of the test begin
// in one stage and end in another. Sample and hold at 3000 Hz draws every 16 samples, close to
// several of the step lengths. The rate of 1.0e30 passes far more than one cycle per sample, and
// the NaN tempo must be handled alike by both paths.
const AdvanceCase advanceCases[] = {
    { "SineWithDelayAndFade", advanceSettings (0, 5.0f, 0.001f, 0.002f, false, 8), 120.0, -1.0, false },
    { "TriangleFast", advanceSettings (1, 20.0f, 0.0f, 0.0f, false, 8), 120.0, -1.0, false },
    { "SampleAndHoldFast", advanceSettings (3, 3000.0f, 0.0f, 0.0f, false, 8), 120.0, -1.0, false },
    { "RampSyncedFree", advanceSettings (4, 5.0f, 0.0f, 0.0f, true, 16), 97.0, -1.0, false },
    { "SampleAndHoldLockedToTheHost", advanceSettings (3, 5.0f, 0.0f, 0.0f, true, 14), 140.0, 7.3, true },
    { "SquareAtANonsenseTempo", advanceSettings (2, 5.0f, 0.0f, 0.0f, true, 8), std::nan (""), -1.0, false },
    { "RampDownBeyondTheRange", advanceSettings (5, 1.0e30f, 0.0f, 0.0f, false, 8), 120.0, -1.0, false },
    { "Off", LfoSettings {}, 120.0, -1.0, false },
};

class LfoAdvance : public testing::TestWithParam<AdvanceCase>
{
};

// Every field an owner can read, bit for bit, and the generator's next draw.
void expectSameState (Lfo& a, Lfo& b, int step)
{
    EXPECT_EQ (a.phase, b.phase) << step;
    EXPECT_EQ (a.elapsed, b.elapsed) << step;
    EXPECT_EQ (a.randomClock, b.randomClock) << step;
    EXPECT_EQ (a.fadeGain, b.fadeGain) << step;
    EXPECT_EQ (a.randomValue, b.randomValue) << step;
    // 0.0 and -0.0 compare equal, so the sign is checked apart from the value.
    EXPECT_EQ (std::signbit (a.output), std::signbit (b.output)) << step;
    EXPECT_EQ (a.output, b.output) << step;
    // Drawing moves the generator on, so the draws come from copies and the two oscillators under
    // test stay where they are.
    Lfo copyA = a, copyB = b;
    EXPECT_EQ (copyA.generator(), copyB.generator()) << step;
}
} // namespace

TEST_P (LfoAdvance, GivesWhatAsManyTicksGive)
{
    const AdvanceCase& c = GetParam();
    Lfo ticked, advanced;
    for (Lfo* lfo : { &ticked, &advanced })
    {
        lfo->prepare (48000.0);
        lfo->reseed (7u);
    }

    // Lengths just around 16, 32 and 256 sit beside odd ones and a long one, to reach both whole
    // blocks and remainders if advance works in blocks.
    const int counts[] = { 1, 2, 3, 7, 16, 17, 31, 32, 255, 256, 1000 };
    for (int step = 0; step < 40; ++step)
    {
        const int n = counts[step % (int) std::size (counts)];
        float last = 0.0f;
        for (int k = 0; k < n; ++k)
            last = ticked.tick (c.settings, c.bpm, c.ppq, c.playing);
        const float value = advanced.advance (c.settings, c.bpm, c.ppq, c.playing, n);
        EXPECT_EQ (value, last) << step;
        expectSameState (ticked, advanced, step);
        // The next step has 21 % 11 = 10 and so a count of 1000, which makes a single advance
        // cross the first case's whole delay and fade, 144 samples, after the restart.
        if (step == 20)
            for (Lfo* lfo : { &ticked, &advanced })
                lfo->restart (true);
    }
}

TEST_P (LfoAdvance, NoSamplesLeaveItAsItIs)
{
    const AdvanceCase& c = GetParam();
    Lfo lfo, untouched;
    for (Lfo* l : { &lfo, &untouched })
    {
        l->prepare (44100.0);
        // Both run 300 samples first, so that a call with no samples has a state to disturb that
        // differs from a fresh one.
        l->advance (c.settings, c.bpm, c.ppq, c.playing, 300);
    }
    for (int n : { 0, -1 })
        EXPECT_EQ (lfo.advance (c.settings, c.bpm, c.ppq, c.playing, n), untouched.output);
    expectSameState (lfo, untouched, 0);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P (Settings, LfoAdvance, testing::ValuesIn (advanceCases),
                          [] (const testing::TestParamInfo<AdvanceCase>& tested) { return std::string (tested.param.name); });
