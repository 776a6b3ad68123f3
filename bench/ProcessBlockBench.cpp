#include "Bench.h"
#include "BenchEngine.h"

#include "engine/TyvAudioProcessor.h"
#include "presets/Preset.h"

#include <sys/resource.h>

#include "Callgrind.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

// The whole audio block as a host drives it: 44.1 kHz, 128-sample blocks.
// Each case prints the real-time factor (audio time / processing time), the
// mean block time and the worst single block, which is what a host hears
// as a dropout; by the wall clock, as before, and by the thread's CPU time.
//
// The engine is deterministic, so a case runs several times on fresh
// engines (BENCH_REPEATS, default 3) and each block keeps the least CPU time
// it took in any run: what is left is the block's own cost, without the
// moments another process had the core or the cache. With BENCH_TRACE set a
// case also prints every block's CPU time and page faults ("trace <block>
// <us> us <n> page faults", the most of any run), to find which blocks are
// the dear ones and what happens in them. Under callgrind
// (--collect-atstart=no), BENCH_CALLGRIND_BLOCKS="first last" collects only
// those blocks of the first run (negative ones are the warm-up's) and dumps
// each one's figures apart.

namespace
{
constexpr double rate = 44100.0;
constexpr int block = 128;

struct Engine
{
    explicit Engine (double engineRate = rate, int engineBlock = block)
        : blockRate (engineRate), blockSize (engineBlock), buffer (2, engineBlock)
    {
        processor.setRateAndBufferSizeDetails (blockRate, blockSize);
    }

    void set (const std::string& id, float value) { tyvbench::setParameter (processor, id, value); }

    void prepare()
    {
        processor.prepareToPlay (blockRate, blockSize);
        processor.timerCallback();
    }

    double blockRate;
    int blockSize;
    TyvAudioProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// Sixteen keys held over three octaves, struck again every two seconds so
// that every voice keeps sounding.
void playNotes (int b, juce::MidiBuffer& midi, int count)
{
    const int period = (int) (2.0 * rate / block);
    if (b % period == 0)
        for (int k = 0; k < count; ++k)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + k * 2 + (k % 3), (juce::uint8) (80 + k)), k * 5);
    if (b % period == period - 1)
        for (int k = 0; k < count; ++k)
            midi.addEvent (juce::MidiMessage::noteOff (1, 36 + k * 2 + (k % 3)), 120);
}

void sixteenNotes (int b, juce::MidiBuffer& midi)
{
    playNotes (b, midi, 16);
}

constexpr int twoSeconds = (int) (2.0 * rate / block);
constexpr int tenSeconds = (int) (10.0 * rate / block);

// A case: how the engine is set up, and what happens before each block
// (events into the MIDI buffer, parameter changes as a host would make them).
struct Case
{
    std::function<void (Engine&)> setUp;
    std::function<void (Engine&, int, juce::MidiBuffer&)> before;
    int warmUpBlocks = twoSeconds;
    int blocks = tenSeconds;
    double rate = 44100.0;
    int block = 128;
};

struct Result
{
    double rate = 44100.0;
    int block = 128;
    double wall = 0.0, worstWall = 0.0; // of the first run
    std::vector<double> cpu;            // per block, the least over the runs
    std::vector<long> faults;           // per block, the most page faults in any run
};

// Page faults the process took so far (minor and major): a block that takes
// any touches memory for the first time on the audio thread.
long pageFaults()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

Result measure (const Case& c)
{
    const tyvbench::CallgrindBlocks collected;
    Result result;
    result.rate = c.rate;
    result.block = c.block;
    result.cpu.assign ((size_t) c.blocks, 1.0e9);
    result.faults.assign ((size_t) c.blocks, 0);
    for (int r = 0; r < tyvbench::repeats(); ++r)
    {
        auto e = std::make_unique<Engine> (c.rate, c.block);
        c.setUp (*e);
        for (int b = -c.warmUpBlocks; b < c.blocks; ++b)
        {
            e->midi.clear();
            c.before (*e, b + c.warmUpBlocks, e->midi);
            const bool collect = r == 0 && collected.has (b);
            if (collect)
                CALLGRIND_TOGGLE_COLLECT;
            const long faultsBefore = pageFaults();
            const double cpuStart = tyvbench::threadSeconds();
            const auto start = std::chrono::steady_clock::now();
            e->processor.processBlock (e->buffer, e->midi);
            const double seconds = tyvbench::secondsSince (start);
            const double cpu = tyvbench::threadSeconds() - cpuStart;
            const long faults = pageFaults() - faultsBefore;
            if (collect)
                endCallgrindBlock (b);
            if (b < 0)
                continue;
            result.cpu[(size_t) b] = std::min (result.cpu[(size_t) b], cpu);
            result.faults[(size_t) b] = std::max (result.faults[(size_t) b], faults);
            if (r == 0)
            {
                result.wall += seconds;
                result.worstWall = std::max (result.worstWall, seconds);
            }
        }
    }
    return result;
}

