#include <gtest/gtest.h>

#include "dsp/core/BbdChorus.h"
#include "support/AllocationCounter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// processBlock must give, bit for bit, what process() gives sample by sample:
// the same chorus fed the same stereo signal both ways, in blocks of varying
// lengths, across mode changes, fades, bad samples and odd sweeps, on each
// build of the runs (the baseline one, and the AVX2 one where the processor
// has it).
struct BlockCase
{
    std::string name;
    double rate;
    int firstMode, secondMode; // the mode switches at switchAt
    int switchAt;
    std::vector<int> blockLengths; // cycled
    bool badSamples;               // NaN, infinities and huge values in the input
    double forcedDepthMs;          // > 0: the sweep depth is set to this before the run
    int samples = 6000;
    // > 0: at sample laterAt the sweep depth is set to laterDepthMs, from
    // outside, as the sweep stands (at rest, in the long cases).
    int laterAt = 0;
    double laterDepthMs = 0.0;
};

// A case prints as its name in test listings.
void PrintTo (const BlockCase& c, std::ostream* os) { *os << c.name; }

std::vector<float> input (const BlockCase& c, int channel)
{
    std::mt19937 rng ((unsigned) (17 + channel));
    std::uniform_real_distribution<float> dist (-0.6f, 0.6f);
    std::vector<float> x ((size_t) c.samples);
    for (int i = 0; i < c.samples; ++i)
    {
        x[(size_t) i] = dist (rng) + 0.3f * (float) std::sin (0.01 * i * (channel + 1));
        // Stretches of near silence, so that the filters' small values count too.
        if ((i / 700) % 4 == 3)
            x[(size_t) i] *= 1.0e-6f;
    }
    if (c.badSamples)
    {
        x[(size_t) (c.samples / 5)] = std::numeric_limits<float>::quiet_NaN();
        x[(size_t) (c.samples / 3)] = std::numeric_limits<float>::infinity();
        x[(size_t) (c.samples / 2)] = 3.0e38f;
        x[(size_t) (c.samples / 2 + 1)] = -3.0e38f;
    }
    return x;
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

struct RunsBuild
{
    bool wide;
    const char* name;
};

const RunsBuild runsBuilds[] = { { false, "baseline" }, { true, "avx2" } };

void PrintTo (const RunsBuild& b, std::ostream* os)
{
    *os << b.name;
}

// Lets the chorus run its AVX2 build, or not, while it lives.
struct WideRuns
{
    explicit WideRuns (bool allowed) { BbdChorus::allowWideRuns (allowed); }
    ~WideRuns() { BbdChorus::allowWideRuns (true); }
};

class BbdChorusBlock : public ::testing::TestWithParam<std::tuple<RunsBuild, BlockCase>>
{
};

TEST_P (BbdChorusBlock, GivesTheSamplesOfProcessBitForBit)
{
    const RunsBuild& build = std::get<0> (GetParam());
    const BlockCase& c = std::get<1> (GetParam());
    const WideRuns wideRuns (build.wide);
    if (build.wide && ! BbdChorus::wideRunsInUse())
        GTEST_SKIP() << "this processor has no AVX2";
    BbdChorus bySample, byBlock;
    if (c.rate > 0.0)
    {
        bySample.prepare (c.rate);
        byBlock.prepare (c.rate);
    }
    if (c.forcedDepthMs > 0.0)
        bySample.depth = byBlock.depth = c.forcedDepthMs;

    std::vector<float> expectedL = input (c, 0), expectedR = input (c, 1);
    std::vector<float> gotL = expectedL, gotR = expectedR;

    for (int i = 0; i < c.samples; ++i)
    {
        if (c.laterDepthMs > 0.0 && i == c.laterAt)
            bySample.depth = c.laterDepthMs;
        bySample.process (expectedL[(size_t) i], expectedR[(size_t) i], i < c.switchAt ? c.firstMode : c.secondMode);
    }

    size_t which = 0;
    for (int i = 0; i < c.samples;)
    {
        int n = std::min (c.blockLengths[which++ % c.blockLengths.size()], c.samples - i);
        // A block never straddles the mode switch: the mode is one per call.
        if (i < c.switchAt && i + n > c.switchAt)
            n = c.switchAt - i;
        if (c.laterDepthMs > 0.0 && i < c.laterAt && i + n > c.laterAt)
            n = c.laterAt - i;
        if (c.laterDepthMs > 0.0 && i == c.laterAt)
            byBlock.depth = c.laterDepthMs;
        byBlock.processBlock (gotL.data() + i, gotR.data() + i, n, i < c.switchAt ? c.firstMode : c.secondMode);
        i += n;
    }

    int mismatches = 0, first = -1;
    for (int i = 0; i < c.samples; ++i)
    {
        if (! sameBits (expectedL[(size_t) i], gotL[(size_t) i]) || ! sameBits (expectedR[(size_t) i], gotR[(size_t) i]))
        {
            ++mismatches;
            if (first < 0)
                first = i;
        }
        ASSERT_TRUE (std::isfinite (gotL[(size_t) i]) && std::isfinite (gotR[(size_t) i])) << "sample " << i;
    }
    EXPECT_EQ (mismatches, 0) << "first at sample " << first << ": " << expectedL[(size_t) std::max (first, 0)]
                              << " vs " << gotL[(size_t) std::max (first, 0)];

    // The state left behind matches too, so the next call goes on alike.
    EXPECT_EQ (bySample.writeIndex, byBlock.writeIndex);
    EXPECT_EQ (bySample.phase1, byBlock.phase1);
    EXPECT_EQ (bySample.phase2, byBlock.phase2);
    EXPECT_EQ (bySample.wet, byBlock.wet);
    EXPECT_EQ (bySample.lineL, byBlock.lineL);
    EXPECT_EQ (bySample.lineR, byBlock.lineR);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, BbdChorusBlock,
    ::testing::Combine (::testing::ValuesIn (runsBuilds), ::testing::Values (
        BlockCase { "ModeI_48k_256", 48000.0, 1, 1, 0, { 256 }, false, 0.0 },
        BlockCase { "ModeII_44k_128", 44100.0, 2, 2, 0, { 128 }, false, 0.0 },
        BlockCase { "ModeIandII_96k_OddBlocks", 96000.0, 3, 3, 0, { 1, 7, 64, 65, 200, 3 }, false, 0.0 },
        BlockCase { "SwitchOnFromOff", 48000.0, 0, 2, 1000, { 100, 33 }, false, 0.0 },
        BlockCase { "SwitchOffFadesThenBypasses", 48000.0, 3, 0, 2500, { 256 }, false, 0.0 },
        BlockCase { "IToIandIIGlide", 44100.0, 1, 3, 1777, { 64, 61 }, false, 0.0 },
        BlockCase { "BadSamples", 48000.0, 1, 1, 0, { 256, 5 }, true, 0.0 },
        BlockCase { "LowRateShortLine", 1000.0, 2, 2, 0, { 256, 17 }, false, 0.0 },
        BlockCase { "SweepBeyondTheLine", 48000.0, 1, 1, 0, { 256 }, false, 80.0 },
        BlockCase { "SweepBeyondTheLineFadingOut", 48000.0, 1, 0, 300, { 97 }, false, 70.0 },
        BlockCase { "Unprepared", 0.0, 1, 1, 0, { 256, 3 }, true, 0.0 },
        // Long enough for every glide to come to rest, in the spans the synth
        // section gives: the sweep then runs on steps worked out once.
        BlockCase { "ModeIAtRest_48k_Spans", 48000.0, 1, 1, 0, { 16 }, false, 0.0, 40000 },
        BlockCase { "ModeIandIIAtRest_44k_OddSpans", 44100.0, 3, 3, 0, { 16, 3, 17, 1, 255 }, false, 0.0, 40000 },
        BlockCase { "ModeIIAtRestThenOff", 48000.0, 2, 0, 30000, { 16, 7 }, false, 0.0, 36000 },
        BlockCase { "BadSamplesAtRest", 48000.0, 1, 1, 0, { 16 }, true, 0.0, 40000 },
        // A depth written from outside while the sweep rests: the run after it
        // must find the sweep gliding again, and later at rest once more.
        BlockCase { "DepthWrittenAtRest_48k_Spans", 48000.0, 1, 1, 0, { 16 }, false, 0.0, 60000, 30007, 2.0 },
        BlockCase { "DepthWrittenAtRest_44k_ModeIandII", 44100.0, 3, 3, 0, { 16, 5 }, false, 0.0, 60000, 30000, 1.2 })),
    [] (const ::testing::TestParamInfo<std::tuple<RunsBuild, BlockCase>>& c) {
        return std::get<1> (c.param).name + "_" + std::get<0> (c.param).name;
    });

TEST (BbdChorusBlockRun, AllocatesNothing)
{
    BbdChorus chorus;
    chorus.prepare (48000.0);
    std::vector<float> l (512, 0.25f), r (512, -0.25f);
    const tyvtest::AllocationCounter counter;
    chorus.processBlock (l.data(), r.data(), 512, 3);
    EXPECT_EQ (counter.count(), 0u);
}
} // namespace
