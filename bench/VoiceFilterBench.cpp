#include "Bench.h"

#include "dsp/VoiceFilter.h"
#include "dsp/WaveWarp.h"

#include <JuceHeader.h>

#include <cmath>
#include <vector>

// The voice's shaping blocks alone, on a bright test signal (a saw with a
// slow level sweep): the four-stage ladder without and with feedback, the
// state-variable path and the anti-aliased output saturator.

namespace
{
// Keeps the compiler from dropping the rendered samples.
volatile float sink = 0.0f;

constexpr double rate = 44100.0;
constexpr int samples = 4'000'000;

std::vector<float> testSignal()
{
    std::vector<float> x (4096);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float saw = (float) ((i * 7) % 64) / 32.0f - 1.0f;
        x[i] = saw * (0.3f + 1.2f * (float) std::abs (std::sin (0.0015 * (double) i)));
    }
    return x;
}

void timeFilter (const char* name, int mode, float resonance, float thermal)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto x = testSignal();
    VoiceFilter filter;
    filter.oversampling = 2.0f;
    filter.prepare (rate);

    float acc = 0.0f;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < samples; ++i)
    {
        // A moving cutoff, refreshed every 8 samples as the voices do.
        if ((i & 7) == 0)
            filter.set (600.0f + 400.0f * (float) ((i >> 12) & 7), resonance, thermal);
        acc += filter.process (x[(size_t) i & 4095], mode, thermal);
    }
    const double seconds = tyvbench::secondsSince (start);
    sink = acc;
    tyvbench::report (name, "samples per second", samples / seconds / 1.0e6, "M/s");
    tyvbench::report (name, "ns per sample", seconds / samples * 1.0e9, "ns");
}
} // namespace

TYV_BENCH ("voice-filter/ladder-24dB-no-feedback")
{
    timeFilter ("voice-filter/ladder-24dB-no-feedback", VoiceFilter::lowPass24, 0.0f, 0.0f);
}

TYV_BENCH ("voice-filter/ladder-24dB-resonant-thermal")
{
    timeFilter ("voice-filter/ladder-24dB-resonant-thermal", VoiceFilter::lowPass24, 0.7f, 0.4f);
}

TYV_BENCH ("voice-filter/state-variable-12dB")
{
    timeFilter ("voice-filter/state-variable-12dB", VoiceFilter::lowPass12, 0.5f, 0.0f);
}

TYV_BENCH ("voice-filter/adaa-tanh")
{
    const juce::ScopedNoDenormals noDenormals;
    const auto x = testSignal();
    AdaaTanh saturator;
    float acc = 0.0f;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < samples; ++i)
        acc += saturator.process (2.0f * x[(size_t) i & 4095]);
    const double seconds = tyvbench::secondsSince (start);
    sink = acc;
    tyvbench::report ("voice-filter/adaa-tanh", "samples per second", samples / seconds / 1.0e6, "M/s");
    tyvbench::report ("voice-filter/adaa-tanh", "ns per sample", seconds / samples * 1.0e9, "ns");
}
