#include "Bench.h"
#include "BenchEngine.h"

#include "engine/TyvAudioProcessor.h"

#include "Callgrind.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Programs through the whole processor as a host at 48 kHz with 256-sample
// blocks drives them: eight- or sixteen-note chords struck again every two
// seconds. Each case prints the share of one core the audio takes (thread
// CPU time over audio time) and the real-time factor, both from the least
// time each block took over BENCH_REPEATS runs (default 3) on fresh engines,
// so that moments another process had the core drop out. Under callgrind
// (--collect-atstart=no) with BENCH_CALLGRIND set, the timed blocks of the
// first run are the ones counted: instruction counts, steady on a busy
// machine, to compare two builds by.
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr int warmUpBlocks = (int) (2.0 * rate / block);
constexpr int timedBlocks = (int) (10.0 * rate / block);

struct Engine
{
    Engine() { processor.setRateAndBufferSizeDetails (rate, block); }

    void set (const std::string& id, float value) { tyvbench::setParameter (processor, id, value); }

    void prepare()
    {
        processor.prepareToPlay (rate, block);
        processor.timerCallback();
    }

    TyvAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, block };
    juce::MidiBuffer midi;
};

void chord (int b, juce::MidiBuffer& midi, int notes)
{
    const int period = (int) (2.0 * rate / block);
    if (b % period == 0)
        for (int k = 0; k < notes; ++k)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + k * 3 + (k % 2), (juce::uint8) (90 + k)), k * 3);
    if (b % period == period - 1)
        for (int k = 0; k < notes; ++k)
            midi.addEvent (juce::MidiMessage::noteOff (1, 48 + k * 3 + (k % 2)), block - 8);
}

// The program of that name in the processor's list, or -1.
int programNamed (TyvAudioProcessor& processor, const juce::String& name)
{
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        if (processor.getProgramName (i) == name)
            return i;
    return -1;
}

void run (const std::string& name, const std::function<void (Engine&)>& setUp, int notes)
{
    const bool counted = std::getenv ("BENCH_CALLGRIND") != nullptr;
    std::vector<double> cpu ((size_t) timedBlocks, 1.0e9);
    for (int r = 0; r < tyvbench::repeats(); ++r)
    {
        auto e = std::make_unique<Engine>();
        setUp (*e);
        for (int b = -warmUpBlocks; b < timedBlocks; ++b)
        {
            e->midi.clear();
            chord (b + warmUpBlocks, e->midi, notes);
            const bool collect = counted && r == 0 && b >= 0;
            if (collect)
                CALLGRIND_TOGGLE_COLLECT;
            const double start = tyvbench::threadSeconds();
            e->processor.processBlock (e->buffer, e->midi);
            const double seconds = tyvbench::threadSeconds() - start;
            if (collect)
                CALLGRIND_TOGGLE_COLLECT;
            if (b >= 0)
                cpu[(size_t) b] = std::min (cpu[(size_t) b], seconds);
        }
    }

    double total = 0.0, worst = 0.0;
    for (double s : cpu)
    {
        total += s;
        worst = std::max (worst, s);
    }
    std::vector<double> sorted = cpu;
    std::sort (sorted.begin(), sorted.end());
    const double p999 = sorted[std::min (sorted.size() - 1, (size_t) ((double) sorted.size() * 0.999))];
    const double audio = (double) timedBlocks * block / rate, budget = block / rate;
    tyvbench::report (name, "share of a core (CPU time)", total / audio * 100.0, "%");
    tyvbench::report (name, "real-time factor (CPU time)", audio / total, "x");
    tyvbench::report (name, "99.9th percentile block", p999 / budget * 100.0, "% of budget");
    tyvbench::report (name, "worst block", worst / budget * 100.0, "% of budget");
}

// A factory program by its name, applied as a host's program change would.
void runProgram (const std::string& caseName, const juce::String& program, int notes)
{
    run (caseName,
         [program] (Engine& e) {
             const int index = programNamed (e.processor, program);
             if (index < 0)
             {
                 std::fprintf (stderr, "bench: no program \"%s\"\n", program.toRawUTF8());
                 std::exit (1);
             }
             e.prepare();
             e.processor.setCurrentProgram (index);
             // The rack takes a program's modules at the engine timer's tick.
             e.processor.timerCallback();
         },
         notes);
}
} // namespace

TYV_BENCH ("program/syn-33-8-notes")
{
    runProgram ("program/syn-33-8-notes", "SYN 33: Neptune Diamond", 8);
}

TYV_BENCH ("program/default-8-notes")
{
    run ("program/default-8-notes", [] (Engine& e) { e.prepare(); }, 8);
}

TYV_BENCH ("program/synth-4x-everything-on-rack-8x-dearest-16-notes")
{
    // The synth voices at 4x with every stage of the analog path on (three
    // oscillators, sub, cross-modulation, filter FM, warp, both voice LFOs)
    // and the chorus, flanger, delay and reverb, under the rack at 8x with
    // the six module types this benchmark measures as the dearest.
    const std::string name = "program/synth-4x-everything-on-rack-8x-dearest-16-notes";
    const auto dearest = tyvbench::dearestFxTypes (numFxRackSlots, name.c_str());
    const auto setUp = [dearest] (Engine& e) {
        e.set ("BRASS_OUTPUT", 0.0f);
        e.set ("STRINGS_OUTPUT", 0.0f);
        e.set ("SYNTH_VOICE_OVERSAMPLING", 1.0f); // 4x
        e.set ("SYNTH_VCO3_ON", 1.0f);
        e.set ("SYNTH_SUB_LEVEL", 5.0f);
        e.set ("SYNTH_CROSS_MOD", 4.0f);
        e.set ("SYNTH_FILTER_FM", 3.0f);
        e.set ("SYNTH_VCO1_WAVEFOLD", 4.0f);
        e.set ("SYNTH_JUNO_CHORUS", 3.0f);
        e.set ("LFO_ON", 1.0f);
        e.set ("LFO_DEPTH", 3.0f);
        e.set ("LFO2_ON", 1.0f);
        e.set ("LFO2_DEPTH", 3.0f);
        e.set ("FLANGER_ROUTE_SYNTHE", 1.0f);
        e.set ("DELAY_MIX", 4.0f);
        e.set ("REVERB_MIX", 4.0f);
        e.set ("OVERSAMPLING", 3.0f);
        e.set ("FX_RACK_ON", 1.0f);
        for (int n = 0; n < (int) dearest.size(); ++n)
        {
            e.set (tyvbench::fxSlotParameterId (n, "TYPE"), (float) dearest[(size_t) n]);
            e.set (tyvbench::fxSlotParameterId (n, "ON"), 1.0f);
            e.set (tyvbench::fxSlotParameterId (n, "P5"), 6.0f);
        }
        e.prepare();
    };
    run (name, setUp, 16);

    std::string types;
    for (int t : dearest)
        types += std::to_string (t) + " ";
    std::printf ("%-40s %-32s %s\n", name.c_str(), "rack module types", types.c_str());
}
