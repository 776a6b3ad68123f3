#include "Bench.h"

#include "effects/PlateReverb.h"

#include <JuceHeader.h>

#include <cmath>
#include <string>
#include <vector>

// The plate reverb alone at 48 kHz on a bright stereo signal (a detuned saw
// pair with a little noise, in bursts so that the tail rings between them),
// as the processor calls it: the whole 256-sample block in stereo, or spans
// of 16 in mono. One second of audio, played through once first so that
// the tank is full.

namespace
{
volatile float sink = 0.0f;

constexpr double rate = 48000.0;
constexpr int seconds = 4;

std::vector<float> channel (double hz, unsigned seed)
{
    std::vector<float> x ((size_t) rate);
    double phase = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        phase += hz / rate;
        phase -= std::floor (phase);
        seed = seed * 1664525u + 1013904223u;
        const float noise = (float) (seed >> 8) / 16777216.0f - 0.5f;
        const bool on = (i / 12000) % 2 == 0;
        x[i] = on ? 0.4f * (float) (2.0 * phase - 1.0) + 0.02f * noise : 0.0f;
    }
    return x;
}

void timePlate (const char* name, int run)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto inL = channel (220.0, 1u), inR = channel (220.7, 2u);
    PlateReverb plate;
    plate.prepare (rate);
    plate.size = 0.675f;
    plate.damping = 0.42f;
    plate.mix = 0.3f;

    std::vector<float> l (inL.size()), r (inR.size());
    const auto play = [&] {
        l = inL;
        r = inR;
        for (int start = 0; start < (int) l.size(); start += run)
            plate.processBlock (l.data() + start, r.data() + start, std::min (run, (int) l.size() - start));
        sink = sink + l[100] + r[1000];
    };
    play();

    double best = 1.0e30;
    unsigned long long bestTicks = ~0ull;
    for (int s = 0; s < seconds; ++s)
    {
        const double start = tyvbench::threadSeconds();
        const unsigned long long ticks = tyvbench::ticks();
        play();
        bestTicks = std::min (bestTicks, tyvbench::ticks() - ticks);
        best = std::min (best, tyvbench::threadSeconds() - start);
    }
    const double samples = (double) inL.size();
    tyvbench::report (name, "time per stereo sample (best)", best / samples * 1.0e9, "ns");
    if (tyvbench::hasTicks)
        tyvbench::report (name, "TSC ticks per stereo sample", (double) bestTicks / samples, "ticks");
}
} // namespace

TYV_BENCH ("plate-reverb/48k-stereo-block-256") { timePlate ("plate-reverb/48k-stereo-block-256", 256); }
TYV_BENCH ("plate-reverb/48k-mono-spans-16") { timePlate ("plate-reverb/48k-mono-spans-16", 16); }
