/*
 * Measures the cost of the voice's filters and saturator by pushing four million samples per case
 * through them and reporting the time per sample. The test table is built before the clock starts,
 * so its cost stays out of the figures. The single-filter cases share one timed loop and differ
 * only in mode, resonance and thermal, while the saturator and the side-by-side case run their own
 * loops. Each loop sums its output locally and stores the sum in the volatile sink once timing has
 * ended.
 */
#include "Bench.h"

#include "dsp/filters/VoiceFilter.h"
#include "dsp/oscillators/WaveWarp.h"

#include <JuceHeader.h>

#include <cmath>
#include <string>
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

// The length is a power of two, so callers wrap with a mask of 4095 instead of a division. The
// level swings between 0.3 and 1.5.
std::vector<float> testSignal()
{
    std::vector<float> x (4096);
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The ramp climbs 7/32 per sample from -1 and wraps about every nine samples. Since 4096 *
        // 7 is a multiple of 64, its phase also continues unbroken where the table repeats.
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
        // The cutoff holds for one pass of the table, then rises by 400, from 600 up to 3400 over
        // eight passes, and starts again.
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
    // Doubling the input brings peaks near 3, well into the bend of the tanh.
    for (int i = 0; i < samples; ++i)
        acc += saturator.process (2.0f * x[(size_t) i & 4095]);
    const double seconds = tyvbench::secondsSince (start);
    sink = acc;
    tyvbench::report ("voice-filter/adaa-tanh", "samples per second", samples / seconds / 1.0e6, "M/s");
    tyvbench::report ("voice-filter/adaa-tanh", "ns per sample", seconds / samples * 1.0e9, "ns");
}

// Eight filters at once, two sub-samples per call as voices at 2x run them.
TYV_BENCH ("voice-filter/ladder-eight-side-by-side")
{
    const juce::ScopedNoDenormals noDenormals;
    const auto x = testSignal();
    // One registered benchmark makes two runs. The filters are built anew for each, so no state
    // carries over.
    for (float resonance : { 0.0f, 0.7f })
    {
        constexpr int lanes = VoiceFilter::sideBySideLanes;
        VoiceFilter filters[lanes];
        VoiceFilter* pointers[lanes];
        for (int i = 0; i < lanes; ++i)
        {
            filters[i].oversampling = 2.0f;
            filters[i].prepare (rate);
            pointers[i] = &filters[i];
        }

        // Samples are interleaved by lane: sub-sample k of filter f sits at lanes * k + f. The sum
        // below reads up to index lanes + 7, which needs at least eight lanes.
        float in[2 * lanes], out[2 * lanes];
        float acc = 0.0f;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < samples; i += 2)
        {
            // i advances by two, so this holds on every fourth call, which is still once per eight
            // samples.
            if ((i & 7) == 0)
                for (int f = 0; f < lanes; ++f)
                    filters[f].set (600.0f + 400.0f * (float) (((i >> 12) + f) & 7), resonance, 0.4f);
            // Each lane starts 97 table entries after the one before, so the filters work on
            // different input.
            for (int k = 0; k < 2; ++k)
                for (int f = 0; f < lanes; ++f)
                    in[lanes * k + f] = x[(size_t) (i + k + 97 * f) & 4095];
            VoiceFilter::processSideBySide (pointers, lanes, in, out, 2, VoiceFilter::lowPass24, 0.4f);
            acc += out[0] + out[lanes + 5] + out[2] + out[lanes + 7];
        }
        const double seconds = tyvbench::secondsSince (start);
        sink = acc;
        const std::string name = resonance > 0.0f ? "voice-filter/ladder-eight-side-by-side-resonant"
                                                   : "voice-filter/ladder-eight-side-by-side";
        // Dividing by the lanes as well makes the figure comparable with the single-filter cases.
        tyvbench::report (name, "ns per filter sample", seconds / ((double) lanes * samples) * 1.0e9, "ns");
    }
}
