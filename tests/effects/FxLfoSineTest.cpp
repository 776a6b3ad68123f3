#include <gtest/gtest.h>

#include "dsp/core/FastMath.h"
#include "dsp/lanes/WideLanes.h"
#include "effects/modules/ModuleDsp.h"

#include <cmath>
#include <ostream>
#include <string>

// The chorus and tape modules' LFOs keep a double phase in radians and feed
// their delay and gain in float. They take the sine (and the chorus also a
// cosine) from the inline double-precision series instead of the library;
// what the modules make of it (the chorus's tap in samples, the tape's gain)
// must come out in the very same bits, or their renders would move. The
// float sines themselves may differ right at the zeros, by far less than
// the tap's or the gain's last place. Every phase the LFOs pass through over
// long runs, at the slowest and fastest rates, the lowest and highest rack
// rates and the shallowest and deepest settings.

namespace
{
struct LfoRun
{
    const char* name;
    double hz;
    double rate;
    double offset; // added to the phase before a cosine is taken; ignored for sines
    bool cosine;
    bool chorus; // the chorus's tap, else the tape's gain
    int frames;
};

void PrintTo (const LfoRun& run, std::ostream* os)
{
    *os << run.name;
}

class FxLfoSine : public testing::TestWithParam<LfoRun>
{
};

float libraryValue (const LfoRun& run, double phase)
{
    return run.cosine ? (float) std::cos (phase + run.offset) : (float) std::sin (phase);
}

// What each module makes of the LFO value `s`, at its shallowest and deepest
// setting.
struct Uses
{
    float shallow, deep;
    bool operator== (const Uses& o) const { return shallow == o.shallow && deep == o.deep; }
};

Uses usesOf (const LfoRun& run, float s)
{
    if (run.chorus)
    {
        const float samplesPerMs = (float) run.rate / 1000.0f;
        return { (12.0f + s * 1.0f) * samplesPerMs, (12.0f + s * 7.0f) * samplesPerMs };
    }
    return { 1.0f + s * 0.0025f, 1.0f + s * 0.025f };
}

double turnsOf (const LfoRun& run, double phase)
{
    constexpr double inverseTwoPi = 1.0 / TyvFx::twoPi;
    return run.cosine ? (phase + run.offset) * inverseTwoPi + 0.25 : phase * inverseTwoPi;
}
} // namespace

TEST_P (FxLfoSine, RoundsToTheLibrarysFloat)
{
    const LfoRun run = GetParam();
    double phase = 0.0;
    int wrong = 0, firstWrong = -1;
    for (int i = 0; i < run.frames; ++i)
    {
        TyvFx::advancePhase (phase, TyvFx::twoPi * run.hz / run.rate);
        const Uses expected = usesOf (run, libraryValue (run, phase));
        const double turns = turnsOf (run, phase);
        double lanesOut[4] { turns, 0.0, 0.0, 0.0 };
        lanes::storeD (lanes::sinTwoPi (lanes::loadD (lanesOut)), lanesOut);
        // The chorus takes the lanes' form, the tape the scalar one.
        const float ours = run.chorus ? (float) lanesOut[0] : (float) fastmath::sinTwoPi (turns);
        if (! (usesOf (run, ours) == expected))
        {
            if (firstWrong < 0)
                firstWrong = i;
            ++wrong;
        }
    }
    EXPECT_EQ (wrong, 0) << "first at frame " << firstWrong;
}

INSTANTIATE_TEST_SUITE_P (
    ChorusAndTape, FxLfoSine,
    testing::Values (LfoRun { "ChorusSlowestSine", 0.2, 44100.0, 0.0, false, true, 400000 },
                     LfoRun { "ChorusFastestSineAt8x", 4.7, 384000.0, 0.0, false, true, 400000 },
                     LfoRun { "ChorusCosineNoSpread", 0.2, 48000.0, 0.0, true, true, 400000 },
                     LfoRun { "ChorusCosineFullSpread", 4.7, 352800.0, 2.0923009, true, true, 400000 },
                     LfoRun { "ChorusCosineHalfSpread", 2.45, 96000.0, 0.5 * 2.0923009, true, true, 400000 },
                     LfoRun { "TapeFlutter", 3.5, 44100.0, 0.0, false, false, 400000 },
                     LfoRun { "TapeFlutterAt8x", 3.5, 384000.0, 0.0, false, false, 400000 }),
    [] (const testing::TestParamInfo<LfoRun>& param) { return std::string (param.param.name); });
