#include <gtest/gtest.h>

#include "dsp/filters/VoiceFilter.h"
#include "dsp/filters/VoiceFilterSetLanes.h"
#include "support/TestNames.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

// The filters' set() side by side, in lanes that go back to the filters as a
// span ends, must leave every filter exactly where its own set() leaves it:
// the coefficients to the bit, and nothing at all where set() would skip the
// work.
namespace
{
struct SetCase
{
    const char* name;
    // Lane i's cutoff and resonance at step s, and its filter's heat.
    float (*cutoff) (int lane, int step);
    float (*resonance) (int lane, int step);
    float heat;
    float thermal;
};

void PrintTo (const SetCase& c, std::ostream* os)
{
    *os << c.name;
}

float sweptCutoff (int lane, int step)
{
    return 40.0f * std::pow (1.6f, (float) lane) * (1.0f + 0.3f * std::sin (0.05f * (float) (step + 7 * lane)));
}
float steadyResonance (int lane, int) { return 0.05f * (float) lane; }
float movingResonance (int lane, int step) { return 0.5f + 0.5f * std::sin (0.3f * (float) (step + lane)); }
// Steps smaller than set()'s thresholds, now and then a real one.
float creepingCutoff (int lane, int step) { return 500.0f + 30.0f * (float) lane + (step % 9 == 0 ? 5.0f : 0.03f * (float) step); }
float creepingResonance (int lane, int step) { return 0.3f + (step % 11 == 0 ? 0.01f : 0.0001f * (float) (step % 4)) + 0.0f * (float) lane; }
// Beyond the ends: NaN, negative, tiny and huge cutoffs, negative resonances.
float wildCutoff (int lane, int step)
{
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), -300.0f, 1.0f, 1.0e9f, 1619.9f, 1620.0f, 17999.0f,
                             std::numeric_limits<float>::infinity() };
    return values[(lane + step) % 8];
}
float wildResonance (int lane, int step)
{
    const float values[] = { -0.5f, 0.0f, 2.0f, 1.0f, std::numeric_limits<float>::quiet_NaN() };
    return values[(lane * 3 + step) % 5];
}

const SetCase cases[] = {
    { "swept cutoffs at a steady resonance", sweptCutoff, steadyResonance, 0.0f, 0.0f },
    { "swept cutoffs and resonances on warm filters", sweptCutoff, movingResonance, 0.7f, 6.0f },
    { "moves below the thresholds", creepingCutoff, creepingResonance, 0.2f, 3.0f },
    { "values beyond the ends", wildCutoff, wildResonance, 1.5f, 10.0f },
};

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

std::vector<float> fieldsOf (const VoiceFilter& f)
{
    return { f.lastCutoff, f.lastResonance, f.feedback, f.damping, f.twoR, f.g, f.G, f.A, f.svfNorm, f.compensation };
}

template <typename V>
void expectEachFilterAsAlone (const SetCase& c, double rate, float oversampling)
{
    constexpr int W = lanes::Pack<V>::width;
    std::vector<VoiceFilter> alone ((size_t) W), together ((size_t) W);
    for (auto* set : { &alone, &together })
        for (int i = 0; i < W; ++i)
        {
            VoiceFilter& f = (*set)[(size_t) i];
            f.oversampling = oversampling;
            f.prepare (rate);
            f.heat = c.heat * (float) (i + 1) / (float) W;
        }
    VoiceFilter* filters[(size_t) W];
    for (int i = 0; i < W; ++i)
        filters[i] = &together[(size_t) i];
    const filterlanes::Group<V> group { filters, W };
    using L = lanes::Wide<V>;
    // The last lane sits out every third step; the lanes go back to the
    // filters every so often, as spans end.
    filterlanes::SetLanes<V> side;
    side.load (group);
    for (int step = 0; step < 200; ++step)
    {
        bool wants[(size_t) W];
        float cutoff[(size_t) W], resonance[(size_t) W];
        for (int i = 0; i < W; ++i)
        {
            wants[i] = ! (i == W - 1 && step % 3 == 0);
            cutoff[i] = c.cutoff (i, step);
            resonance[i] = c.resonance (i, step);
            if (wants[i])
                alone[(size_t) i].set (cutoff[i], resonance[i], c.thermal);
        }
        side.set (L::mask (wants), L::load (cutoff), L::load (resonance), group.gather (&VoiceFilter::heat), c.thermal);
        if (step % 5 == 4)
        {
            side.store (group);
            side.load (group);
        }
        side.store (group);
        for (int i = 0; i < W; ++i)
        {
            const std::vector<float> a = fieldsOf (alone[(size_t) i]), b = fieldsOf (together[(size_t) i]);
            for (size_t k = 0; k < a.size(); ++k)
                ASSERT_TRUE (sameBits (a[k], b[k])) << W << " lanes at " << rate << " Hz x " << oversampling << ", lane " << i
                                                    << ", step " << step << ", field " << k << ": " << b[k] << " instead of " << a[k];
        }
    }
}

class SetSideBySide : public testing::TestWithParam<SetCase>
{
};
} // namespace

TEST_P (SetSideBySide, LeavesEveryFilterAsItsOwnSetDoes)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const float oversampling : { 1.0f, 2.0f, 4.0f })
        {
            expectEachFilterAsAlone<lanes::F1> (GetParam(), rate, oversampling);
            expectEachFilterAsAlone<lanes::F4> (GetParam(), rate, oversampling);
            expectEachFilterAsAlone<lanes::F8> (GetParam(), rate, oversampling);
            expectEachFilterAsAlone<lanes::F16> (GetParam(), rate, oversampling);
        }
}

INSTANTIATE_TEST_SUITE_P (Cases, SetSideBySide, testing::ValuesIn (cases),
                          [] (const testing::TestParamInfo<SetCase>& param) {
                              return tyvtest::identifierWords (param.param.name, false);
                          });
