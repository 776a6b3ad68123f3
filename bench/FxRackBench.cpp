#include "Bench.h"
#include "BenchEngine.h"

#include "engine/TyvAudioProcessor.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>
#include <cmath>
#include <string>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr int blocks = 400;

void prepare (TyvAudioProcessor& processor)
{
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
}

// Block b of a steady tone, opposite in the two channels.
void fillTone (juce::AudioBuffer<float>& buffer, int b)
{
    for (int i = 0; i < block; ++i)
    {
        const float x = 0.3f * (float) std::sin (0.031 * (b * block + i));
        buffer.setSample (0, i, x);
        buffer.setSample (1, i, -x);
    }
}
} // namespace

// The rack pass at 8x with all six slots holding the modules with the longest
// buffers. Every eighth block switches the rack back on (which clears every
// module and the oversampler inside the pass) and every other eighth block
// runs the program-change reset; the worst of those blocks is what a host
// would hear as a dropout.
TYV_BENCH ("fxrack/8x-six-slots-with-resets")
{
    const std::string name = "fxrack/8x-six-slots-with-resets";
    TyvAudioProcessor processor;
    prepare (processor);

    tyvbench::setUpHeavyRack (processor, [&processor] (int n) {
        tyvbench::setParameter (processor, tyvbench::fxSlotParameterId (n, "PARALLEL"), n % 2 == 0 ? 0.0f : 1.0f);
    });
    processor.timerCallback();
    processor.updateEngineSettings();

    juce::AudioBuffer<float> buffer (2, block);
    double worstPlain = 0.0, worstReset = 0.0, total = 0.0;
    int resets = 0;

    for (int b = 0; b < blocks; ++b)
    {
        fillTone (buffer, b);

        const bool switchOn = b % 8 == 0;
        const bool programReset = b % 8 == 4;
        if (switchOn)
        {
            processor.fxRack.on = false;
            processor.runFxRack (buffer, 0); // a block that sees the rack off
            processor.fxRack.on = true;
        }

        const auto start = std::chrono::steady_clock::now();
        if (programReset)
            processor.resetAll();
        processor.runFxRack (buffer, block);
        const double seconds = tyvbench::secondsSince (start);

        total += seconds;
        if (switchOn || programReset)
        {
            worstReset = std::max (worstReset, seconds);
            ++resets;
        }
        else
        {
            worstPlain = std::max (worstPlain, seconds);
        }
    }

    const double blockSeconds = block / rate;
    tyvbench::report (name, "block length", blockSeconds * 1.0e6, "us");
    tyvbench::report (name, "mean block time", total / blocks * 1.0e6, "us");
    tyvbench::report (name, "worst block time", worstPlain * 1.0e6, "us");
    tyvbench::report (name, "worst block time with reset", worstReset * 1.0e6, "us");
    tyvbench::report (name, "blocks with reset", (double) resets, "");
}

// Hand-overs at 8x with the heavy modules: every twentieth block the engine
// timer (untimed here, it runs on the message thread) prepares a new module
// for slot 2 or a new oversampling factor. The audio thread's blocks during a
// slot's fade and during the whole rack's crossfade, when the old and the new
// bank both play, are what a host would hear as a dropout.
TYV_BENCH ("fxrack/8x-hand-overs")
{
    const std::string name = "fxrack/8x-hand-overs";
    TyvAudioProcessor processor;
    prepare (processor);
    tyvbench::setUpHeavyRack (processor, [] (int) {});
    processor.timerCallback();

    juce::AudioBuffer<float> buffer (2, block);
    double worstPlain = 0.0, worstCrossfade = 0.0, worstTick = 0.0, total = 0.0;

    for (int b = 0; b < blocks; ++b)
    {
        if (b % 20 == 10)
        {
            const int change = b / 20;
            if (change % 2 == 0)
                tyvbench::setParameter (processor, tyvbench::fxSlotParameterId (2, "TYPE"), change % 4 == 0 ? 13.0f : 22.0f);
            else
                tyvbench::setParameter (processor, "OVERSAMPLING", change % 4 == 1 ? 2.0f : 3.0f);
            const auto tick = std::chrono::steady_clock::now();
            processor.timerCallback();
            worstTick = std::max (worstTick, tyvbench::secondsSince (tick));
        }

        fillTone (buffer, b);

        processor.updateEngineSettings();
        const bool crossfading = processor.fxRack.isCrossfading() || b % 20 == 10;
        const auto start = std::chrono::steady_clock::now();
        processor.runFxRack (buffer, block);
        const double seconds = tyvbench::secondsSince (start);

        total += seconds;
        if (crossfading)
            worstCrossfade = std::max (worstCrossfade, seconds);
        else
            worstPlain = std::max (worstPlain, seconds);
    }

    tyvbench::report (name, "block length", block / rate * 1.0e6, "us");
    tyvbench::report (name, "mean block time", total / blocks * 1.0e6, "us");
    tyvbench::report (name, "worst block time", worstPlain * 1.0e6, "us");
    tyvbench::report (name, "worst block time in a hand-over", worstCrossfade * 1.0e6, "us");
    tyvbench::report (name, "worst engine-timer tick", worstTick * 1.0e6, "us");
}

// One rack slot's cost at 8x, as the dearest-rack case ranks the types, for
// the types named in BENCH_FX_TYPES (or all of them): a quick look at a few
// types, and with BENCH_FX_TYPES holding one type, a profile of that one.
TYV_BENCH ("fxrack/8x-slot-cost")
{
    std::vector<int> types = tyvbench::namedFxTypes();
    if (types.empty())
        for (int type = 0; type < numFxTypes; ++type)
            if (type != fxTypeEmpty)
                types.push_back (type);

    const double chain = tyvbench::rackSlotCost (-1, 0.05);
    for (int type : types)
    {
        const std::string label = "slot " + std::to_string (type) + " " + fxTypeName (type);
        tyvbench::report ("fxrack/8x-slot-cost", label.c_str(), (tyvbench::rackSlotCost (type, 0.05) - chain) * 100.0, "% of a core at 8x");
    }
}
