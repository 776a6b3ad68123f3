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

namespace
{
// How a run of samples is cut into spans, and which spans go through the
// saturator's span form rather than sample by sample.
struct SpanCut
{
    const char* name;
    std::vector<int> lengths; // taken in turn until the run is used up
    bool alternate;           // every other span sample by sample, leaving a flat stretch's antiderivative owed
};

// A case prints as its name in test listings.
void PrintTo (const SpanCut& c, std::ostream* os) { *os << c.name; }

class SaturatorSpans : public testing::TestWithParam<SpanCut>
{
};
} // namespace

// A span at once must give the very bits of the same samples one by one:
// outputs, and the state handed back to the voices, through flat stretches,
// broken inputs, steps around the smallest one and a voice starting again.
TEST_P (SaturatorSpans, GiveTheBitsOfSampleBySample)
{
    constexpr int width = 8;
    constexpr int run = 700;
    const SpanCut& cut = GetParam();
    AdaaTanh stepped[width], spanned[width];
    std::vector<float> in ((std::size_t) (run * width)), expected (in.size()), got (in.size());
    // A stretch where every lane barely moves, as when a chord is held on a
    // pulse's flat tops; it ends on a step as the alternate cut turns from
    // sample by sample to a whole span (at 232), which then needs the
    // antiderivative left owed.
    const auto quiet = [] (int n) { return n >= 200 && n < 232; };
    for (int n = 0; n < run; ++n)
        for (int i = 0; i < width; ++i)
            in[(std::size_t) (n * width + i)] = quiet (n) ? fortune (i, 200) + 0.000001f * (float) (n - 200) : fortune (i, n);

    const auto each = [] (AdaaTanh* s) { return [s] (int i) -> AdaaTanh& { return s[i]; }; };
    voicelanes::AdaaLanes<width, true> a, b;
    bool loaded = false;
    int start = 0;
    for (int k = 0; start < run; ++k)
    {
        const int n = std::min (cut.lengths[(std::size_t) k % cut.lengths.size()], run - start);
        if (! loaded)
        {
            a.load (each (stepped), width);
            b.load (each (spanned), width);
            loaded = true;
        }
        for (int t = 0; t < n; ++t)
            a.process (&in[(std::size_t) ((start + t) * width)], &expected[(std::size_t) ((start + t) * width)]);
        if (cut.alternate && k % 2 == 1)
        {
            for (int t = 0; t < n; ++t)
                b.process (&in[(std::size_t) ((start + t) * width)], &got[(std::size_t) ((start + t) * width)]);
        }
        else
        {
            float* out = &got[(std::size_t) (start * width)];
            b.processSpan (&in[(std::size_t) (start * width)], n,
                           [out] (int t, auto y) { lanes::Wide<decltype (y)>::store (y, out + t * width); });
        }
        start += n;

        // The alternate cut goes on from a sample-by-sample span to a whole
        // one in the same lanes, owed antiderivative and all.
        if (cut.alternate && k % 2 == 1)
            continue;
        a.store (each (stepped), width);
        b.store (each (spanned), width);
        loaded = false;
        for (int i = 0; i < width; ++i)
        {
            ASSERT_EQ (spanned[i].primed, stepped[i].primed) << "lane " << i << " after sample " << start;
            ASSERT_EQ (std::memcmp (&spanned[i].lastInput, &stepped[i].lastInput, sizeof (float)), 0);
            ASSERT_EQ (std::memcmp (&spanned[i].lastAntiderivative, &stepped[i].lastAntiderivative, sizeof (float)), 0)
                << "lane " << i << " after sample " << start;
        }
        if (start >= run / 2 && start - n < run / 2) // one voice starts again from silence
        {
            stepped[5].reset();
            spanned[5].reset();
        }
    }
    for (std::size_t s = 0; s < in.size(); ++s)
        ASSERT_EQ (std::memcmp (&got[s], &expected[s], sizeof (float)), 0)
            << "lane " << s % width << ", sample " << s / width << ": " << got[s] << " against " << expected[s];
}

INSTANTIATE_TEST_SUITE_P (Cuts, SaturatorSpans,
                          testing::Values (SpanCut { "SingleSamples", { 1 }, false },
                                           SpanCut { "OddLengths", { 3, 7, 1, 31, 5, 2 }, false },
                                           SpanCut { "WholeSpans", { 64 }, false },
                                           SpanCut { "AfterSampleBySample", { 13, 4, 25, 1 }, true }),
                          [] (const testing::TestParamInfo<SpanCut>& param) { return std::string (param.param.name); });
