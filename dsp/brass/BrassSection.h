#pragma once

#include "dsp/core/BbdChorus.h"
#include "dsp/brass/BrassVoice.h"
#include "dsp/settings/SettingsBlocks.h"

#include <cstdint>

// The brass section: eight two-oscillator voices with their own filters and
// envelopes, a key split, trigger select (voices start only once enough keys
// are held), single or multiple trigger, voice stealing that protects the
// lowest held key, a stereo spread and the section's own chorus.
struct BrassSection
{
    static constexpr int numVoices = 8;

    BrassVoice voices[numVoices];
    bool heldKeys[128] {};
    int32_t heldCount = 0;
    uint64_t noteCounter = 0;
    BbdChorus chorus;

    // Voice rates, the fixed per-voice variations, the chorus; then clear().
    // Allocates (the chorus lines).
    void prepare (double sampleRate);

    // Every voice back to silence with no note and its oscillators at phase 0,
    // no held keys, the note counter 0 and the chorus reset.
    void clear() noexcept;

    // Every voice silent, no held keys, the chorus reset. Notes, oscillator
    // phases and the note counter stay.
    void reset() noexcept;

    void noteOn (int note, float velocity, const BrassSettings& settings, int channel) noexcept;

    // Releases every voice playing the note on the channel (any channel when
    // the channel is negative).
    void noteOff (int note, const BrassSettings& settings, int channel) noexcept;

    // The voice for a new note: the first idle one, else the lowest score.
    int allocateVoice (int note) const noexcept;

    // Once per block: envelope, filter and oscillator settings of the
    // sounding voices.
    void updateVoices (const BrassSettings& settings) noexcept;

    void renderSample (const BrassSettings& settings, float pitchFactor, float semitoneOffset, float* outL,
                       float* outR) noexcept;

    // n samples, as n calls of renderSample with one settings block would
    // give them; pitchFactor and semitoneOffset hold a value per sample,
    // volume (when given) the section volume per sample. The voices take the
    // settings' cutoff and resonance at least every 16 samples.
    void renderBlock (const BrassSettings& settings, const float* pitchFactor, const float* semitoneOffset,
                      const float* volume, float* outL, float* outR, int n) noexcept;

    bool hasSoundingVoice() const noexcept;

    // Whether renderSample plays anything with these settings; otherwise
    // the voices stand still.
    static bool renders (const BrassSettings& settings) noexcept
    {
        return settings.output && (settings.scale16 || settings.scale8);
    }

    // Voices whose key is up fall silent at once (see SynthSection).
    void stopReleasedVoices() noexcept;

    // Cutoff and resonance of the settings into the sounding voices, when
    // they moved since the last call.
    void followSmoothedSettings (const BrassSettings& settings) noexcept;

    // One sample of a section that renders, at a volume.
    void renderOne (const BrassSettings& settings, float pitchFactor, float semitoneOffset, float volume, float* outL,
                    float* outR) noexcept;

    // Up to 16 samples of a section that renders with settings the voices
    // can play side by side (brasslanes::handles), volume per sample: the
    // samples renderOne gives.
    void renderSpan (const BrassSettings& settings, const float* pitchFactor, const float* semitoneOffset,
                     const float* volume, float* outL, float* outR, int n) noexcept;

    // The cutoff and resonance knob values the voices last took.
    float cutoffKnob = 0.0f, resonanceKnob = 0.0f;
};
