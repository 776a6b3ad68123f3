/*
 * Times an oscillator ticked sample by sample, an oscillator with the wave warp behind it, and the
 * building of the two lookup tables. The shape cases share one function that takes a shape number
 * and a sync flag, while the warp case runs its own loop over three modes. Both fetch a table
 * before the clock starts, and table building has cases of its own. The figures are wall-clock
 * times of a single run.
 */
#include "Bench.h"

#include "dsp/oscillators/Oscillator.h"
#include "dsp/oscillators/WaveWarp.h"
#include "dsp/oscillators/WavetableBank.h"

#include <JuceHeader.h>

#include <memory>
#include <vector>

namespace
{
// Keeps the compiler from dropping the rendered samples.
volatile float sink = 0.0f;

void timeOscillator (const char* name, int shape, bool sync)
{
    // The audio callback runs with denormals flushed; so does this.
    const juce::ScopedNoDenormals noDenormals;
    constexpr double rate = 44100.0;
    constexpr int samples = 8'000'000;
    WavetableBank::get();

    Oscillator osc;
    osc.prepare (rate);
    osc.shape = shape;
    // Shapes 0 to 5 double as the type; the supersaw's 6 falls outside that range and takes
    // oscSine.
    osc.type = shape < 6 ? shape : oscSine;
    osc.setFrequency (261.63);
    osc.pwmRate = 3.0f;
    osc.pwmDepth = 0.8f;

    Oscillator master;
    master.prepare (rate);
    // Half the slave's frequency, so with sync on the master wraps about once in every two slave
    // cycles.
    master.setFrequency (130.81);

    float acc = 0.0f;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < samples; ++i)
    {
        // Cleared for every sample: without sync the slave gets false and 0, with it the master's
        // wrap reaches the slave within the same sample.
        bool wrapped = false;
        double fraction = 0.0;
        if (sync)
            master.tick (false, 0.0, &wrapped, &fraction);
        acc += osc.tick (wrapped, fraction, nullptr, nullptr);
    }
    const double seconds = tyvbench::secondsSince (start);
    sink = acc;

    // 8,000,000 samples in 0.1 s would give 80 M/s here and about 1814x below.
    tyvbench::report (name, "samples per second", samples / seconds / 1.0e6, "M/s");
    tyvbench::report (name, "real-time oscillators at 44.1k", samples / seconds / rate, "x");
}
} // namespace

TYV_BENCH ("oscillator/saw")
{
    timeOscillator ("oscillator/saw", 0, false);
}

TYV_BENCH ("oscillator/pwm")
{
    timeOscillator ("oscillator/pwm", 2, false);
}

TYV_BENCH ("oscillator/triangle")
{
    timeOscillator ("oscillator/triangle", 4, false);
}

TYV_BENCH ("oscillator/sine")
{
    timeOscillator ("oscillator/sine", 5, false);
}

TYV_BENCH ("oscillator/wavetable-supersaw")
{
    timeOscillator ("oscillator/wavetable-supersaw", 6, false);
}

TYV_BENCH ("oscillator/saw-hard-sync")
{
    // Master and slave both tick; the figure counts slave samples.
    timeOscillator ("oscillator/saw-hard-sync", 0, true);
}

TYV_BENCH ("oscillator/wavetable-bank-build")
{
    // Allocated and zeroed before the clock starts, so only the build itself is timed.
    std::vector<float> tables ((size_t) WavetableBank::totalSize, 0.0f);
    const auto start = std::chrono::steady_clock::now();
    WavetableBank::build (tables.data());
    const double seconds = tyvbench::secondsSince (start);
    sink = tables[12345];
    tyvbench::report ("oscillator/wavetable-bank-build", "build time", seconds * 1.0e3, "ms");
}

TYV_BENCH ("oscillator/warp-table-build")
{
    const auto start = std::chrono::steady_clock::now();
    // Here the allocation is timed along with the construction.
    auto table = std::make_unique<WarpTable>();
    const double seconds = tyvbench::secondsSince (start);
    sink = table->values[100];
    tyvbench::report ("oscillator/warp-table-build", "build time", seconds * 1.0e3, "ms");
}

TYV_BENCH ("oscillator/wave-warp")
{
    const juce::ScopedNoDenormals noDenormals;
    constexpr int samples = 4'000'000;
    WarpTable::instance();
    const char* names[3] = { "oscillator/wave-warp-fold", "oscillator/wave-warp-pdist", "oscillator/wave-warp-asym" };
    for (int mode = 0; mode < 3; ++mode)
    {
        // A fresh oscillator and warp state, so that no mode inherits anything from the one
        // before.
        Oscillator osc;
        osc.prepare (44100.0);
        osc.setFrequency (220.0);
        float state = 0.0f, acc = 0.0f;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < samples; ++i)
            acc += waveWarp (state, osc.tick (false, 0.0, nullptr, nullptr), 6.5f, mode);
        const double seconds = tyvbench::secondsSince (start);
        sink = acc;
        tyvbench::report (names[mode], "saw + warp samples per second", samples / seconds / 1.0e6, "M/s");
    }
}
