#include <gtest/gtest.h>

#include "dsp/oscillators/SaturatorGroup.h"
#include "dsp/oscillators/SaturatorLanes.h"
#include "dsp/synth/SynthVoiceLanes.h"
#include "dsp/oscillators/WaveWarp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// The voices' saturators run side by side; each lane must give what the
// saturator gives that voice alone, through stretches where every lane
// barely moves (a pulse's flat tops) and the steps that end them.
namespace
{
constexpr int lanesUnderTest = 4;

// Lane i's input at sample n: flat tops with a slow drift, a step every 40
// samples on every lane, and lane 3 also stepping on its own between them.
float input (int i, int n)
{
    const float level = (n / 40) % 2 == 0 ? 0.9f - 0.3f * (float) i : -0.7f + 0.2f * (float) i;
    const float drift = 0.000002f * (float) (n % 40);
    const float own = i == 3 && n % 40 == 20 ? 0.5f : 0.0f;
    return level + drift + own;
}

template <bool ShortForm>
void expectEachLaneAsAlone()
{
    voicelanes::AdaaLanes<lanesUnderTest, ShortForm> lanes;
    AdaaTanh alone[lanesUnderTest];
    lanes.load ([&alone] (int i) -> const AdaaTanh& { return alone[i]; }, lanesUnderTest);

    for (int n = 0; n < 400; ++n)
    {
        float in[lanesUnderTest], out[lanesUnderTest];
        for (int i = 0; i < lanesUnderTest; ++i)
            in[i] = input (i, n);
        lanes.process (in, out);
        for (int i = 0; i < lanesUnderTest; ++i)
        {
            const float expected = alone[i].process (in[i]);
            ASSERT_NEAR (out[i], expected, 2.0e-6f) << "lane " << i << ", sample " << n;
        }

        // Handed back mid-flat and mid-step, the kept state is the voice's.
        if (n % 40 == 13 || n % 40 == 0)
        {
            AdaaTanh handed[lanesUnderTest];
            lanes.store ([&handed] (int i) -> AdaaTanh& { return handed[i]; }, lanesUnderTest);
            for (int i = 0; i < lanesUnderTest; ++i)
            {
                EXPECT_EQ (handed[i].lastInput, alone[i].lastInput);
                EXPECT_NEAR (handed[i].lastAntiderivative, alone[i].lastAntiderivative, 1.0e-6f) << "sample " << n;
            }
        }
    }
}
} // namespace

TEST (SaturatorLanes, ExactFormFollowsEachSaturatorAcrossFlatStretches)
{
    expectEachLaneAsAlone<false>();
}

TEST (SaturatorLanes, ShortFormFollowsEachSaturatorAcrossFlatStretches)
{
    expectEachLaneAsAlone<true>();
}

namespace
{
// Eight saturators of different fortunes side by side: each lane's input at
// sample n.
float fortune (int lane, int n)
{
    const float t = (float) n;
    switch (lane)
    {
        case 0: return 1.3f * std::sin (0.05f * t);                                   // a plain tone
        case 1: return (n / 25) % 2 == 0 ? 0.8f + 0.000001f * t : -0.6f;              // flat tops, small drift
        case 2: return 4.0f * std::sin (0.11f * t);                                   // far into the straight part
        case 3: return n % 17 == 5 ? (n % 2 == 0 ? INFINITY : NAN) : 0.5f;           // broken input now and then
        case 4: return 0.00005f * (float) (n % 3);                                    // steps around the smallest one
        case 5: return n % 9 == 0 ? 2.9999f : 3.0001f;                                // either side of the knee
        case 6: return 0.3f * std::sin (0.9f * t) + 0.2f * std::sin (2.7f * t + 1.0f); // busy and bright
        default: return (float) ((n * 7919) % 201 - 100) * 0.00001f;                  // quiet noise
    }
}
} // namespace

// A group of voices hands its saturators to the lanes every sample and takes
// them back: each voice must get the very bits its own saturator gives, or it
// would sound different in a group than alone; for every width of lanes, full
// and in part, for a crowd that takes several passes, and for the one or two
// that run on their own, in the baseline build and in the AVX2 build.
TEST (SaturatorGroup, GivesEachSaturatorItsOwnBits)
{
    constexpr int crowd = 2 * saturatorgroup::maxLanes + 3;
    std::vector<bool> builds { false };
    if (lanes::wideKernelsAvailable())
        builds.push_back (true);

    for (const bool avx2 : builds)
        for (const int count : { 1, 2, 3, 4, 6, 8, 11, 16, crowd })
        {
            AdaaTanh alone[crowd], grouped[crowd];
            AdaaTanh* pointers[crowd];
            for (int i = 0; i < crowd; ++i)
                pointers[i] = &grouped[i];
            const int restarting = std::min (2, count - 1);

            for (int n = 0; n < 600; ++n)
            {
                if (n == 300) // one voice starts again from silence mid-way
                {
                    alone[restarting].reset();
                    grouped[restarting].reset();
                }
                // Each of the eight fortunes in turn, shifted in time from
                // one eight to the next.
                float in[crowd], out[crowd];
                for (int i = 0; i < count; ++i)
                    in[i] = fortune ((i + count) % 8, n + 11 * (i / 8));
                saturatorgroup::process (pointers, count, in, out, avx2);

                for (int i = 0; i < count; ++i)
                {
                    const float expected = alone[i].process (in[i]);
                    ASSERT_EQ (std::memcmp (&out[i], &expected, sizeof expected), 0)
                        << (avx2 ? "avx2" : "baseline") << ", " << count << " saturators, lane " << i << ", sample "
                        << n << ": " << out[i] << " against " << expected;
                    ASSERT_EQ (grouped[i].lastInput, alone[i].lastInput) << "lane " << i << ", sample " << n;
                    ASSERT_EQ (grouped[i].lastAntiderivative, alone[i].lastAntiderivative)
                        << "lane " << i << ", sample " << n;
                }
            }
        }
}
