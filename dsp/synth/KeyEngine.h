#pragma once

#include "dsp/core/FilterCoefficients.h"

#include <cstdint>

// Key-engine models, as the key-engine choice lists them.
namespace KeyModel
{
constexpr int32_t analog = 0;
constexpr int32_t tine = 1;
constexpr int32_t grandPiano = 2;
} // namespace KeyModel

// A bank of exponentially decaying sinusoids, each a complex state rotated
// once per sample. Structure of arrays so the rotation loop vectorises.
struct ModalBank
{
    static constexpr int capacity = 128;

    int32_t count = 0;
    float sideSum = 0.0f;
    float frequency[capacity] {};     // Hz at pitch ratio 1
    float decay[capacity] {};         // 1/s while the key is held
    float dampedDecay[capacity] {};   // 1/s once the damper is down
    float pan[capacity] {};           // weight of the mode in the side signal
    float re[capacity] {};
    float im[capacity] {};
    float cosCoefficient[capacity] {};
    float sinCoefficient[capacity] {};

    // Per-sample decay of each mode. It depends on the damper and the rate
    // but not on the pitch, so pitch updates reuse it.
    double radius[capacity] {};
    bool radiiStale = true; // a mode was added since the last computation
    bool radiiDamped = false;
    double radiiRate = 0.0;

    // Adds a mode that starts at amplitude; ignored when the bank is full,
    // the amplitude is not above 1e-7 or the frequency not above 0.
    void addMode (double hz, double decayRate, double dampedRate, double amplitude, double panWeight) noexcept;

    // Rotation of every mode for a pitch ratio; modes at or above 0.47 of
    // the rate fall silent.
    void updateCoefficients (double ratio, bool damped, double sampleRate) noexcept;

    // One sample: the sum of the modes; sideSum gets their pan-weighted sum.
    float process() noexcept;

    // Drops modes whose amplitude is below threshold (or that are silenced)
    // and returns the amplitude of what is left.
    float prune (float threshold) noexcept;
};

// A band-filtered noise burst: the hammer's thump at the start of a note and
// the damper's felt at its end. Its seed runs on across notes.
struct DamperNoise
{
    float level = 0.0f;
    float decay = 0.99f; // per sample
    float mix = 0.5f;    // share of band 2
    SvfCoefficients band1;
    float band1State1 = 0.0f, band1State2 = 0.0f;
    SvfCoefficients band2;
    float band2State1 = 0.0f, band2State2 = 0.0f;
    uint32_t seed = 0x6c8e9cf5u;

    // Starts (or strengthens) a burst; states and seed run on.
    void trigger (float newLevel, double decaySeconds, float frequency1, float q1, float frequency2, float q2,
                  float newMix, double sampleRate) noexcept;

    // Silent, with both bands zeroed and their states cleared.
    void silence() noexcept;

    float tick() noexcept;
};

// The modal key engine behind the tine electric piano and the grand piano:
// a recipe fills the bank at note start, the damper switches the modes to
// faster decays, and the engine switches itself off once nothing is left.
struct KeyEngine
{
    ModalBank bank;
    DamperNoise noise;
    float side = 0.0f;             // side output of the last sample
    double sampleRate = 44100.0;
    double baseFrequency = 440.0;  // the note's frequency at note start
    double lastRatio = -1.0;       // pitch ratio of the last coefficient update
    int32_t model = KeyModel::grandPiano;
    int32_t note = 60;
    float velocity = 0.8f;
    bool active = false;
    bool damped = false;
    bool dirty = true;             // coefficients must be recomputed
    int32_t counter = 0;
    float pickupDrive = 1.0f;
    float pickupOffset = 0.38f;
    float pickupLast = 0.0f;
    float differentiatorGain = 1.0f;
    float toneCoefficient = 0.5f;
    float tone1 = 0.0f, tone2 = 0.0f;
    float outputGain = 1.0f;
    float fade = 0.0f;
    float fadeCoefficient = 0.1f;
    float pruneThreshold = 0.00001f;
    float level = 0.0f;            // amplitude of the live modes, scaled by levelNorm
    float levelNorm = 1.0f;

    // Starts a note of model 1 ("TINE EP") or 2 ("GRAND PIANO"). strike,
    // bark, tone, decay and unison are the 0..10 knob values; a rate not
    // above 1000 counts as 44100.
    void startNote (int newModel, double frequency, float strike, float bark, float tone, float decayKnob,
                    float unison, float newVelocity, int newNote, double newSampleRate) noexcept;

    // Silent and empty, as for the analog path.
    void clear() noexcept;

    // clear() plus every running value back to its start; settings and the
    // noise seed stay.
    void reset() noexcept;

    // Key release: once per note, the modes switch to their damped decays
    // and the damper noise starts (the piano's top keys have no damper).
    void damp() noexcept;

    // One sample at a pitch ratio (1 = the note's own frequency).
    float process (double ratio) noexcept;

private:
    void startTine (double frequency, float strike, float bark, float tone, float decayKnob, float unison) noexcept;
    void startGrandPiano (double frequency, float strike, float tone, float decayKnob, float unison) noexcept;
};

// The short transient of a hammer hitting a string or tine, added to the
// analog path: a damped low body resonance plus a sine-and-noise click.
struct HammerStrike
{
    float bodyLevel = 0.0f;
    float clickLevel = 0.0f;
    float bodyDecay = 0.99f;
    float clickDecay = 0.99f;
    float bodyCoefficient = 0.05f;
    float bodyPosition = 0.0f;
    float bodyVelocity = 0.0f;
    double clickIncrement = 0.05;
    double clickPhase = 0.0;
    uint32_t seed = 0x082a1c35u;

    // strike is the 0..10 knob; bright gives the harder, higher click of
    // bell and electric-piano sounds.
    void trigger (float velocity, float frequency, float strike, bool bright, double sampleRate) noexcept;

    // One sample of the transient at the rate given to trigger().
    float tick() noexcept;

    bool isSilent() const noexcept { return bodyLevel <= 0.00001f && clickLevel <= 0.00001f; }
};
