#include <gtest/gtest.h>

#include "effects/MasterOutput.h"

#include "dsp/lanes/KernelChoice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// The master stage works in runs and saturates two samples at a time; it
// must give, bit for bit, what a sample-by-sample pass through processPair
// gives: the stage as it reads sample by sample, written out here.
void stageBySample (float* left, float* right, int n, bool consoleOn, OnePoleSmoother& gain,
                    ConsoleSaturator& console, OutputHighPass& highPass)
{
    for (int i = 0; i < n; ++i)
    {
        const float g = gain.step();
        float l = left[i] * g;
        float r = right != nullptr ? right[i] * g : l;
        bool saturate = true;
        if (consoleOn)
            console.mix = console.mix > 0.999f ? 1.0f : console.mix + (1.0f - console.mix) * console.mixCoefficient;
        else if (console.mix < 0.001f)
            saturate = false;
        else
            console.mix += (0.0f - console.mix) * console.mixCoefficient;
        if (saturate)
        {
            float sl = l, sr = r;
            console.processPair (sl, sr);
            l += (sl - 0.00025f * sr - l) * console.mix;
            r += (sr - 0.00025f * sl - r) * console.mix;
        }
        const float yl = highPass.process (l, 0);
        const float yr = highPass.process (r, 1);
        left[i] = std::isfinite (yl) ? std::clamp (yl, -2.0f, 2.0f) : 0.0f;
        if (right != nullptr)
            right[i] = std::isfinite (yr) ? std::clamp (yr, -2.0f, 2.0f) : 0.0f;
    }
}

enum class Signal
{
    music,      // loud and quiet tones, both anti-aliasing branches
    fadeToZero, // decays into exact silence and starts again, one side earlier
    nearSilence, // hovers around the saturator's silence threshold
    badSamples,  // NaN and infinities, on one side or both
    quietOnsets, // starts from silence too softly for the level follower
    hugeSamples  // finite, but past what the pre-emphasis can hold
};

struct RunCase
{
    std::string name;
    Signal signal;
    bool mono;
    int consoleOffAt, consoleOnAgainAt; // sample positions; -1: never
    std::vector<int> blockLengths;      // cycled
    float gainTarget = 1.0f;
};

// A case prints as its name in test listings.
void PrintTo (const RunCase& c, std::ostream* os) { *os << c.name; }

void fill (const RunCase& c, std::vector<float>& left, std::vector<float>& right)
{
    const int n = (int) left.size();
    std::mt19937 rng (99);
    std::uniform_real_distribution<float> jitter (-1.0f, 1.0f);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / 48000.0;
        float l = 0.0f, r = 0.0f;
        switch (c.signal)
        {
            case Signal::music:
                l = (float) (1.8 * std::sin (6.2831853 * 3100.0 * t) + 0.2 * jitter (rng));
                r = (float) (0.4 * std::sin (6.2831853 * 110.0 * t) * ((i / 900) % 3));
                break;
            case Signal::fadeToZero:
            {
                const int phase = i % 3000;
                const float env = phase < 800 ? 1.0f : (phase < 1400 ? std::pow (0.98f, (float) (phase - 800)) : 0.0f);
                l = env * 0.7f * (float) std::sin (6.2831853 * 440.0 * t);
                r = (phase < 1100 ? env : 0.0f) * 0.5f * jitter (rng);
                if (env < 1.0e-9f)
                    l = 0.0f;
                break;
            }
            case Signal::nearSilence:
                l = 1.2e-5f * jitter (rng);
                r = (i % 7 == 0) ? 2.0e-5f : 0.0f;
                if ((i / 500) % 2 == 1)
                    l *= 40.0f;
                break;
            case Signal::quietOnsets:
            {
                // Never near 0, so never silent; the level follower starts
                // below its floor after each reset.
                const bool on = (i / 700) % 2 == 1;
                l = on ? 1.2e-4f + 3.0e-5f * (float) std::sin (6.2831853 * 90.0 * t) : 0.0f;
                r = 0.3f * (float) std::sin (6.2831853 * 220.0 * t);
                break;
            }
            case Signal::hugeSamples:
                l = 0.5f * (float) std::sin (6.2831853 * 330.0 * t);
                r = 0.4f * jitter (rng);
                if (i % 613 == 11)
                    l = std::numeric_limits<float>::max();
                if (i % 811 == 3)
                    l = -1.0e30f;
                if (i % 701 == 9)
                    r = -3.3e38f;
                break;
            case Signal::badSamples:
                l = 0.8f * (float) std::sin (6.2831853 * 700.0 * t);
                r = 0.6f * jitter (rng);
                if (i % 997 == 5)
                    l = std::numeric_limits<float>::quiet_NaN();
                if (i % 1201 == 6)
                    r = std::numeric_limits<float>::infinity();
                if (i % 1500 == 7)
                    l = r = -std::numeric_limits<float>::infinity();
                break;
        }
        left[(size_t) i] = l;
        right[(size_t) i] = r;
    }
}

