#include "Bench.h"
#include "BenchEngine.h"

#include "engine/TyvAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <string>

// The rack pass at 8x with all six slots holding the modules with the longest
// buffers. Every eighth block switches the rack back on (which clears every
// module and the oversampler inside the pass) and every other eighth block
// runs the program-change reset; the worst of those blocks is what a host
// would hear as a dropout.
TYV_BENCH ("fxrack/8x-six-slots-with-resets")
{
    const std::string name = "fxrack/8x-six-slots-with-resets";
    TyvAudioProcessor processor;
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    tyvbench::setUpHeavyRack (processor, [&processor] (int n) {
        tyvbench::setParameter (processor, tyvbench::fxSlotParameterId (n, "PARALLEL"), n % 2 == 0 ? 0.0f : 1.0f);
    });
    processor.timerCallback();
    processor.updateEngineSettings();

    juce::AudioBuffer<float> buffer (2, block);
    constexpr int blocks = 400;
    double worstPlain = 0.0, worstReset = 0.0, total = 0.0;
    int resets = 0;

    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            const float x = 0.3f * (float) std::sin (0.031 * (b * block + i));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, -x);
        }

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
