#pragma once

#include "dsp/core/Adsr.h"
#include "dsp/oscillators/Oscillator.h"
#include "dsp/strings/StringsEnsemble.h"
#include "dsp/settings/SettingsBlocks.h"

#include <cstdint>

// One string-machine voice: three sawtooths an octave apart (16', 8', 4')
// behind one envelope, with a keyboard-balance filter and level. Usable on
// its own: prepare(), startNote(), renderSample() per sample, release().
struct StringsVoice
{
    double sampleRate = 44100.0;
    Oscillator osc16, osc8, osc4;
    Adsr envelope;
    int32_t note = -1;
    int32_t channel = 1;
    float velocity = 0.0f;
    bool gate = false;
    float pressure = 0.0f;    // aftertouch 0..1, written by MIDI handling
    float pitchOffset = 0.0f; // semitones (MPE bend), written by MIDI handling
    float pressureVibratoPhase = 0.0f;
    int32_t voiceIndex = 0;
    float attackScale = 1.0f, releaseScale = 1.0f;
    float balanceLevel = 1.0f;
    float balanceLowPassCoefficient = 1.0f, balanceHighPassCoefficient = 1.0f;
    float balanceLowPassState = 0.0f, balanceHighPassState = 0.0f;
    bool balanceLowPassOn = false, balanceHighPassOn = false;
    float vibratoClock = 0.0f; // seconds since note start
    double baseFrequency = 440.0;
    double ratioCents = 0.0, centsRatio = 1.0; // the last pitch deviation and its 2^(cents/1200)

    // Rate (44100 when not positive), the voice's index and its oscillators'
    // starting phases, which spread the voices apart.
    void prepare (double newSampleRate, int index) noexcept;

    // Silent and idle, balance states cleared.
    void reset() noexcept;

    void startNote (int newNote, float newVelocity, const StringsSettings& settings, int newChannel) noexcept;

    // Key up: gate off, and the release stage unless already idle.
    void release() noexcept;

    // Envelope times from the settings and this voice's tolerances; the
    // coefficients change only when a time does.
    void applyEnvelopeSettings (const StringsSettings& settings) noexcept;

    void updateKeyboardBalance (const StringsSettings& settings) noexcept;

    // vibrato: the section's shared vibrato wave, -1..1.
    float renderSample (const StringsSettings& settings, float pitchFactor, float semitoneOffset,
                        double vibrato) noexcept;

    // The same with the offset as a ratio, 2^(semitoneOffset / 12) (exactly
    // 1 for an offset that does not matter), which a section works out once
    // for all its voices.
    float renderSampleAt (const StringsSettings& settings, float pitchFactor, double semitoneRatio,
                          double vibrato) noexcept;

    // The pitch ratio of this sample's deviation (vibratos and the voice's
    // own offset): moves the vibrato clocks, as renderSampleAt does once an
    // envelope value is out.
    double deviationRatio (const StringsSettings& settings, double vibrato) noexcept;

    // 2^(numerator / denominator), exactly 1 when the numerator does not matter.
    static double power2 (double numerator, double denominator) noexcept;

    bool isSounding() const noexcept { return ! envelope.isIdle(); }
};

// The strings section: 16 voices, a shared delayed vibrato, a two-band tone
// control and the ensemble that turns the mono voice sum into stereo.
struct StringsSection
{
    static constexpr int numVoices = 16;

    double sampleRate = 44100.0;
    StringsVoice voices[numVoices];
    StringsEnsemble ensemble;
    double vibratoPhase = 0.0;
    float lowShelfState = 0.0f, highShelfState = 0.0f;
    float lowSplitCoefficient = 1.0f, highSplitCoefficient = 1.0f;
    float lastEqLow = -999.0f, lastEqHigh = -999.0f; // -999 forces the first gain computation
    float lowGain = 1.0f, highGain = 1.0f;

    // Voices, ensemble lines and the tone-control split. Allocates.
    void prepare (double newSampleRate);

    // Voices silent, ensemble cleared; the vibrato phase and tone-control
    // states stay.
    void reset() noexcept;

    // reset(), and also the vibrato phase, each voice's vibrato clock and the
    // tone-control states back to rest: the state right after prepare.
    void clear() noexcept;

    void noteOn (int note, float velocity, const StringsSettings& settings, int channel) noexcept;

    // Releases every voice playing the note on the channel (any channel when
    // the channel is negative) that is gated or still sounding.
    void releaseNote (int note, int channel) noexcept;

    // Once per block: envelope times and keyboard balance of the sounding voices.
    void updateVoices (const StringsSettings& settings) noexcept;

    void renderSample (const StringsSettings& settings, float pitchFactor, float semitoneOffset, float* outL,
                       float* outR) noexcept;

    // n samples, as n calls of renderSample with one settings block would
    // give them; pitchFactor and semitoneOffset hold a value per sample,
    // volume (when given) the section volume per sample.
    void renderBlock (const StringsSettings& settings, const float* pitchFactor, const float* semitoneOffset,
                      const float* volume, float* outL, float* outR, int n) noexcept;

    bool hasSoundingVoice() const noexcept;

    // Whether renderSample plays anything with these settings; otherwise
    // the voices stand still.
    static bool renders (const StringsSettings& settings) noexcept
    {
        return settings.output && (settings.scale16 || settings.scale8 || settings.scale4);
    }

    // Voices whose key is up fall silent at once (see SynthSection).
    void stopReleasedVoices() noexcept;

private:
    // One sample of a section that renders, at a volume.
    void renderOne (const StringsSettings& settings, float pitchFactor, float semitoneOffset, float volume,
                    float* outL, float* outR) noexcept;

    // Up to 16 samples of a section that renders, volume per sample: the
    // voices side by side, the samples renderOne gives.
    void renderSpan (const StringsSettings& settings, const float* pitchFactor, const float* semitoneOffset,
                     const float* volume, float* outL, float* outR, int n) noexcept;

    // The shared vibrato's next value (0 while it is off).
    double nextVibrato (const StringsSettings& settings) noexcept;

    // The voices' sum of a sample through the level, tone control and ensemble.
    void finishSample (const StringsSettings& settings, float sum, float volume, float* outL, float* outR) noexcept;
};