struct Rig
{
    OnePoleSmoother gain;
    ConsoleSaturator console;
    OutputHighPass highPass;

    explicit Rig (float target)
    {
        gain.current = 0.3f;
        gain.target = target;
        gain.coefficient = 0.002f;
        console.prepare (48000.0);
        highPass.prepare (48000.0);
    }
};

bool consoleOnAt (const RunCase& c, int i)
{
    return ! ((c.consoleOffAt >= 0 && i >= c.consoleOffAt) && ! (c.consoleOnAgainAt >= 0 && i >= c.consoleOnAgainAt));
}

// The runs on the baseline build and on AVX2 (where the processor has it);
// the widest again afterwards.
class MasterStageRuns : public ::testing::TestWithParam<std::tuple<RunCase, bool>>
{
protected:
    void SetUp() override
    {
        if (std::get<1> (GetParam()) && ! lanes::wideKernelsAvailable())
            GTEST_SKIP() << "no AVX2 on this processor";
        lanes::limitKernels (std::get<1> (GetParam()) ? lanes::Kernels::avx2 : lanes::Kernels::baseline);
    }
    void TearDown() override { lanes::limitKernels (lanes::Kernels::avx512); }
};

TEST_P (MasterStageRuns, GiveTheSamplesOfTheSampleBySamplePass)
{
    const RunCase& c = std::get<0> (GetParam());
    constexpr int total = 12000;
    std::vector<float> expectedL (total), expectedR (total);
    fill (c, expectedL, expectedR);
    std::vector<float> gotL = expectedL, gotR = expectedR;

    Rig reference (c.gainTarget), runs (c.gainTarget);
    size_t which = 0;
    for (int i = 0; i < total;)
    {
        int n = std::min (c.blockLengths[which++ % c.blockLengths.size()], total - i);
        // The console switch is one per block: blocks end where it changes.
        for (int k = 1; k < n; ++k)
            if (consoleOnAt (c, i + k) != consoleOnAt (c, i))
            {
                n = k;
                break;
            }
        const bool on = consoleOnAt (c, i);
        stageBySample (expectedL.data() + i, c.mono ? nullptr : expectedR.data() + i, n, on, reference.gain,
                       reference.console, reference.highPass);
        processMasterStage (gotL.data() + i, c.mono ? nullptr : gotR.data() + i, n, on, runs.gain, runs.console,
                            runs.highPass);
        i += n;
    }

    for (int i = 0; i < total; ++i)
    {
        ASSERT_EQ (std::memcmp (&expectedL[(size_t) i], &gotL[(size_t) i], sizeof (float)), 0)
            << "left at " << i << ": " << expectedL[(size_t) i] << " vs " << gotL[(size_t) i];
        ASSERT_EQ (std::memcmp (&expectedR[(size_t) i], &gotR[(size_t) i], sizeof (float)), 0)
            << "right at " << i << ": " << expectedR[(size_t) i] << " vs " << gotR[(size_t) i];
    }
    EXPECT_EQ (std::memcmp (&reference.console.left, &runs.console.left, sizeof (ConsoleChannelState)), 0);
    EXPECT_EQ (std::memcmp (&reference.console.right, &runs.console.right, sizeof (ConsoleChannelState)), 0);
    EXPECT_EQ (reference.console.mix, runs.console.mix);
    EXPECT_EQ (reference.gain.current, runs.gain.current);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, MasterStageRuns,
    ::testing::Combine (::testing::Values (RunCase { "Music_256", Signal::music, false, -1, -1, { 256 } },
                       RunCase { "Music_OddBlocks", Signal::music, false, -1, -1, { 1, 3, 64, 65, 127, 2 } },
                       RunCase { "MusicLoud", Signal::music, false, -1, -1, { 128 }, 3.0f },
                       RunCase { "FadeToZero", Signal::fadeToZero, false, -1, -1, { 256, 31 } },
                       RunCase { "NearSilence", Signal::nearSilence, false, -1, -1, { 256, 5 } },
                       RunCase { "BadSamples", Signal::badSamples, false, -1, -1, { 256, 77 } },
                       RunCase { "QuietOnsets", Signal::quietOnsets, false, -1, -1, { 5, 64, 7, 256 } },
                       RunCase { "HugeSamples", Signal::hugeSamples, false, -1, -1, { 256, 33 } },
                       RunCase { "Mono", Signal::music, true, -1, -1, { 256, 9 } },
                       RunCase { "MonoFadeToZero", Signal::fadeToZero, true, -1, -1, { 64 } },
                       RunCase { "ConsoleOffThenOn", Signal::music, false, 3000, 8000, { 256, 13 } },
                       RunCase { "ConsoleOffDuringFade", Signal::fadeToZero, false, 700, 7100, { 100 } }),
                        ::testing::Bool()),
    [] (const ::testing::TestParamInfo<std::tuple<RunCase, bool>>& c) {
        return std::string (std::get<0> (c.param).name) + (std::get<1> (c.param) ? "_Avx2" : "_Baseline");
    });

