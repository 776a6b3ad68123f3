#include "Bench.h"

#include "dsp/synth/SynthSection.h"
#include "dsp/settings/SettingsBlocks.h"

#include <JuceHeader.h>

#include <memory>
#include <vector>

namespace
{
// Keeps the compiler from dropping the rendered samples.
volatile float sink = 0.0f;

constexpr double rate = 44100.0;
constexpr int block = 512;

SynthSettings defaultPatch()
{
    SynthSettings s;
    s.resolveInheritedVoiceSettings();
    return s;
}

// Sixteen held notes over four octaves, rendered as the audio block does:
// the voices take their settings once per block, the section runs per sample.
void timeSection (const char* name, const SynthSettings& settings, int seconds, bool sampleBySample)
{
    // The audio callback runs with denormals flushed; so does this.
    const juce::ScopedNoDenormals noDenormals;
    auto section = std::make_unique<SynthSection>();
    section->prepare (rate);
    section->clear();
    section->resetAll();

    for (int i = 0; i < SynthSection::numVoices; ++i)
        section->noteOn (36 + 3 * i, 0.8f, settings, 1);

    const int samples = seconds * (int) rate;
    float acc = 0.0f;
    float left = 0.0f, right = 0.0f;

    std::vector<float> pitch ((size_t) block, 1.0f), semitones ((size_t) block, 0.0f);
    std::vector<float> blockLeft ((size_t) block), blockRight ((size_t) block);

    const auto start = std::chrono::steady_clock::now();
    for (int done = 0; done < samples; done += block)
    {
        section->updateVoices (settings);
        if (sampleBySample)
        {
            for (int i = 0; i < block; ++i)
            {
                section->renderSample (settings, 1.0f, 0.0f, &left, &right, 120.0, 0.0, false);
                acc += left + right;
            }
        }
        else
        {
            // As the audio block drives it: spans of 16 samples.
            for (int i = 0; i < block; i += 16)
                section->renderBlock (settings, pitch.data() + i, semitones.data() + i, nullptr, blockLeft.data() + i,
                                      blockRight.data() + i, 16, 120.0, 0.0, false);
            acc += blockLeft[5] + blockRight[(size_t) block - 1];
        }
    }
    const double elapsed = tyvbench::secondsSince (start);
    sink = acc;

    int sounding = 0;
    for (const auto& v : section->voices)
        sounding += v.isActive() ? 1 : 0;

    tyvbench::report (name, "voices sounding at the end", sounding, "");
    tyvbench::report (name, "real-time factor at 44.1k", samples / elapsed / rate, "x");
    tyvbench::report (name, "CPU at 44.1k", 100.0 * elapsed * rate / samples, "%");
}
} // namespace

TYV_BENCH ("synth-section/16-notes-default")
{
    timeSection ("synth-section/16-notes-default", defaultPatch(), 10, true);
}

TYV_BENCH ("synth-section/16-notes-chorus-I+II")
{
    SynthSettings s = defaultPatch();
    s.chorusMode = 3; // "I+II", both LFOs running
    timeSection ("synth-section/16-notes-chorus-I+II", s, 10, true);
}

// The same through the block render, which runs the analog voices side by side.
TYV_BENCH ("synth-section/16-notes-default-blocks")
{
    timeSection ("synth-section/16-notes-default-blocks", defaultPatch(), 10, false);
}

TYV_BENCH ("synth-section/16-notes-4x-everything-blocks")
{
    SynthSettings s = defaultPatch();
    s.voiceOversampling = 2;
    s.vco3On = true;
    s.subLevel = 5.0f;
    s.crossMod = 4.0f;
    s.filterFm = 3.0f;
    s.warpAmount = 4.0f;
    s.chorusMode = 3;
    s.lfo1On = s.lfo2On = true;
    s.lfo1Depth = s.lfo2Depth = 3.0f;
    timeSection ("synth-section/16-notes-4x-everything-blocks", s, 5, false);
}
