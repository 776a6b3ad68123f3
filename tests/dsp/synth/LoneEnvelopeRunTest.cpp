/*
 * Plays two copies of one envelope against each other over 400 spans. Each row of the table
 * becomes an Adsr, which is copied once: the reference is ticked per sample, while the copy is
 * handed whole spans through loneenvelope::run. The two are not brought back into step between
 * spans, so a wrong state left by one span carries into the next. Both must therefore receive the
 * same events at the same places.
 */
#include <gtest/gtest.h>

#include "dsp/synth/LoneEnvelopeRun.h"
#include "support/TestNames.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

// A voice alone ticks each envelope through a span by its stage's own step
// where it can. Against Adsr::tick sample by sample, bit for bit: the levels,
// the state left behind and the first idle sample, span after span, for
// envelopes in every stage and mode, with stages that end inside a span,
// levels that settle, levels past the ends of their range and levels that
// are not numbers.
namespace
{
// One starting point for an envelope. The table fills it by position, so the order of the fields
// must match the order of the columns.
struct Case
{
    const char* name;
    float attack, decay, sustain, release;
    bool gateMode, quickRelease;
    int32_t stage;
    // Written straight into the envelope, so it may lie outside 0 to 1 or be no number at all.
    float level;
    double rate;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case;
// a failing row is then shown by its name.
void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

const Case cases[] = {
    // name, attack, decay, sustain, release, gate, quick, stage, level, rate
    { "attack short from zero", 0.0003f, 0.3f, 0.7f, 0.4f, false, false, Adsr::attackStage, 0.0f, 48000.0 },
    { "attack long from zero", 0.2f, 0.3f, 0.7f, 0.4f, false, false, Adsr::attackStage, 0.0f, 44100.0 },
    { "attack from halfway", 0.01f, 0.3f, 0.7f, 0.4f, false, false, Adsr::attackStage, 0.5f, 48000.0 },
    { "attack from above one", 0.01f, 0.3f, 0.7f, 0.4f, false, false, Adsr::attackStage, 1.2f, 48000.0 },
    { "attack into a snappy decay", 0.0002f, 0.002f, 0.4f, 0.4f, false, false, Adsr::attackStage, 0.0f, 44100.0 },
    { "decay fast", 0.01f, 0.003f, 0.4f, 0.4f, false, false, Adsr::decayStage, 1.0f, 44100.0 },
    { "decay long near its sustain", 0.01f, 8.0f, 0.65f, 0.4f, false, false, Adsr::decayStage, 0.6513f, 48000.0 },
    { "decay very long", 0.01f, 30.0f, 0.3f, 0.4f, false, false, Adsr::decayStage, 0.3005f, 192000.0 },
    { "decay from below its sustain", 0.01f, 0.5f, 0.8f, 0.4f, false, false, Adsr::decayStage, 0.2f, 48000.0 },
    { "decay to zero sustain", 0.01f, 0.05f, 0.0f, 0.4f, false, false, Adsr::decayStage, 1.0f, 48000.0 },
    { "decay from above one", 0.01f, 0.3f, 0.5f, 0.4f, false, false, Adsr::decayStage, 1.5f, 48000.0 },
    { "decay from infinity", 0.01f, 0.3f, 0.5f, 0.4f, false, false, Adsr::decayStage, infinity, 48000.0 },
    { "decay from nan", 0.01f, 0.3f, 0.5f, 0.4f, false, false, Adsr::decayStage, nan, 48000.0 },
    { "sustain", 0.01f, 0.3f, 0.7f, 0.4f, false, false, Adsr::sustainStage, 0.7f, 48000.0 },
    { "release from sustain", 0.01f, 0.3f, 0.7f, 0.4f, false, false, Adsr::releaseStage, 0.7f, 48000.0 },
    { "release short to its end", 0.01f, 0.3f, 0.7f, 0.002f, false, false, Adsr::releaseStage, 0.7f, 44100.0 },
    { "release quick", 0.01f, 0.3f, 0.7f, 2.0f, false, true, Adsr::releaseStage, 0.9f, 48000.0 },
    { "release from above one", 0.01f, 0.3f, 0.7f, 0.1f, false, false, Adsr::releaseStage, 1.3f, 48000.0 },
    { "release near its end", 0.01f, 0.3f, 0.7f, 0.4f, false, false, Adsr::releaseStage, 0.00005f, 48000.0 },
    { "release too slow to move", 0.01f, 0.3f, 0.7f, 100000.0f, false, false, Adsr::releaseStage, 0.9f, 192000.0 },
    { "release from below zero", 0.01f, 0.3f, 0.7f, 0.4f, false, false, Adsr::releaseStage, -0.5f, 48000.0 },
    { "release from nan", 0.01f, 0.3f, 0.7f, 0.4f, false, false, Adsr::releaseStage, nan, 48000.0 },
    { "idle with a level", 0.01f, 0.3f, 0.7f, 0.4f, false, false, Adsr::idle, 0.3f, 48000.0 },
    { "gate opening", 0.01f, 0.3f, 1.0f, 0.4f, true, false, Adsr::sustainStage, 0.0f, 48000.0 },
    { "gate open near one", 0.01f, 0.3f, 1.0f, 0.4f, true, false, Adsr::sustainStage, 0.99999f, 44100.0 },
    { "gate open from above one", 0.01f, 0.3f, 1.0f, 0.4f, true, false, Adsr::sustainStage, 1.5f, 48000.0 },
    { "gate closing", 0.01f, 0.3f, 1.0f, 0.4f, true, false, Adsr::releaseStage, 1.0f, 48000.0 },
    { "gate closing near its end", 0.01f, 0.3f, 1.0f, 0.4f, true, false, Adsr::releaseStage, 0.0003f, 96000.0 },
    { "gate in attack", 0.01f, 0.3f, 1.0f, 0.4f, true, false, Adsr::attackStage, 0.2f, 48000.0 },
    { "gate in decay", 0.01f, 0.3f, 1.0f, 0.4f, true, false, Adsr::decayStage, 0.2f, 48000.0 },
    { "gate idle with a level", 0.01f, 0.3f, 1.0f, 0.4f, true, false, Adsr::idle, 0.4f, 48000.0 },
    { "gate open from nan", 0.01f, 0.3f, 1.0f, 0.4f, true, false, Adsr::sustainStage, nan, 48000.0 },
    { "gate closing from below zero", 0.01f, 0.3f, 1.0f, 0.4f, true, false, Adsr::releaseStage, -0.2f, 48000.0 },
};

// Builds the envelope in the middle of a stage without playing a note to get there.
Adsr envelopeOf (const Case& c)
{
    Adsr a;
    a.sampleRate = c.rate;
    a.setParameters (c.attack, c.decay, c.sustain, c.release);
    a.gateMode = c.gateMode;
    a.quickRelease = c.quickRelease;
    // Comes after the rate, times and mode flags are written, so that whatever it derives from
    // them belongs to this row.
    a.updateCoefficients();
    // Stage and level go in last, so that none of the calls above can alter the row's starting
    // point.
    a.stage = c.stage;
    a.level = c.level;
    return a;
}

// Compares the representation, not the value: a NaN matches a NaN with the same bits, which ==
// would refuse, and 0.0f differs from -0.0f, which == would accept.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

class LoneEnvelopeRun : public testing::TestWithParam<Case>
{
};
} // namespace

// Spans of every length up to the longest, one after another, with the
// note's events between some of them (a release, a new start) so that each
// stage is met from every sample of a span.
TEST_P (LoneEnvelopeRun, SpansTickAsAdsrTickDoes)
{
    // Also the size of both sample buffers, so n must not exceed it.
    constexpr int maxSpan = 16;
    Adsr reference = envelopeOf (GetParam());
    Adsr run = reference;
    int sample = 0;
    for (int piece = 0; piece < 400; ++piece)
    {
        // Events fall between spans: pieces 0 to 149 play on from the row's own state, 150 to 259
        // follow a release, 260 to 329 a new start, and 330 to 399 a second release.
        if (piece == 150 || piece == 330)
        {
            reference.noteOff();
            run.noteOff();
        }
        if (piece == 260)
        {
            reference.start();
            run.start();
        }
        // 7 and 16 share no factor, so any 16 pieces in a row take each length from 1 to 16 once,
        // in mixed order: 1, 8, 15, 6, 13 and so on.
        const int n = 1 + (piece * 7) % maxSpan;
        float expected[maxSpan], got[maxSpan];
        // n stands for "not idle within this span", as the real indices end at n - 1.
        int expectedIdle = n, gotIdle = n;
        for (int j = 0; j < n; ++j)
        {
            expected[j] = reference.tick();
            // Read after the tick, so the index is that of the sample whose tick left the envelope
            // idle, and 0 if it is idle from the first one. The test against n keeps the first
            // such sample.
            if (reference.stage == Adsr::idle && expectedIdle == n)
                expectedIdle = j;
        }
        loneenvelope::run (run, n, got, gotIdle);
        for (int j = 0; j < n; ++j)
            ASSERT_TRUE (sameBits (expected[j], got[j]))
                << "sample " << sample + j << ": " << expected[j] << " against " << got[j];
        // The samples alone do not show what is left behind for the next span, so level and stage
        // are checked separately.
        ASSERT_TRUE (sameBits (reference.level, run.level)) << "after sample " << sample + n - 1;
        ASSERT_EQ (reference.stage, run.stage) << "after sample " << sample + n - 1;
        ASSERT_EQ (expectedIdle, gotIdle) << "in the span from sample " << sample;
        sample += n;
    }
}

// GoogleTest needs distinct test names of letters, digits and underscores, so the names of two
// rows must still differ after identifierWords.
INSTANTIATE_TEST_SUITE_P (Envelopes, LoneEnvelopeRun, testing::ValuesIn (cases),
                          [] (const testing::TestParamInfo<Case>& param) { return tyvtest::identifierWords (param.param.name, false); });
