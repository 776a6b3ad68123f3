#include "Bench.h"
#include "BenchEngine.h"

#include "engine/TyvAudioProcessor.h"

#include <algorithm>
#include <memory>
#include <string>

// The whole audio block as a host drives it: 44.1 kHz, 128-sample blocks.
// Each case prints the real-time factor (audio time / processing time), the
// mean block time and the worst single block, which is what a host hears
// as a dropout.

namespace
{
constexpr double rate = 44100.0;
constexpr int block = 128;

struct Engine
{
    Engine()
    {
        processor.setRateAndBufferSizeDetails (rate, block);
    }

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

struct Timing
{
    double total = 0.0;
    double worst = 0.0;
    int blocks = 0;
};

// Renders `blocks` blocks; before each one `before(b, midi)` may add events.
template <typename Before>
Timing run (Engine& e, int blocks, Before&& before)
{
    Timing t;
    for (int b = 0; b < blocks; ++b)
    {
        e.midi.clear();
        before (b, e.midi);
        const auto start = std::chrono::steady_clock::now();
        e.processor.processBlock (e.buffer, e.midi);
        const double seconds = tyvbench::secondsSince (start);
        t.total += seconds;
        t.worst = std::max (t.worst, seconds);
        ++t.blocks;
    }
    return t;
}

void report (const std::string& name, const Timing& t)
{
    const double audio = t.blocks * block / rate;
    tyvbench::report (name, "real-time factor", audio / t.total, "x");
    tyvbench::report (name, "mean block time", t.total / t.blocks * 1.0e6, "us");
    tyvbench::report (name, "worst block time", t.worst * 1.0e6, "us");
    tyvbench::report (name, "block budget", block / rate * 1.0e6, "us");
}

// Sixteen keys held over three octaves, struck again every two seconds so
// that every voice keeps sounding.
void sixteenNotes (int b, juce::MidiBuffer& midi)
{
    const int period = (int) (2.0 * rate / block);
    if (b % period == 0)
        for (int k = 0; k < 16; ++k)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + k * 2 + (k % 3), (juce::uint8) (80 + k)), k * 5);
    if (b % period == period - 1)
        for (int k = 0; k < 16; ++k)
            midi.addEvent (juce::MidiMessage::noteOff (1, 36 + k * 2 + (k % 3)), 120);
}

// Two seconds of warm-up so that voices, tails and caches are in use.
void warmUp (Engine& e)
{
    run (e, (int) (2.0 * rate / block), sixteenNotes);
}

constexpr int tenSeconds = (int) (10.0 * rate / block);
} // namespace

TYV_BENCH ("block/default-patch-16-notes")
{
    Engine e;
    e.prepare();
    warmUp (e);
    report ("block/default-patch-16-notes", run (e, tenSeconds, sixteenNotes));
}

TYV_BENCH ("block/synth-16-notes-4x-everything-on")
{
    Engine e;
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
    warmUp (e);
    report ("block/synth-16-notes-4x-everything-on", run (e, tenSeconds, sixteenNotes));
}

TYV_BENCH ("block/brass-strings-choruses-and-effects")
{
    Engine e;
    e.set ("SYNTH_OUTPUT", 0.0f);
    e.set ("BRASS_CHORUS", 3.0f);
    e.set ("STRINGS_ENSEMBLE_ON", 1.0f);
    e.set ("STRINGS_SCALE_4", 1.0f);
    e.set ("FLANGER_ROUTE_BRASS", 1.0f);
    e.set ("FLANGER_ROUTE_STRINGS", 1.0f);
    e.set ("DELAY_MIX", 4.0f);
    e.set ("REVERB_MIX", 4.0f);
    e.prepare();
    warmUp (e);
    report ("block/brass-strings-choruses-and-effects", run (e, tenSeconds, sixteenNotes));
}

TYV_BENCH ("block/idle-instance")
{
    Engine e;
    e.prepare();
    const auto t = run (e, 100000, [] (int, juce::MidiBuffer&) {});
    report ("block/idle-instance", t);
}

TYV_BENCH ("block/program-change-rack-8x-six-heavy-modules")
{
    const std::string name = "block/program-change-rack-8x-six-heavy-modules";
    Engine e;
    tyvbench::setUpHeavyRack (e.processor, [&e] (int n) { e.set (tyvbench::fxSlotParameterId (n, "P5"), 6.0f); });
    e.prepare();
    warmUp (e);

    // A program change every second: the preset is applied between blocks
    // (as the message thread would), and the blocks that fade out, reset
    // everything and fade in are timed with the rest.
    Preset preset;
    preset.fxRackOn = true;
    for (int n = 0; n < numFxRackSlots; ++n)
    {
        preset.fxSlots[(size_t) n].enabled = true;
        preset.fxSlots[(size_t) n].typeId = tyvbench::heavyRackTypes[n];
        preset.fxSlots[(size_t) n].params[4] = 6.0f;
    }
    const int period = (int) (rate / block);
    double worstChange = 0.0;
    Timing all;
    for (int second = 0; second < 10; ++second)
    {
        e.processor.applyPreset (preset);
        const auto change = run (e, 8, sixteenNotes); // the fade-out, the reset and the fade-in
        const auto rest = run (e, period - 8, sixteenNotes);
        worstChange = std::max (worstChange, change.worst);
        all.total += change.total + rest.total;
        all.worst = std::max ({ all.worst, change.worst, rest.worst });
        all.blocks += change.blocks + rest.blocks;
    }
    report (name, all);
    tyvbench::report (name, "worst program-change block", worstChange * 1.0e6, "us");
}
