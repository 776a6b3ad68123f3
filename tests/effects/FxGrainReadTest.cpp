#include <gtest/gtest.h>

#include "FxModuleMeasure.h"

#include <string>
#include <utility>

// What the buffer-reading modules may play back: only audio recorded since
// their last reset, and never anything the write head has not reached yet
// (which, wrapped around a circular buffer, would be audio from seconds ago).

using namespace fxmeasure;

namespace
{
struct HeadCase
{
    int type;
    Knobs knobs;
    double quietAfter; // seconds after the input falls silent by which every grain has run out
    Knobs laterKnobs {};
    double laterAfter = -1.0; // seconds after the input falls silent; negative = no change
};

// Loud noise long enough to fill every buffer, then silence.
constexpr double noiseSeconds = 3.5;
constexpr double silenceSeconds = 3.0;

// clang-format off
const HeadCase headCases[] = {
    { 7,  { 10, 10, 10, 0, 10 }, 1.0 },   // clouds an octave up, no scatter
    { 23, { 0, 10, 5, 10, 10 }, 1.0 },    // beads an octave up, 50 ms look-back, 400 ms grains
    { 23, { 0, 10, 10, 10, 10 }, 1.0 },   // the same, densest
    { 36, { 10, 10, 0, 0, 10 }, 1.6 },    // crystal two octaves up, longest grains
    { 36, { 8.5f, 10, 0, 10, 10 }, 1.6 }, // crystal near 19 semitones, detuned
    { 38, { 5, 0, 0, 10, 10 }, 1.5 },     // stutter starting fast
    { 41, { 5, 5, 5, 10, 10 }, 1.0 },     // formant grains
    { 37, { 10, 0, 10, 10, 10 }, 0.5 },   // reverse warp, double speed
    { 37, { 0, 0, 10, 10, 10 }, 0.5 },    // forward slices at double speed
    { 39, { 0, 10, 0, 5, 10 }, 1.0 },     // an open freeze cloud
    { 39, { 0, 10, 10, 5, 10 }, 1.0 },    // the same with full drift
    { 40, { 0, 5, 10, 0, 10 }, 1.0 },     // scrubbing backwards with flutter
    { 40, { 10, 10, 0, 0, 10 }, 1.4, { 10, 0, 0, 0, 10 }, 1.5 }, // a long splice cut short while scrubbing
};
// clang-format on

std::string describe (int type, const Knobs& k)
{
    std::string s = fxTypeName (type);
    for (float v : k)
        s += " " + std::to_string (v).substr (0, 4);
    return s;
}
} // namespace

TEST (FxGrainReads, NeverPlayAudioTheWriteHeadHasNotReached)
{
    for (const auto& c : headCases)
    {
        Scenario s;
        s.type = c.type;
        s.knobs = c.knobs;
        s.input = stereoNoiseBurstOf (0.8f, noiseSeconds);
        s.seconds = noiseSeconds + silenceSeconds;
        if (c.laterAfter >= 0.0)
        {
            s.laterKnobs = c.laterKnobs;
            s.laterAt = noiseSeconds + c.laterAfter;
        }
        const auto r = render (s);

        // The module did play the noise while it lasted...
        EXPECT_GT (rms (r.out[0], r.frame (1.0), r.frame (noiseSeconds)), 0.01) << describe (c.type, c.knobs);
        // ...and once its grains have run out, it plays nothing older.
        const auto from = r.frame (noiseSeconds + c.quietAfter);
        EXPECT_LT (peakAbs (r.out[0], from, r.out[0].size()), 1.0e-6f) << describe (c.type, c.knobs);
        EXPECT_LT (peakAbs (r.out[1], from, r.out[1].size()), 1.0e-6f) << describe (c.type, c.knobs);
    }
}

// Every module of these families, after a reset, treats its buffers as
// empty: silence in is exactly silence out, however loud the audio before.
TEST (FxGrainReads, NothingFromBeforeAResetComesBack)
{
    constexpr int types[] = { 6, 7, 8, 10, 11, 12, 13, 22, 23, 27, 28, 34, 35, 36, 37, 38, 39, 40, 41, 42 };
    const Knobs settings[] = { { 5, 5, 5, 5, 10 }, { 8, 9, 3, 10, 7 }, { 10, 10, 10, 10, 10 }, { 2, 8, 10, 1, 10 } };

    for (int type : types)
        for (const auto& knobs : settings)
        {
            Scenario s;
            s.type = type;
            s.knobs = knobs;
            s.input = stereoNoiseBurstOf (0.8f, 1.0);
            s.resetAt = 1.0;
            s.seconds = 3.0;
            const auto r = render (s);

            const auto from = r.frame (1.0);
            EXPECT_EQ (peakAbs (r.out[0], from, r.out[0].size()), 0.0f) << describe (type, knobs);
            EXPECT_EQ (peakAbs (r.out[1], from, r.out[1].size()), 0.0f) << describe (type, knobs);
        }
}

// An impulse recorded before a reset is gone; one recorded after it is played.
TEST (FxGrainReads, ImpulseBeforeResetIsGoneAfterItIsPlayed)
{
    const std::pair<int, Knobs> grainModules[] = {
        { 7, { 5, 5, 5, 5, 10 } },  { 23, { 5, 5, 5, 5, 10 } }, { 36, { 5, 5, 5, 5, 10 } }, { 38, { 5, 0, 5, 5, 10 } },
        { 41, { 5, 5, 5, 5, 10 } }, { 37, { 5, 5, 5, 5, 10 } }, { 39, { 0, 5, 5, 5, 10 } },
    };
    for (const auto& [type, knobs] : grainModules)
    {
        Scenario s;
        s.type = type;
        s.knobs = knobs;
        s.input = impulseOf (1.0f);
        s.resetAt = 0.01;
        s.seconds = 2.0;
        const auto r = render (s);
        EXPECT_EQ (peakAbs (r.out[0], r.frame (0.01), r.out[0].size()), 0.0f) << fxTypeName (type);

        s.resetAt = -1.0;
        const auto heard = render (s);
        EXPECT_GT (peakAbs (heard.out[0], 1, heard.out[0].size()), 1.0e-3f) << fxTypeName (type);
    }
}
