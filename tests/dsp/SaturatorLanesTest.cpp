#include <gtest/gtest.h>

#include "dsp/SaturatorLanes.h"
#include "dsp/WaveWarp.h"

#include <cmath>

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
