#pragma once

#include <cstdint>

// The voice filter: a four-stage ladder low-pass with saturating stages,
// zero-delay feedback solved by one Newton step and a slow thermal drift,
// with band-pass, high-pass and 18 dB taps; plus a two-pole state-variable
// path for the 12 dB low-pass and the notch. A plain record: owners set
// oversampling (and may set heatCoefficient) directly.
struct VoiceFilter
{
    // Filter modes, as the VCF mode choices list them.
    static constexpr int lowPass24 = 0;
    static constexpr int lowPass12 = 1;
    static constexpr int bandPass = 2;
    static constexpr int highPass = 3;
    static constexpr int notch = 4;
    static constexpr int lowPass18 = 5;

    double sampleRate = 44100.0; // base rate; the filter runs at oversampling x sampleRate
    float stage1 = 0.0f, stage2 = 0.0f, stage3 = 0.0f, stage4 = 0.0f;
    float svfState1 = 0.0f, svfState2 = 0.0f;
    float lastCutoff = -1.0f, lastResonance = -1.0f; // -1 forces the next computation
    float damping = 0.5f;                            // R = 1 / (2Q) of the state-variable path
    float lastOut1 = 0.0f, lastOut2 = 0.0f, lastOut3 = 0.0f, lastOut4 = 0.0f;
    float feedback = 0.0f;       // k, 0 .. 4.15
    float oversampling = 2.0f;   // the owner's factor: 1, 2 or 4
    float heat = 0.0f;           // slow estimate of the signal power in the ladder, 0 .. 1.5
    float heatCoefficient = 0.0001f;
    float G = 0.0f;              // g / (1 + g)
    float A = 1.0f;              // 1 / (1 + g)
    float g = 0.0f;              // prewarped frequency coefficient
    float twoR = 1.0f;
    float svfNorm = 1.0f;        // 1 / (1 + 2R g + g^2)
    float compensation = 1.0f;   // pass-band gain of the low-pass taps
    uint8_t counter = 0;         // heat is updated every 16th sample

    // Stores the base rate (44100 when not positive), sets the heat time
    // constant for the current oversampling and resets. Set oversampling first.
    void prepare (double newSampleRate) noexcept;

    // Clamps the factor to 1..4 and recomputes the heat coefficient.
    void setOversampling (float factor) noexcept;

    void reset() noexcept;

    // The signal held in another filter's stages (not its coefficients), so
    // that a filter set up again goes on where the other one stood.
    void takeSignalState (const VoiceFilter& other) noexcept;

    // Cutoff in Hz, resonance 0..1, thermal the owner's amount of drift.
    // Skips all work for moves below 0.1 Hz and 0.0005 resonance.
    void set (float cutoff, float resonance, float thermal) noexcept;

    // One sample at the running rate.
    float process (float input, int mode, float thermal) noexcept;

    // Up to sideBySideLanes distinct filters of one mode and thermal amount
    // side by side, bit for bit what process() gives each of them alone,
    // sample by sample. Frame k of input and output holds sideBySideLanes
    // lanes, lane i at [sideBySideLanes k + i] belonging to filters[i]; lanes
    // from count on are neither read nor written. Running independent
    // filters together shares the instructions and overlaps their long
    // dependency chains.
    static constexpr int sideBySideLanes = 8;
    static void processSideBySide (VoiceFilter* const* filters, int count, const float* input, float* output,
                                   int samples, int mode, float thermal) noexcept;

    // The running rate, never zero.
    double runningRate() const noexcept;

private:
    float processLadder (float in, int mode, float thermal) noexcept;
    float resonantStages (float in, float r, float oGain, float* w) noexcept;
    float processStateVariable (float in, int mode) noexcept;
    void updateHeatCoefficient() noexcept;
};
