#include "dsp/core/HalfbandDecimator.h"
#include "dsp/lanes/DecimatorKernels.h"
#include "dsp/lanes/KernelChoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

// Two voices' decimators run side by side over runs of one length, and one
// alone. Each must give the bits of its own sample-pair form, state and all,
// and a run that breaks one of them (a non-finite output) must leave the
// other's run as it was and hand the broken one to the scalar form's repair.
namespace
{
struct Case
{
    const char* name;
    int pairs;
    // The input sample (-1: none) of each decimator that goes non-finite.
    int brokenAt[2];
    float broken;
};

// A case prints as its name in test listings.
void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

const Case cases[] = {
    { "OnePair", 1, { -1, -1 }, 0.0f },
    { "OneShortOfTheChain", 4, { -1, -1 }, 0.0f },
    { "ShortRun", 5, { -1, -1 }, 0.0f },
    { "ShortRunBrokenByNaN", 3, { 2, -1 }, std::numeric_limits<float>::quiet_NaN() },
    { "ShortRunsBothBrokenByInfinity", 4, { 6, 0 }, std::numeric_limits<float>::infinity() },
    { "BrokenWhileTheChainFills", 7, { 3, 4 }, std::numeric_limits<float>::quiet_NaN() },
    { "OneStepWithEverySectionBusy", 6, { -1, -1 }, 0.0f },
    { "BrokenInTheBusySteps", 9, { 11, -1 }, std::numeric_limits<float>::infinity() },
    { "FullSpan", 16, { -1, -1 }, 0.0f },
    { "BrokenOnTheFirstPair", 16, { 0, 1 }, -std::numeric_limits<float>::infinity() },
    { "TwoOfFourX", 32, { -1, -1 }, 0.0f },
    { "FirstBrokenByNaN", 16, { 7, -1 }, std::numeric_limits<float>::quiet_NaN() },
    { "SecondBrokenByInfinity", 16, { -1, 20 }, std::numeric_limits<float>::infinity() },
    { "BothBrokenOnTheLastPair", 16, { 30, 30 }, std::numeric_limits<float>::infinity() },
    { "BothLeftAnInfinityForTheNextRun", 16, { 31, 31 }, std::numeric_limits<float>::infinity() },
};

uint32_t bitsOf (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

class DecimatorAcrossTime : public ::testing::TestWithParam<Case>
{
};

using DecimateOne = void (*) (HalfbandDecimator&, const float*, int, float*);
using DecimateTwo = void (*) (HalfbandDecimator* const*, const float* const*, int, float* const*);

void checkKernel (const Case& c, DecimateOne decimateOne, DecimateTwo decimateTwo);

TEST_P (DecimatorAcrossTime, TwoSideBySideGiveEachOnesOwnBits)
{
    if (! lanes::kernelsAvailable (lanes::Kernels::avx2))
        GTEST_SKIP() << "no AVX2 here";
    checkKernel (GetParam(), tyvtest::decimateOneAvx2, tyvtest::decimateTwoAvx2);
}

// The AVX-512 build takes each section's input by a masked permute.
TEST_P (DecimatorAcrossTime, OnAvx512TwoSideBySideGiveEachOnesOwnBits)
{
    if (! lanes::kernelsAvailable (lanes::Kernels::avx512))
        GTEST_SKIP() << "no AVX-512 here";
    checkKernel (GetParam(), tyvtest::decimateOneAvx512, tyvtest::decimateTwoAvx512);
}

void checkKernel (const Case& c, DecimateOne decimateOne, DecimateTwo decimateTwo)
{
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> level (-1.0f, 1.0f);

    // Each with a state of its own from a warm-up.
    HalfbandDecimator wide[2], alone[2];
    for (int i = 0; i < 2; ++i)
        for (int t = 0; t < 40 + 7 * i; ++t)
            wide[i].process (level (random), level (random));
    std::vector<float> in[2], out[2], expected[2];
    for (int i = 0; i < 2; ++i)
    {
        alone[i] = wide[i];
        in[i].resize ((std::size_t) (2 * c.pairs));
        for (float& x : in[i])
            x = level (random);
        if (c.brokenAt[i] >= 0)
            in[i][(std::size_t) c.brokenAt[i]] = c.broken;
        out[i].assign ((std::size_t) c.pairs, -7.0f);
        for (int t = 0; t < c.pairs; ++t)
            expected[i].push_back (alone[i].process (in[i][(std::size_t) (2 * t)], in[i][(std::size_t) (2 * t + 1)]));
    }

    // The first once more on its own, as a voice alone runs it.
    HalfbandDecimator single = wide[0];
    std::vector<float> singleOut ((std::size_t) c.pairs, -7.0f);
    decimateOne (single, in[0].data(), c.pairs, singleOut.data());
    for (int t = 0; t < c.pairs; ++t)
        EXPECT_EQ (bitsOf (singleOut[(std::size_t) t]), bitsOf (expected[0][(std::size_t) t])) << "alone, output " << t;
    for (int k = 0; k < HalfbandDecimator::sectionsPerBranch; ++k)
    {
        EXPECT_EQ (bitsOf (single.stateA[k]), bitsOf (alone[0].stateA[k])) << "alone, section A" << k;
        EXPECT_EQ (bitsOf (single.stateB[k]), bitsOf (alone[0].stateB[k])) << "alone, section B" << k;
    }
    EXPECT_EQ (bitsOf (single.delayedOdd), bitsOf (alone[0].delayedOdd)) << "alone";

    HalfbandDecimator* const d[] = { &wide[0], &wide[1] };
    const float* const from[] = { in[0].data(), in[1].data() };
    float* const to[] = { out[0].data(), out[1].data() };
    decimateTwo (d, from, c.pairs, to);

    for (int i = 0; i < 2; ++i)
    {
        for (int t = 0; t < c.pairs; ++t)
            EXPECT_EQ (bitsOf (out[i][(std::size_t) t]), bitsOf (expected[i][(std::size_t) t])) << "decimator " << i << ", output " << t;
        for (int k = 0; k < HalfbandDecimator::sectionsPerBranch; ++k)
        {
            EXPECT_EQ (bitsOf (wide[i].stateA[k]), bitsOf (alone[i].stateA[k])) << "decimator " << i << ", section A" << k;
            EXPECT_EQ (bitsOf (wide[i].stateB[k]), bitsOf (alone[i].stateB[k])) << "decimator " << i << ", section B" << k;
        }
        EXPECT_EQ (bitsOf (wide[i].delayedOdd), bitsOf (alone[i].delayedOdd)) << "decimator " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Runs, DecimatorAcrossTime, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<Case>& run) { return std::string (run.param.name); });
} // namespace
