#include <gtest/gtest.h>

#include "dsp/oscillators/Oscillator.h"
#include "dsp/oscillators/OscillatorLanes.h"
#include "dsp/lanes/OneLane.h"

#include <cmath>
#include <cstring>
#include <vector>

// Wavetable oscillators side by side read their tables lane-wide; each lane
// must give exactly what its oscillator gives alone, at its own level, at
// every phase the oscillator can stand at, while the frequencies move
// across the levels.
namespace
{
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// Lane i's frequency at sample s: from sub-audio to past the top level,
// gliding so that the lanes cross level boundaries.
double frequencyOf (int lane, int s)
{
    return 15.0 * std::pow (2.3, (double) lane) * (1.0 + 0.9 * std::sin (0.004 * s + lane));
}

// Where each lane starts: at 0 (as after a reset) and at phases an owner
// may leave outside the cycle.
double startPhase (int lane)
{
    const double phases[] = { 0.0, 0.25, 1.375, -0.3, 1.0e-300, std::nextafter (1.0, 0.0), 0.5, -0.0 };
    return phases[lane % 8];
}

template <int W>
void expectLanesEqualAlone (int shape)
{
    constexpr double rate = 96000.0;
    std::vector<Oscillator> alone ((size_t) W);
    for (int i = 0; i < W; ++i)
    {
        Oscillator& o = alone[(size_t) i];
        o.prepare (rate);
        o.shape = shape;
        o.type = oscSine;
        o.setFrequency (frequencyOf (i, 0));
        o.phase = startPhase (i);
    }
    voicelanes::OscillatorLanes<W> lanes;
    lanes.load ([&] (int i) -> Oscillator& { return alone[(size_t) i]; }, W);

    using L = lanes::Wide<typename lanes::LanesOf<W>::V>;
    bool all[(std::size_t) W];
    for (auto& a : all)
        a = true;
    for (int s = 0; s < 4000; ++s)
    {
        double hz[(std::size_t) W];
        float out[(std::size_t) W];
        for (int i = 0; i < W; ++i)
            hz[i] = frequencyOf (i, s);
        lanes.setFrequency (hz, L::mask (all));
        lanes.tick (nullptr, nullptr, out, nullptr, nullptr);
        for (int i = 0; i < W; ++i)
        {
            Oscillator& o = alone[(size_t) i];
            o.setFrequency (hz[i]);
            const float expected = o.tick (false, 0.0, nullptr, nullptr);
            ASSERT_TRUE (sameBits (out[i], expected)) << W << " lanes, shape " << shape << ", lane " << i << ", sample " << s
                                                       << ": " << out[i] << " instead of " << expected;
            ASSERT_EQ (lanes.tableLevel[i], o.tableLevel) << W << " lanes, lane " << i << ", sample " << s;
        }
    }
}
} // namespace

TEST (OscillatorLanes, WavetableLanesGiveEachOscillatorAlone)
{
    for (const int shape : { 6, 27, 47 })
    {
        expectLanesEqualAlone<1> (shape);
        expectLanesEqualAlone<4> (shape);
        expectLanesEqualAlone<8> (shape);
        expectLanesEqualAlone<16> (shape);
    }
}
