#include "Bench.h"
#include "BenchEngine.h"

#include "dsp/synth/SynthVoice.h"
#include "dsp/settings/SettingsBlocks.h"
#include "engine/TyvAudioProcessor.h"

#include <JuceHeader.h>

#include "Callgrind.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

// One held note and nothing else sounding, so that every block renders the
// voice alone (the one-note block case also times the blocks in which a
// released note rings on beside the new one). Two cases: the whole audio
// block at 48 kHz in 256-sample blocks, and the voice's own render in the
// same blocks, without the section and the effects around it.
//
// Each block keeps the least it took over BENCH_REPEATS runs (default 3),
// in time-stamp ticks (cycles at the counter's rate) and thread CPU time.
// Under callgrind (--collect-atstart=no), BENCH_CALLGRIND_BLOCKS="first last"
// collects only those blocks of the first run and dumps each one apart.

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr int warmUpBlocks = 100;
constexpr int timedBlocks = 900;

volatile float sink = 0.0f;

// A fresh subject for each run: something that renders block b.
using Subject = std::function<void (int)>;

void measure (const char* name, const std::function<Subject()>& make)
{
    const tyvbench::CallgrindBlocks collected;
    std::vector<double> ticks ((size_t) timedBlocks, 1.0e30), cpu ((size_t) timedBlocks, 1.0e30);
    for (int r = 0; r < tyvbench::repeats(); ++r)
    {
        const Subject render = make();
        for (int b = -warmUpBlocks; b < timedBlocks; ++b)
        {
            const bool collect = r == 0 && collected.has (b);
            if (collect)
                CALLGRIND_TOGGLE_COLLECT;
            const double cpuStart = tyvbench::threadSeconds();
            const auto tickStart = tyvbench::ticks();
            render (b);
            const auto tickEnd = tyvbench::ticks();
            const double seconds = tyvbench::threadSeconds() - cpuStart;
            if (collect)
                endCallgrindBlock (b);
            if (b < 0)
                continue;
            ticks[(size_t) b] = std::min (ticks[(size_t) b], (double) (tickEnd - tickStart));
            cpu[(size_t) b] = std::min (cpu[(size_t) b], seconds);
        }
    }
    double tickSum = 0.0, cpuSum = 0.0;
    for (int b = 0; b < timedBlocks; ++b)
    {
        tickSum += ticks[(size_t) b];
        cpuSum += cpu[(size_t) b];
    }
    const double audio = timedBlocks * block / rate;
    if (tyvbench::hasTicks)
        tyvbench::report (name, "ticks per block (least of runs)", tickSum / timedBlocks, "");
    tyvbench::report (name, "share of a core (CPU time)", cpuSum / audio * 100.0, "%");
}

// The synth section's settings as the processor's default patch gives them.
SynthSettings defaultPatch()
{
    TyvAudioProcessor p;
    tyvbench::prepareAsHost (p, rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    return p.synthSettings;
}

struct HeldVoice
{
    HeldVoice()
    {
        voice->oversamplingIndex = settings.voiceOversampling;
        voice->prepare (rate);
        voice->startNote (50, 0.63f, settings, 1, 0.0f, 0.7071f, 0.7071f, 1.0f, 1);
        std::fill (unity, unity + block, 1.0f);
        std::fill (zeros, zeros + block, 0.0f);
    }

    void render()
    {
        voice->updateParameters (settings);
        // As the section renders it: spans of 16 samples.
        for (int i = 0; i < block; i += 16)
            voice->renderBlock (settings, unity + i, zeros + i, out + i, 16);
        sink = out[block - 1];
    }

    SynthSettings settings = defaultPatch();
    std::unique_ptr<SynthVoice> voice = std::make_unique<SynthVoice>();
    float unity[block], zeros[block], out[block];
};
} // namespace

TYV_BENCH ("lone-voice/held-note-block-48k-256")
{
    measure ("lone-voice/held-note-block-48k-256", [] {
        auto p = std::make_shared<TyvAudioProcessor>();
        tyvbench::prepareAsHost (*p, rate, block);
        auto buffer = std::make_shared<juce::AudioBuffer<float>> (2, block);
        auto midi = std::make_shared<juce::MidiBuffer>();
        return Subject ([p, buffer, midi] (int b) {
            midi->clear();
            if (b == -warmUpBlocks)
                midi->addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 80), 0);
            p->processBlock (*buffer, *midi);
        });
    });
}

TYV_BENCH ("lone-voice/held-note-voice-48k-256")
{
    // The audio callback runs with denormals flushed; so does this.
    const juce::ScopedNoDenormals noDenormals;
    measure ("lone-voice/held-note-voice-48k-256", [] {
        auto held = std::make_shared<HeldVoice>();
        return Subject ([held] (int) { held->render(); });
    });
}
