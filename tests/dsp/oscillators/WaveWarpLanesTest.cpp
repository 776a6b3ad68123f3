#include <gtest/gtest.h>

#include "dsp/lanes/OneLane.h"
#include "dsp/oscillators/WaveWarp.h"
#include "dsp/oscillators/WaveWarpLanes.h"
#include "support/TestNames.h"

#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

// The voices warp side by side; each lane must give what the warp gives that
// voice alone, sample for sample, and keep the same state: "FOLD" to the
// bit, the bends (whose power, sine and tanh the lanes take lane-wide)
// within a few units of the last place.
namespace
{
struct WarpCase
{
    const char* name;
    int mode;
    float (*amount) (int sample);             // the amount every lane sees
    float (*input) (int lane, int sample);    // each lane's input
    int (*stopsAt) (int lane);                // first sample a lane no longer plays
    // Largest difference from the voice alone. 0: the same bits, which the
    // bends give when asked for them exactly (through the library's calls).
    float tolerance = 0.0f;
};

void PrintTo (const WarpCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr int length = 3000;

float sineInput (int lane, int sample)
{
    return (0.3f + 0.15f * (float) lane) * (float) std::sin (0.013 * (lane + 1) * sample + lane);
}

float wideInput (int lane, int sample)
{
    return 4.0f * sineInput (lane, sample);
}

// Some lanes hold still (a DC level, or silence), some barely move, some swing.
float mixedInput (int lane, int sample)
{
    switch (lane % 4)
    {
        case 0: return 0.4f;
        case 1: return 0.2f + 1.0e-7f * (float) (sample % 7);
        case 2: return sample % 500 < 250 ? 0.0f : sineInput (lane, sample);
        default: return sineInput (lane, sample);
    }
}

float steadyAmount (int) { return 4.0f; }
float sweptAmount (int sample) { return 10.0f * (float) (sample % 1000) / 999.0f; } // from off to full, again and again
float steppedAmount (int sample) { return sample < 1500 ? 10.0f : 0.5f + (float) (sample / 300); }
int playsThrough (int) { return length; }
int stopsOneByOne (int lane) { return 400 + 350 * lane; }

const WarpCase cases[] = {
    { "fold at a steady amount", 0, steadyAmount, sineInput, playsThrough },
    { "fold with the amount swept every sample", 0, sweptAmount, sineInput, playsThrough },
    { "fold at full and stepped amounts", 0, steppedAmount, sineInput, playsThrough },
    { "fold driven beyond the table", 0, steadyAmount, wideInput, playsThrough },
    { "fold of held and barely moving inputs", 0, steadyAmount, mixedInput, playsThrough },
    { "fold on lanes that stop one by one", 0, sweptAmount, sineInput, stopsOneByOne },
    { "phase distortion", 1, sweptAmount, sineInput, playsThrough, 1.0e-6f },
    { "phase distortion to the bit", 1, sweptAmount, sineInput, stopsOneByOne },
    { "asymmetric bend to the bit", 2, steadyAmount, wideInput, playsThrough },
    { "phase distortion driven beyond a cycle", 1, steadyAmount, wideInput, stopsOneByOne, 1.0e-6f },
    { "asymmetric bend", 2, steadyAmount, wideInput, stopsOneByOne, 1.0e-6f },
    { "asymmetric bend swept", 2, sweptAmount, mixedInput, playsThrough, 1.0e-6f },
};

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

template <int W>
void expectLanesEqualAlone (const WarpCase& c)
{
    using voicelanes::WarpLanes;
    std::vector<WarpState> alone ((size_t) W), laned ((size_t) W);
    WarpLanes<W> lanes;
    lanes.load ([&] (int i) -> WarpState& { return laned[(size_t) i]; }, W);

    for (int s = 0; s < length; ++s)
    {
        float x[(std::size_t) W], expected[(std::size_t) W];
        bool keep[(std::size_t) W];
        const float amount = c.amount (s);
        for (int i = 0; i < W; ++i)
        {
            x[i] = expected[i] = c.input (i, s);
            keep[i] = s < c.stopsAt (i);
            if (keep[i])
                expected[i] = waveWarp (alone[(size_t) i], expected[i], amount, c.mode);
        }
        lanes.process (x, amount, c.mode, keep, c.tolerance == 0.0f);
        for (int i = 0; i < W; ++i)
        {
            if (! keep[i])
                continue;
            if (c.tolerance > 0.0f)
            {
                ASSERT_NEAR (x[i], expected[i], c.tolerance) << W << " lanes, lane " << i << ", sample " << s;
            }
            else
            {
                ASSERT_TRUE (sameBits (x[i], expected[i]))
                    << W << " lanes, lane " << i << ", sample " << s << ": " << x[i] << " instead of " << expected[i];
            }
        }
    }

    lanes.store ([&] (int i) -> WarpState& { return laned[(size_t) i]; }, W);
    for (int i = 0; i < W; ++i)
    {
        const WarpState &a = alone[(size_t) i], &b = laned[(size_t) i];
        EXPECT_TRUE (sameBits (a.input, b.input)) << "lane " << i;
        EXPECT_EQ (a.row, b.row) << "lane " << i;
        EXPECT_TRUE (sameBits (a.blend, b.blend)) << "lane " << i;
        EXPECT_EQ (a.integral, b.integral) << "lane " << i;
    }
}

class WarpSideBySide : public testing::TestWithParam<WarpCase>
{
};
} // namespace

TEST_P (WarpSideBySide, EveryLaneIsTheVoiceWarpedAlone)
{
    expectLanesEqualAlone<1> (GetParam());
    expectLanesEqualAlone<4> (GetParam());
    expectLanesEqualAlone<8> (GetParam());
}

INSTANTIATE_TEST_SUITE_P (Cases, WarpSideBySide, testing::ValuesIn (cases),
                          [] (const testing::TestParamInfo<WarpCase>& param) {
                              return tyvtest::identifierWords (param.param.name, false);
                          });
