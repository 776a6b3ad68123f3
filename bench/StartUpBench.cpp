#include "Bench.h"
#include "BenchEngine.h"

#include "engine/TyvAudioProcessor.h"

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// What a host pays as it loads instances, and what the first note after a
// load costs: a host that opens a project creates many instances at once,
// and the first block that sounds is the one most likely to drop out.
namespace
{
long pageFaults()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

struct Timed
{
    double wallMs = 0.0;
    double cpuMs = 0.0;
    long faults = 0;
};

template <typename Work>
Timed timeOnce (Work&& work)
{
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = tyvbench::threadSeconds();
    const long faultsStart = pageFaults();
    work();
    return { tyvbench::secondsSince (wallStart) * 1000.0, (tyvbench::threadSeconds() - cpuStart) * 1000.0,
             pageFaults() - faultsStart };
}
} // namespace

// The first instance of a process, then eight more while it lives.
TYV_BENCH ("start-up/instances")
{
    const std::string name = "start-up/instances";
    std::vector<std::unique_ptr<TyvAudioProcessor>> instances;
    const auto first = timeOnce ([&] { instances.push_back (std::make_unique<TyvAudioProcessor>()); });
    std::vector<double> later;
    for (int i = 0; i < 8; ++i)
        later.push_back (timeOnce ([&] { instances.push_back (std::make_unique<TyvAudioProcessor>()); }).wallMs);
    std::sort (later.begin(), later.end());
    tyvbench::report (name, "first instance (wall)", first.wallMs, "ms");
    tyvbench::report (name, "later instances, median (wall)", later[later.size() / 2], "ms");
    tyvbench::report (name, "later instances, worst (wall)", later.back(), "ms");
}

// A fresh instance prepared as a host prepares it, a few silent blocks, then
// a chord: the chord's block against its budget, and the page faults in it.
TYV_BENCH ("start-up/first-note-after-load")
{
    const std::string name = "start-up/first-note-after-load";
    constexpr double rate = 48000.0;
    for (const int block : { 128, 64 })
    {
        std::vector<double> shares;
        long worstFaults = 0;
        for (int run = 0; run < 5; ++run)
        {
            TyvAudioProcessor processor;
            tyvbench::prepareAsHost (processor, rate, block);
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            for (int b = 0; b < 4; ++b)
            {
                buffer.clear();
                processor.processBlock (buffer, midi);
            }
            for (int k = 0; k < 8; ++k)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + k * 3, (juce::uint8) 100), 0);
            buffer.clear();
            const auto t = timeOnce ([&] { processor.processBlock (buffer, midi); });
            shares.push_back (t.cpuMs / (1000.0 * block / rate) * 100.0);
            worstFaults = std::max (worstFaults, t.faults);
        }
        std::sort (shares.begin(), shares.end());
        const std::string label = std::to_string (block) + "-sample block";
        tyvbench::report (name, (label + ": median % of budget").c_str(), shares[shares.size() / 2], "%");
        tyvbench::report (name, (label + ": worst % of budget").c_str(), shares.back(), "%");
        tyvbench::report (name, (label + ": most page faults").c_str(), (double) worstFaults, "");
    }
}
