#include "Bench.h"

#include "dsp/filters/VoiceFilterLaneKernels.h"
#include "dsp/lanes/OneLane.h"

#include <JuceHeader.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

// The resonant ladder's step alone, as the voices run it: one filter in a
// scalar lane (a lone voice), and four side by side (a small group). The
// step is a chain of divisions, so cycles a step is the figure to watch.
namespace
{
volatile float ladderSink = 0.0f;

template <typename V>
void timeLadder (const char* name, float resonance)
{
    using namespace filterlanes;
    const juce::ScopedNoDenormals noDenormals;
    constexpr int width = Pack<V>::width;
    constexpr int steps = 1'000'000;
    std::vector<float> x (4096);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float saw = (float) ((i * 7) % 64) / 32.0f - 1.0f;
        x[i] = saw * (0.3f + 1.2f * (float) std::abs (std::sin (0.0015 * (double) i)));
    }

    VoiceFilter filters[(size_t) width];
    VoiceFilter* pointers[(size_t) width];
    for (int i = 0; i < width; ++i)
    {
        filters[i].oversampling = 2.0f;
        filters[i].prepare (48000.0);
        filters[i].set (900.0f + 150.0f * (float) i, resonance, 0.4f);
        pointers[i] = &filters[i];
    }
    const Group<V> group { pointers, width };
    Ladder<V> path;
    path.load (group, 0.4f);

    // The quickest of a few rounds: the machine may be busy.
    V acc = Pack<V>::splat (0.0f);
    double seconds = 1.0e9;
    unsigned long long cycles = ~0ull;
    for (int round = 0; round < 5; ++round)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto t0 = tyvbench::ticks();
        for (int k = 0; k < steps; ++k)
            acc = acc + path.step (inputStage (Pack<V>::splat (x[(size_t) k & 4095])), VoiceFilter::lowPass24);
        cycles = std::min (cycles, tyvbench::ticks() - t0);
        seconds = std::min (seconds, tyvbench::secondsSince (start));
    }
    float out[(size_t) width];
    Pack<V>::store (acc, out);
    ladderSink = out[0];
    tyvbench::report (name, "ns per step", seconds / steps * 1.0e9, "ns");
    if (tyvbench::hasTicks)
        tyvbench::report (name, "time-stamp cycles per step", (double) cycles / steps, "cycles");
}
} // namespace

TYV_BENCH ("ladder-step/one-lane-resonant")
{
    timeLadder<lanes::F1> ("ladder-step/one-lane-resonant", 0.7f);
}

TYV_BENCH ("ladder-step/four-lanes-resonant")
{
    timeLadder<lanes::F4> ("ladder-step/four-lanes-resonant", 0.7f);
}