// An emphasis output below 1e-12 flushes its two memories to 0 between two
// samples of a run. These tests set a rig's memories (and the next inputs)
// so that an output cancels to exactly 0 at the start of a run, while the
// memories it flushes are not small: a run that missed the flush would carry
// them on. setUp gets both rigs and the inputs from the sample it changes.
template <typename SetUp>
void compareAcrossAFlushOn (SetUp setUp)
{
    constexpr int total = 2048, first = 1000;
    std::vector<float> expectedL (total), expectedR (total);
    for (int i = 0; i < total; ++i)
    {
        expectedL[(size_t) i] = 0.3f * (float) std::sin (0.031 * i);
        expectedR[(size_t) i] = 0.2f * (float) std::sin (0.017 * i + 1.0);
    }
    std::vector<float> gotL = expectedL, gotR = expectedR;
    Rig reference (1.0f), runs (1.0f);
    for (Rig* rig : { &reference, &runs })
        rig->gain.current = 1.0f;

    stageBySample (expectedL.data(), expectedR.data(), first, true, reference.gain, reference.console, reference.highPass);
    processMasterStage (gotL.data(), gotR.data(), first, true, runs.gain, runs.console, runs.highPass);
    setUp (reference, runs, expectedL.data() + first, expectedR.data() + first);
    std::copy (expectedL.begin() + first, expectedL.end(), gotL.begin() + first);
    std::copy (expectedR.begin() + first, expectedR.end(), gotR.begin() + first);

    stageBySample (expectedL.data() + first, expectedR.data() + first, total - first, true, reference.gain,
                   reference.console, reference.highPass);
    processMasterStage (gotL.data() + first, gotR.data() + first, total - first, true, runs.gain, runs.console,
                        runs.highPass);
    for (int i = 0; i < total; ++i)
    {
        ASSERT_EQ (std::memcmp (&expectedL[(size_t) i], &gotL[(size_t) i], sizeof (float)), 0) << "left at " << i;
        ASSERT_EQ (std::memcmp (&expectedR[(size_t) i], &gotR[(size_t) i], sizeof (float)), 0) << "right at " << i;
    }
    EXPECT_EQ (std::memcmp (&reference.console.left, &runs.console.left, sizeof (ConsoleChannelState)), 0);
}

// The same on the baseline build and on the widest the processor has.
template <typename SetUp>
void compareAcrossAFlush (SetUp setUp)
{
    for (const lanes::Kernels kernels : { lanes::Kernels::baseline, lanes::Kernels::avx512 })
    {
        SCOPED_TRACE (kernels == lanes::Kernels::baseline ? "baseline" : "widest");
        lanes::limitKernels (kernels);
        compareAcrossAFlushOn (setUp);
    }
}

// b0 x + b1 x1 is exactly 0 when x and x1 are -b1 and b0 times the same
// power of two; with no output memory the pre-emphasis output is then 0.
TEST (MasterStageRunsFlush, APreEmphasisOutputOfZeroFlushesItsMemoryMidRun)
{
    compareAcrossAFlush ([] (Rig& reference, Rig& runs, float* left, float*) {
        const ConsoleSaturator& c = reference.console;
        left[0] = -c.preB1 / 256.0f;
        for (Rig* rig : { &reference, &runs })
        {
            rig->console.left.preX = c.preB0 / 256.0f;
            rig->console.left.preY = 0.0f;
        }
    });
}

// With no input memory the de-emphasis output is its first product less a1
// times the output memory, and one memory near their quotient makes that
// exactly 0; the anti-aliased value comes from a copy of the saturator.
TEST (MasterStageRunsFlush, ADeEmphasisOutputOfZeroFlushesItsMemoryMidRun)
{
    compareAcrossAFlush ([] (Rig& reference, Rig& runs, float* left, float* right) {
        ConsoleSaturator probe = reference.console;
        float l = left[0], r = right[0];
        probe.processPair (l, r);
        const float antiAliased = probe.left.postX;
        ASSERT_GT (std::abs (antiAliased), 0.01f);
        const float product = probe.postB0 * antiAliased;
        float memory = product / probe.postA1;
        for (int k = 0; k < 8 && probe.postA1 * memory != product; ++k)
            memory = std::nextafter (memory, (probe.postA1 * memory > product) == (probe.postA1 > 0.0f) ? 0.0f : 2.0f * memory);
        ASSERT_EQ (probe.postA1 * memory, product);
        for (Rig* rig : { &reference, &runs })
        {
            rig->console.left.postX = 0.0f;
            rig->console.left.postY = memory;
        }
    });
}
} // namespace