void report (const std::string& name, const Result& t, const std::function<bool (int)>& inGroup = {},
             const char* groupLabel = nullptr)
{
    const double audio = (double) t.cpu.size() * t.block / t.rate;
    const double budget = t.block / t.rate;
    double cpu = 0.0, worst = 0.0, worstInGroup = 0.0;
    for (size_t b = 0; b < t.cpu.size(); ++b)
    {
        cpu += t.cpu[b];
        worst = std::max (worst, t.cpu[b]);
        if (inGroup && inGroup ((int) b))
            worstInGroup = std::max (worstInGroup, t.cpu[b]);
    }
    std::vector<double> sorted = t.cpu;
    std::sort (sorted.begin(), sorted.end());
    const double p999 = sorted[std::min (sorted.size() - 1, (size_t) ((double) sorted.size() * 0.999))];

    tyvbench::report (name, "real-time factor", audio / t.wall, "x");
    tyvbench::report (name, "mean block time", t.wall / (double) t.cpu.size() * 1.0e6, "us");
    tyvbench::report (name, "worst block time", t.worstWall * 1.0e6, "us");
    tyvbench::report (name, "block budget", budget * 1.0e6, "us");
    tyvbench::report (name, "real-time factor (CPU time)", audio / cpu, "x");
    tyvbench::report (name, "share of a core (CPU time)", cpu / audio * 100.0, "%");
    tyvbench::report (name, "99.9th percentile block (CPU time)", p999 * 1.0e6, "us");
    tyvbench::report (name, "worst block (CPU time)", worst * 1.0e6, "us");
    tyvbench::report (name, "worst block share of budget", worst / budget * 100.0, "% (CPU time)");
    if (std::getenv ("BENCH_TRACE") != nullptr)
        for (size_t b = 0; b < t.cpu.size(); ++b)
            std::printf ("trace %zu %.1f us %ld page faults\n", b, t.cpu[b] * 1.0e6, t.faults[b]);
    if (inGroup)
        tyvbench::report (name, groupLabel, worstInGroup * 1.0e6, "us (CPU time)");
}

void playSixteenNotes (Engine&, int b, juce::MidiBuffer& midi)
{
    sixteenNotes (b, midi);
}

void prepareOnly (Engine& e)
{
    e.prepare();
}
} // namespace

TYV_BENCH ("block/default-patch-16-notes")
{
    report ("block/default-patch-16-notes", measure ({ prepareOnly, playSixteenNotes }));
}

// Half the notes: the voices fit one group of eight, whatever the processor.
TYV_BENCH ("block/default-patch-8-notes")
{
    report ("block/default-patch-8-notes",
            measure ({ prepareOnly, [] (Engine&, int b, juce::MidiBuffer& midi) { playNotes (b, midi, 8); } }));
}

// The default sound as a host at 48 kHz with 256-sample blocks plays it:
// one note shows what is paid as soon as anything sounds, eight and sixteen
// what each voice adds. The notes are struck again every two seconds.
Case defaultPatchAt48k (int notes)
{
    Case c;
    c.rate = 48000.0;
    c.block = 256;
    const int period = (int) (2.0 * c.rate / c.block);
    c.setUp = prepareOnly;
    c.before = [period, notes] (Engine&, int b, juce::MidiBuffer& midi) {
        if (b % period == 0)
            for (int k = 0; k < notes; ++k)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + k * 2 + (k % 3), (juce::uint8) (80 + k)), k * 5);
        if (b % period == period - 1)
            for (int k = 0; k < notes; ++k)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48 + k * 2 + (k % 3)), 200);
    };
    c.warmUpBlocks = period;
    c.blocks = 5 * period;
    return c;
}

TYV_BENCH ("block/default-patch-1-note")
{
    report ("block/default-patch-1-note", measure (defaultPatchAt48k (1)));
}

TYV_BENCH ("block/default-patch-8-notes-48k-256")
{
    report ("block/default-patch-8-notes-48k-256", measure (defaultPatchAt48k (8)));
}

TYV_BENCH ("block/default-patch-16-notes-48k-256")
{
    report ("block/default-patch-16-notes-48k-256", measure (defaultPatchAt48k (16)));
}

TYV_BENCH ("block/synth-16-notes-4x-everything-on")
{
    const auto setUp = [] (Engine& e) {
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
        e.set ("DELAY_VIBRATO_ON", 1.0f);
        e.set ("SEQ_ON", 1.0f);
        e.prepare();
        e.processor.joystickY = 0.3f;
    };
    report ("block/synth-16-notes-4x-everything-on", measure ({ setUp, playSixteenNotes }));
}

