#include "Bench.h"

#include "dsp/synth/KeyEngine.h"
#include "dsp/synth/SynthVoice.h"
#include "dsp/settings/SettingsBlocks.h"

#include <JuceHeader.h>

#include <algorithm>
#include <memory>

namespace
{
// Keeps the compiler from dropping the rendered samples.
volatile float sink = 0.0f;

constexpr double rate = 44100.0;

SynthSettings defaultPatch()
{
    SynthSettings s;
    s.resolveInheritedVoiceSettings();
    s.voiceOversampling = 1; // 2x
    return s;
}

// Everything the analog path can run at once: three oscillators with
// cross-modulation, filter FM on every path (so three filters recomputed
// every sample), fold warp, hard sync, the sub, strike and bark, at 4x.
SynthSettings worstCasePatch()
{
    SynthSettings s = defaultPatch();
    s.voiceOversampling = 2; // 4x
    s.vco1On = s.vco2On = s.vco3On = true;
    s.vco1Wave = 2;  // "PWM"
    s.vco2Wave = 0;
    s.vco3Wave = 20; // a wavetable shape
    s.crossMod = s.vco2CrossMod = s.vco3CrossMod = 6.0f;
    s.filterFm = s.vco2FilterFm = s.vco3FilterFm = 5.0f;
    s.warpAmount = 6.5f;
    s.warpMode = 0; // "FOLD"
    s.hardSync = true;
    s.subLevel = 5.0f;
    s.vcfResonance = 6.0f;
    s.vco2VcfCutoff = 6.0f;
    s.vco3VcfCutoff = 7.0f;
    s.hpfCutoff = 60.0f;
    s.vco2HpfCutoff = 120.0f;
    s.vco3HpfCutoff = 200.0f;
    s.hammerStrike = 5.0f;
    s.tineBark = 5.0f;
    s.lfo1On = true;
    s.lfo1Target = 1;
    s.lfo1Depth = 4.0f;
    return s;
}

SynthSettings pianoPatch()
{
    SynthSettings s = defaultPatch();
    s.keyEngine = KeyModel::grandPiano;
    return s;
}

void timeVoice (const char* name, const SynthSettings& settings, int note, int seconds, bool blocks = false)
{
    // The audio callback runs with denormals flushed; so does this.
    const juce::ScopedNoDenormals noDenormals;
    auto voice = std::make_unique<SynthVoice>();
    voice->oversamplingIndex = settings.voiceOversampling;
    voice->prepare (rate);

    const int samples = seconds * (int) rate;
    const int block = 512;
    float acc = 0.0f;
    int restarts = 0;
    voice->startNote (note, 0.85f, settings, 1, 0.0f, 0.7071f, 0.7071f, 1.0f, 1);

    float unity[16], zeros[16];
    for (int i = 0; i < 16; ++i)
    {
        unity[i] = 1.0f;
        zeros[i] = 0.0f;
    }

    const double cpuStart = tyvbench::threadSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (int done = 0; done < samples; done += block)
    {
        // A new note every two seconds keeps the voice sounding and includes the note starts.
        if (done % (2 * (int) rate) < block && done > 0)
        {
            voice->startNote (note, 0.85f, settings, 1, 0.0f, 0.7071f, 0.7071f, 1.0f, 1);
            ++restarts;
        }
        voice->updateParameters (settings);
        if (blocks)
        {
            // As the section renders it: spans of 16 samples, side by side.
            for (int i = 0; i < block; i += 16)
            {
                float out[16];
                voice->renderBlock (settings, unity, zeros, out, 16);
                acc += out[3];
            }
        }
        else
        {
            for (int i = 0; i < block; ++i)
                acc += voice->renderSample (settings, 1.0f, 0.0f);
        }
    }
    const double elapsed = tyvbench::secondsSince (start);
    const double cpu = tyvbench::threadSeconds() - cpuStart;
    sink = acc + (float) restarts;

    tyvbench::report (name, "samples per second", samples / elapsed / 1.0e6, "M/s");
    tyvbench::report (name, "real-time factor per voice at 44.1k", samples / elapsed / rate, "x");
    tyvbench::report (name, "CPU per voice at 44.1k", 100.0 * elapsed * rate / samples, "%");
    tyvbench::report (name, "CPU per voice at 44.1k (CPU time)", 100.0 * cpu * rate / samples, "%");
}
} // namespace

TYV_BENCH ("synth-voice/default-2x")
{
    timeVoice ("synth-voice/default-2x", defaultPatch(), 60, 20);
}

TYV_BENCH ("synth-voice/worst-case-4x")
{
    timeVoice ("synth-voice/worst-case-4x", worstCasePatch(), 48, 10);
}

TYV_BENCH ("synth-voice/grand-piano-low")
{
    // A low key: the most modes (two strings per lower partial, 48 partials).
    timeVoice ("synth-voice/grand-piano-low", pianoPatch(), 28, 20);
}

TYV_BENCH ("synth-voice/tine-mid")
{
    SynthSettings s = defaultPatch();
    s.keyEngine = KeyModel::tine;
    timeVoice ("synth-voice/tine-mid", s, 60, 20);
}

TYV_BENCH ("synth-voice/default-2x-block")
{
    // One voice through the block render: lanes for a single voice, beside
    // the one-sample render above.
    timeVoice ("synth-voice/default-2x-block", defaultPatch(), 60, 20, true);
}

TYV_BENCH ("synth-voice/worst-case-4x-block")
{
    timeVoice ("synth-voice/worst-case-4x-block", worstCasePatch(), 48, 10, true);
}
