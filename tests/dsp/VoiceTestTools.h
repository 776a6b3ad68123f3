#pragma once

#include "support/SignalMeasure.h"
#include "dsp/synth/SynthVoice.h"
#include "dsp/settings/SettingsBlocks.h"

#include <cmath>
#include <memory>
#include <vector>

// Helpers for driving one synth voice offline and measuring what it plays.
namespace tyvtest
{
// A default settings block with the per-oscillator markers resolved, as the
// processor's refresh would deliver it.
inline SynthSettings resolvedSettings()
{
    SynthSettings s;
    s.resolveInheritedVoiceSettings();
    return s;
}

// A clean sine on VCO1 alone, filter wide open, no drift or modulation, a
// gate-shaped amplitude and VCO1 restarted at every note: a signal whose
// zero crossings show the pitch from the first sample on.
inline SynthSettings sineSettings (int oversampling)
{
    SynthSettings s = resolvedSettings();
    s.vco1Wave = 5;
    s.vco2On = s.vco3On = false;
    s.vcfCutoff = 10.0f;
    s.vcfKbdTrack = 0;
    s.analogDrift = 0.0f;
    s.circuitAge = 0;
    s.vcaEgMode = 1;
    s.assignMode = 1;
    s.egSustain = 1.0f;
    s.voiceOversampling = oversampling;
    s.vcaCrossover = 0.0f;
    s.resolveInheritedVoiceSettings();
    return s;
}

inline std::unique_ptr<SynthVoice> makeVoice (double rate, int oversampling)
{
    auto voice = std::make_unique<SynthVoice>();
    voice->oversamplingIndex = oversampling;
    voice->prepare (rate);
    return voice;
}

inline void playNote (SynthVoice& voice, int note, float velocity, const SynthSettings& s)
{
    voice.startNote (note, velocity, s, 1, 0.0f, 0.70710677f, 0.70710677f, 1.0f, 1);
}

inline std::vector<float> render (SynthVoice& voice, const SynthSettings& s, size_t n, float pitchFactor = 1.0f,
                                  float semitones = 0.0f)
{
    std::vector<float> out (n);
    for (auto& y : out)
        y = voice.renderSample (s, pitchFactor, semitones);
    return out;
}

// The rising zero crossings, under the name the voice tests know them by.
inline std::vector<double> risingCrossings (const std::vector<float>& x)
{
    return upwardCrossings (x);
}

// Lowest strong spectral peak of the first n samples.
inline double spectralFundamental (const std::vector<float>& x, double rate, size_t n, double thresholdDb = 30.0)
{
    const auto mag = magnitudeSpectrum (x, n, Window::blackmanHarris);
    return lowestPeakHz (mag, rate, n, 15.0, thresholdDb);
}

inline double noteHz (double note)
{
    return 440.0 * std::pow (2.0, (note - 69.0) / 12.0);
}
} // namespace tyvtest