TYV_BENCH ("block/brass-strings-choruses-and-effects")
{
    const auto setUp = [] (Engine& e) {
        e.set ("SYNTH_OUTPUT", 0.0f);
        e.set ("BRASS_CHORUS", 3.0f);
        e.set ("STRINGS_ENSEMBLE_ON", 1.0f);
        e.set ("STRINGS_SCALE_4", 1.0f);
        e.set ("FLANGER_ROUTE_BRASS", 1.0f);
        e.set ("FLANGER_ROUTE_STRINGS", 1.0f);
        e.set ("DELAY_MIX", 4.0f);
        e.set ("REVERB_MIX", 4.0f);
        e.prepare();
    };
    report ("block/brass-strings-choruses-and-effects", measure ({ setUp, playSixteenNotes }));
}

TYV_BENCH ("block/idle-instance")
{
    Case c { prepareOnly, [] (Engine&, int, juce::MidiBuffer&) {} };
    c.warmUpBlocks = 100;
    c.blocks = 100000;
    report ("block/idle-instance", measure (c));
}

TYV_BENCH ("block/program-change-rack-8x-six-heavy-modules")
{
    const std::string name = "block/program-change-rack-8x-six-heavy-modules";

    // A program change every second: the preset is applied between blocks
    // (as the message thread would), and the blocks that fade out, reset
    // everything and fade in are timed with the rest.
    const int period = (int) (rate / block);
    Case c;
    c.setUp = [] (Engine& e) {
        tyvbench::setUpHeavyRack (e.processor, [&e] (int n) { e.set (tyvbench::fxSlotParameterId (n, "P5"), 6.0f); });
        e.prepare();
    };
    c.before = [period] (Engine& e, int b, juce::MidiBuffer& midi) {
        const int timed = b - twoSeconds;
        if (timed >= 0 && timed % period == 0)
        {
            Preset preset;
            preset.fxRackOn = true;
            for (int n = 0; n < numFxRackSlots; ++n)
            {
                preset.fxSlots[(size_t) n].enabled = true;
                preset.fxSlots[(size_t) n].typeId = tyvbench::heavyRackTypes[n];
                preset.fxSlots[(size_t) n].params[4] = 6.0f;
            }
            e.processor.applyPreset (preset);
        }
        sixteenNotes (b, midi);
    };
    // The fade-out, the reset and the fade-in.
    report (name, measure (c), [period] (int b) { return b % period < 8; }, "worst program-change block");
}

TYV_BENCH ("block/automation-and-program-changes")
{
    // The default patch under sixteen notes, with one change before every
    // block from a seeded generator: mostly a random value for a random
    // parameter (any of them, as host automation sends it), now and then a
    // program change. The engine timer runs between blocks at its 15 Hz, as
    // the message thread would.
    auto random = std::make_shared<std::mt19937>();
    Case c;
    c.setUp = [random] (Engine& e) {
        random->seed (20260607u);
        e.prepare();
    };
    c.before = [random] (Engine& e, int b, juce::MidiBuffer& midi) {
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        if (b >= twoSeconds)
        {
            if ((*random)() % 50 == 0)
            {
                Preset preset;
                preset.gainTrimDb = -3.0f + 6.0f * unit (*random);
                e.processor.applyPreset (preset);
            }
            else
            {
                const auto& all = e.processor.getParameters();
                all[(int) ((*random)() % (unsigned) all.size())]->setValueNotifyingHost (unit (*random));
            }
        }
        if (b % (int) (rate / block / 15.0) == 0)
            e.processor.timerCallback();
        sixteenNotes (b, midi);
    };
    report ("block/automation-and-program-changes", measure (c));
}

TYV_BENCH ("block/full-stack-rack-8x-dearest-modules")
{
    // Everything at once: the three sections with their choruses, the
    // flanger on all three, delay and reverb, and the rack at 8x with the six
    // module types this benchmark measures as the dearest, each switched on.
    const std::string name = "block/full-stack-rack-8x-dearest-modules";
    const auto dearest = tyvbench::dearestFxTypes (numFxRackSlots, name.c_str());

    const auto setUp = [dearest] (Engine& e) {
        e.set ("SYNTH_JUNO_CHORUS", 3.0f);
        e.set ("BRASS_CHORUS", 3.0f);
        e.set ("STRINGS_ENSEMBLE_ON", 1.0f);
        e.set ("STRINGS_SCALE_4", 1.0f);
        e.set ("FLANGER_ROUTE_SYNTHE", 1.0f);
        e.set ("FLANGER_ROUTE_BRASS", 1.0f);
        e.set ("FLANGER_ROUTE_STRINGS", 1.0f);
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
    report (name, measure ({ setUp, playSixteenNotes }));

    std::string types;
    for (int t : dearest)
        types += std::to_string (t) + " ";
    std::printf ("%-40s %-32s %s\n", name.c_str(), "rack module types", types.c_str());
}
