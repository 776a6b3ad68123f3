#pragma once

#include "dsp/core/Adsr.h"
#include "dsp/core/CircuitAge.h"
#include "dsp/core/HalfbandDecimator.h"
#include "dsp/oscillators/Oscillator.h"
#include "dsp/filters/VoiceFilter.h"
#include "dsp/settings/SettingsBlocks.h"

#include <cstdint>

// The fixed analog spread of one brass voice. Scales enter as
// (value - 1) x age + 1, the detune as value x age.
struct BrassVoiceVariation
{
    float detuneCents = 0.0f;
    float cutoffScale = 1.0f;
    float resonanceScale = 1.0f;
    float attackScale = 1.0f;
    float decayScale = 1.0f;
    float spread = 0.0f;       // pan position -1..1 before scaling
    float driftRate = 0.05f;   // Hz
    double driftPhase = 0.0;   // cycles
};

// One brass voice: a 16' and an 8' sawtooth, a four-stage low-pass and an
// envelope, run at twice the sample rate and decimated. Usable on its own:
// prepare(), then startNote() and renderSample() per sample; release() ends
// the note. Its cutoff and resonance come from the owner (the section's
// per-block refresh); alone it keeps 1000 Hz and no resonance.
struct BrassVoice
{
    double sampleRate = 44100.0;
    Oscillator osc16; // one octave below the played pitch, at 2 x sampleRate
    Oscillator osc8;  // at the played pitch, at 2 x sampleRate
    VoiceFilter filter;
    HalfbandDecimator decimator;
    Adsr env;
    BrassVoiceVariation variation;
    int32_t note = -1;
    int32_t channel = 1;
    float velocity = 0.0f;
    bool gate = false;
    float pressure = 0.0f;     // aftertouch 0..1, written by MIDI handling
    float pitchOffset = 0.0f;  // semitones (MPE bend), written by MIDI handling
    float gainL = 0.7071f, gainR = 0.7071f;
    float attackScaleNow = 1.0f, decayScaleNow = 1.0f;
    float lastOsc8 = 0.0f, lastOsc16 = 0.0f;
    uint64_t noteStamp = 0;
    float lastOut = 0.0f;
    float declickOffset = 0.0f;
    float declickCoeff = 0.993f;
    bool declickPending = false;
    int32_t sampleCounter = 0;
    double baseFrequency = 440.0;
    double detuneFactor = 1.0;
    double driftFactor = 1.0;
    float ageFactor = 1.0f;
    float cutoffScaleNow = 1.0f, resonanceScaleNow = 1.0f;
    float resonance = 0.0f;
    float baseCutoff = 1000.0f;
    float cutoff = 1000.0f;

    BrassVoice() noexcept;

    // Rates and coefficients for a sample rate (44100 when not positive);
    // clears the decimator. Keeps the note state.
    void prepare (double newSampleRate) noexcept;

    // Back to silence with the oscillators at phase 0 and no note.
    void clear() noexcept;

    // Silence now: idle envelope, filter and decimator cleared, no pending
    // de-click. Keeps the note number and the oscillator phases.
    void reset() noexcept;

    void startNote (int newNote, float newVelocity, const BrassSettings& settings, bool retrigger, uint64_t stamp,
                    int newChannel) noexcept;

    // Key up: the release stage, unless already idle.
    void release() noexcept;

    // Envelope times from the settings and this voice's age-scaled factors;
    // the coefficients change only when a time does.
    void applyEnvelopeSettings (const BrassSettings& settings) noexcept;

    // The per-block refresh of a sounding voice: envelope, age, cutoff and
    // resonance (with this voice's spread) and the oscillator shapes. A voice
    // used on its own calls it after startNote to sound as the section plays it.
    void updateParameters (const BrassSettings& settings) noexcept;

    // Cutoff and resonance from the settings, which the engine smooths per
    // sample: the owner passes them on at least every 16 samples.
    void followSmoothedSettings (const BrassSettings& settings) noexcept;

    float renderSample (const BrassSettings& settings, float pitchFactor, float semitoneOffset) noexcept;

    // renderSample in three steps, so that an owner of several voices can run
    // their filters side by side (VoiceFilter::processSideBySide, low-pass
    // mode, thermal amount `thermal`): when beginSample returns false the
    // sample is final and in `ready`; otherwise the owner filters
    // pending.input into pending.output and finishSample returns the sample,
    // exactly what renderSample gives.
    bool beginSample (const BrassSettings& settings, float pitchFactor, float semitoneOffset, float& ready) noexcept;
    float finishSample() noexcept;

    static constexpr float thermal = 0.4f; // the filter's thermal drift

    // The sample counter drives 8- and 32-sample periods; it wraps at a
    // multiple of 32 long before a signed overflow.
    static constexpr int32_t counterWrap = 1 << 30;

    // The pitch ratio of a semitone offset, exactly 1 for offsets that do not matter.
    static double semitoneRatio (double semitones) noexcept;

    // The slow drift's next step (every 32 samples): driftFactor.
    void stepDrift() noexcept;

    // The cutoff at envelope value e: the envelope and aftertouch sweep it in octaves.
    float sweptCutoff (const BrassSettings& settings, float e) const noexcept;

    // The two sub-samples through the filter, and the envelope value of the sample.
    struct PendingFilter
    {
        float input[2] {};
        float output[2] {};
        float envelope = 0.0f;
    };
    PendingFilter pending;

    bool isSounding() const noexcept { return ! env.isIdle(); }
};
