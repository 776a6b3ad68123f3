#include <gtest/gtest.h>

#include "dsp/core/Adsr.h"
#include "dsp/lanes/EnvelopeLanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

// The envelopes of a voice group run a span at a time, and a group of lanes
// that all sit in one stage takes that stage's step alone until some lane
// would leave it. Every level and stage must be the one Adsr::tick gives
// each envelope by itself, sample for sample, across spans of any length.
namespace
{
constexpr int lanesUnderTest = 8; // two groups of four
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

struct Lane
{
    float attack, decay, sustain, release; // seconds, seconds, level, seconds
    int32_t stage;
    float level;
    bool gateMode = false;
};

struct Case
{
    const char* name;
    std::vector<Lane> lanes; // repeated to fill every lane
};

// A case prints as its name in test listings.
void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

Adsr envelopeFor (const Lane& lane)
{
    Adsr e;
    e.sampleRate = 48000.0;
    e.setParameters (lane.attack, lane.decay, lane.sustain, lane.release);
    e.updateCoefficients();
    e.stage = lane.stage;
    e.level = lane.level;
    e.gateMode = lane.gateMode;
    return e;
}

uint32_t bitsOf (float x)
{
    uint32_t b = 0;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// The lanes load as one row of eight, or as two rows of four (envelopes
// of two kinds for four voices): a row alike lane by lane to an earlier one
// is not loaded but copies it.
class EnvelopeLanesTest : public ::testing::TestWithParam<std::tuple<Case, int>>
{
};

TEST_P (EnvelopeLanesTest, EveryLaneTicksAsItsEnvelopeAlone)
{
    const Case& c = std::get<0> (GetParam());
    const int rows = std::get<1> (GetParam());
    const int lanesPerRow = lanesUnderTest / rows;
    Adsr alone[lanesUnderTest], kept[lanesUnderTest];
    for (int i = 0; i < lanesUnderTest; ++i)
        alone[i] = kept[i] = envelopeFor (c.lanes[(std::size_t) i % c.lanes.size()]);
    const auto at = [&kept, lanesPerRow] (int e, int i) -> Adsr* { return &kept[e * lanesPerRow + i]; };

    // Spans of odd lengths, the state handed back and forth between them.
    const int spans[] = { 16, 1, 7, 16, 3, 16, 16, 11 };
    constexpr int maxSpan = 16;
    int sample = 0, k = 0;
    while (sample < 9000)
    {
        const int n = spans[k++ % (int) (sizeof (spans) / sizeof (spans[0]))];
        voicelanes::EnvelopeLanes<lanesUnderTest, lanes::F4> envelopes;
        envelopes.load (rows, lanesPerRow, at);
        float levels[maxSpan][lanesUnderTest];
        int32_t stages[maxSpan][lanesUnderTest];
        envelopes.run (n, &levels[0][0], &stages[0][0]);
        envelopes.store (rows, lanesPerRow, at);

        for (int j = 0; j < n; ++j, ++sample)
        {
            for (int i = 0; i < lanesUnderTest; ++i)
            {
                const float expected = alone[i].tick();
                ASSERT_EQ (bitsOf (levels[j][i]), bitsOf (expected)) << "lane " << i << ", sample " << sample;
                ASSERT_EQ (stages[j][i], alone[i].stage) << "lane " << i << ", sample " << sample;
            }
        }
        for (int i = 0; i < lanesUnderTest; ++i)
        {
            ASSERT_EQ (bitsOf (kept[i].level), bitsOf (alone[i].level)) << "lane " << i << ", after sample " << sample;
            ASSERT_EQ (kept[i].stage, alone[i].stage) << "lane " << i << ", after sample " << sample;
        }
    }
}

const Case cases[] = {
    // Short and long attacks (two targets) into their decays and sustains.
    { "AttacksIntoDecays",
      { { 0.001f, 0.1f, 0.6f, 0.3f, Adsr::attackStage, 0.0f },
        { 0.05f, 0.5f, 0.2f, 0.3f, Adsr::attackStage, 0.1f },
        { 0.02f, 0.35f, 0.0f, 0.3f, Adsr::attackStage, 0.5f },
        { 0.03f, 0.02f, 1.0f, 0.3f, Adsr::attackStage, 0.0f },
        { 0.0002f, 0.002f, 0.7f, 0.3f, Adsr::attackStage, 0.9f } } },
    // Long decays, closing in below the float resolution near the sustain.
    { "LongDecays",
      { { 0.01f, 2.0f, 0.7f, 0.3f, Adsr::decayStage, 1.0f },
        { 0.01f, 0.3f, 0.1f, 0.3f, Adsr::decayStage, 0.9f },
        { 0.01f, 8.0f, 0.5f, 0.3f, Adsr::decayStage, 1.0f },
        { 0.01f, 0.4f, 0.0f, 0.3f, Adsr::decayStage, 0.05f } } },
    // Releases from above 1 and below it, into idle at different samples.
    { "ReleasesToIdle",
      { { 0.01f, 0.3f, 0.7f, 0.05f, Adsr::releaseStage, 1.2f },
        { 0.01f, 0.3f, 0.7f, 0.01f, Adsr::releaseStage, 0.4f },
        { 0.01f, 0.3f, 0.7f, 0.1f, Adsr::releaseStage, 0.001f },
        { 0.01f, 0.3f, 0.7f, 0.002f, Adsr::releaseStage, 0.9f },
        { 0.01f, 0.3f, 0.7f, 0.07f, Adsr::releaseStage, 0.7f } } },
    // Every stage beside every other in one group.
    { "MixedStages",
      { { 0.01f, 0.3f, 0.7f, 0.3f, Adsr::idle, 0.0f },
        { 0.02f, 0.3f, 0.5f, 0.3f, Adsr::attackStage, 0.2f },
        { 0.01f, 0.6f, 0.4f, 0.3f, Adsr::decayStage, 1.0f },
        { 0.01f, 0.3f, 0.7f, 0.3f, Adsr::sustainStage, 0.7f },
        { 0.01f, 0.3f, 0.7f, 0.05f, Adsr::releaseStage, 0.6f },
        { 0.01f, 0.3f, 0.7f, 0.3f, Adsr::idle, 0.25f },
        { 0.01f, 0.3f, 0.7f, 0.3f, Adsr::decayStage, 0.71f } } },
    // A gated lane among plain ones in the same stage: no stage runs alone.
    { "GateAmongPlain",
      { { 0.01f, 0.5f, 0.3f, 0.2f, Adsr::decayStage, 1.0f },
        { 0.01f, 0.5f, 0.3f, 0.2f, Adsr::decayStage, 0.0f, true },
        { 0.01f, 0.5f, 0.3f, 0.2f, Adsr::releaseStage, 0.8f },
        { 0.01f, 0.5f, 0.3f, 0.2f, Adsr::releaseStage, 0.8f, true },
        { 0.01f, 0.5f, 0.3f, 0.2f, Adsr::sustainStage, 0.1f, true } } },
    // A level that is not a number restarts from 0 in its stage, a group
    // in one stage as well as one of mixed stages.
    { "NonFiniteLevels",
      { { 0.01f, 0.5f, 0.3f, 0.2f, Adsr::decayStage, nan },
        { 0.01f, 0.5f, 0.3f, 0.2f, Adsr::decayStage, 1.0f },
        { 0.01f, 0.9f, 0.6f, 0.2f, Adsr::decayStage, 0.8f },
        { 0.01f, 0.5f, 0.0f, 0.2f, Adsr::decayStage, 1.0f },
        { 0.01f, 0.5f, 0.3f, 0.2f, Adsr::releaseStage, nan },
        { 0.01f, 0.5f, 0.3f, 0.2f, Adsr::releaseStage, 0.5f },
        { 0.01f, 0.5f, 0.3f, 0.2f, Adsr::attackStage, nan },
        { 0.01f, 0.5f, 0.3f, 0.2f, Adsr::attackStage, inf } } },
    { "NonFiniteAttacks",
      { { 0.01f, 0.5f, 0.3f, 0.2f, Adsr::attackStage, nan },
        { 0.01f, 0.5f, 0.3f, 0.2f, Adsr::attackStage, 0.0f },
        { 0.05f, 0.5f, 0.3f, 0.2f, Adsr::attackStage, inf },
        { 0.0002f, 0.5f, 0.3f, 0.2f, Adsr::attackStage, 0.9f } } },
    // Both groups (and as two rows, both rows) alike: the second takes the
    // first's results.
    { "TwinGroups",
      { { 0.01f, 0.9f, 0.4f, 0.2f, Adsr::decayStage, 1.0f },
        { 0.01f, 0.6f, 0.3f, 0.2f, Adsr::decayStage, 0.8f },
        { 0.01f, 0.3f, 0.4f, 0.04f, Adsr::releaseStage, 0.9f },
        { 0.04f, 0.3f, 0.4f, 0.2f, Adsr::attackStage, 0.0f } } },
    // As two rows, alike in every lane but the last: the second row is
    // loaded, not taken as a copy of the first.
    { "RowsAlikeButTheLastLane",
      { { 0.01f, 0.9f, 0.4f, 0.2f, Adsr::decayStage, 1.0f },
        { 0.01f, 0.6f, 0.3f, 0.2f, Adsr::sustainStage, 0.3f },
        { 0.01f, 0.3f, 0.4f, 0.04f, Adsr::releaseStage, 0.9f },
        { 0.04f, 0.3f, 0.4f, 0.2f, Adsr::attackStage, 0.0f },
        { 0.01f, 0.9f, 0.4f, 0.2f, Adsr::decayStage, 1.0f },
        { 0.01f, 0.6f, 0.3f, 0.2f, Adsr::sustainStage, 0.3f },
        { 0.01f, 0.3f, 0.4f, 0.04f, Adsr::releaseStage, 0.9f },
        { 0.04f, 0.3f, 0.4f, 0.2f, Adsr::attackStage, 0.5f } } },
};

INSTANTIATE_TEST_SUITE_P (Stages, EnvelopeLanesTest, ::testing::Combine (::testing::ValuesIn (cases), ::testing::Values (1, 2)),
                          [] (const ::testing::TestParamInfo<std::tuple<Case, int>>& tested) {
                              return std::string (std::get<0> (tested.param).name)
                                     + (std::get<1> (tested.param) == 1 ? "_oneRow" : "_twoRows");
                          });
} // namespace
