#pragma once

#include "effects/FxDelayBuffer.h"
#include "effects/FxModule.h"
#include "effects/modules/GrainTools.h"
#include "effects/modules/ModuleFilters.h"

// Spectral and harmonic modules: work on the harmonic content of the input
// (frozen grain clouds, band banks, chords, carrier modulation, random flutter).

// Type 39, "SPECTRAL FREEZE": a grain cloud over a buffer that stops recording
// while frozen.
struct SpectralFreezeModule
{
    static constexpr unsigned switchKnobs = 1u << 0; // FREEZE
    static constexpr uint32_t seed = 7771234u;
    static constexpr int numGrains = 12;

    double sampleRate = 44100.0;
    FxDelayBuffer left, right;
    bool frozen = false;
    double centreDelay = -1.0; // the read centre, in samples behind the latest one
    int triggerCounter = 0;
    FxRandom random { seed };
    float toneLeft = 0.0f, toneRight = 0.0f;
    fxtools::Grain grains[numGrains];
    double grainDelay[numGrains] {}; // where each grain reads now, behind the latest sample

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& l, float& r, const float* knobs) noexcept;
    void processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept;

private:
    struct Settings;
    double wrapIntoSnapshot (double delay) const noexcept;
    void playStretch (float* l, float* r, int numFrames, const Settings& s) noexcept;
    void playFrame (float& l, float& r, const Settings& s) noexcept;
    void moveCentre (const Settings& s) noexcept;
    void startGrain (double centre, int voices) noexcept;
    void emit (float& l, float& r, float sumL, float sumR, const Settings& s) noexcept;

    float toneStep = 0.12823f;
};

// Type 34, "VOCODER BANK": sixteen enveloped band-passes per channel, each
// peaking on its listed centre (shifted) at any rate.
struct VocoderBankModule
{
    static constexpr int numBands = 16;

    double sampleRate = 44100.0;
    // Per band and channel (index 2 band + channel): the state-variable
    // filters' band and low states and the envelopes.
    float bandState[2 * numBands] {};
    float lowState[2 * numBands] {};
    float envelope[2 * numBands] {};

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& l, float& r, const float* knobs) noexcept;

private:
    TyvFx::KnobWatch watch;
    float envelopeCoeff = 0.0f;
    float cachedShift = -1.0f;
    double cachedRate = 0.0;
    float bandGain[numBands] {};
    float coeff1[2 * numBands] {}, coeff2[2 * numBands] {}, coeff3[2 * numBands] {};
    float spread = 0.3f;
};

// Type 35, "CHORD ENGINE": four strummed voices, each a two-tap pitch shifter
// and a tuned resonator.
struct ChordEngineModule
{
    static constexpr unsigned switchKnobs = (1u << 0) | (1u << 1); // CHORD, INVERT
    double sampleRate = 44100.0;
    FxDelayBuffer left, right;
    float windowLength = 2048.0f;
    float shifterPhase[4] {};
    float strumDelay[4] {};
    float resonatorS1[4] {}, resonatorS2[4] {}; // each voice's resonator, side by side
    float vibratoPhase = 0.0f;

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& l, float& r, const float* knobs) noexcept;
    void processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept;

private:
    struct Stretch;
    // What the knobs set, kept while they rest.
    void takeKnobs (const float* knobs) noexcept;
    // The frames, blended with w, in stretches. The members taking a Build
    // are built for each target of the lanes (ChordEngineFrames.h); the
    // AVX2 build runs where the processor has it.
    template <typename Build>
    void runStretches (float* l, float* r, int numFrames, float w) noexcept;
    void runWithAvx2 (float* l, float* r, int numFrames, float w) noexcept;
    // The vibrato moved on by each of a run of frames, and its values there.
    template <typename Build>
    void vibratoRun (float* values, int numFrames) noexcept;
    // A stretch's strums, phases, cosines and resonator terms at the
    // vibrato's values, moving the voices on.
    template <typename Build>
    void plan (Stretch& s, const float* vibrato, int numFrames) noexcept;
    // Frame i of the stretch, blended with w.
    template <typename Build>
    void play (float& l, float& r, float w, const Stretch& s, int i) noexcept;
    // A voice's ratio changed: what follows from it alone.
    void takeRatio (int voice, float octaves) noexcept;
    // The voices' shifted reads at frame i of the stretch, each voice's left and right.
    template <typename Build>
    void shiftedReads (const Stretch& s, int i, float* readL, float* readR) const noexcept;

    float strumStepSmoothing = 0.005f, tapOffset = 32.0f;
    TyvFx::KnobWatch watch;
    float intervals[4] {};   // semitones per voice, inversion applied
    float strumTarget[4] {}; // each voice's strum delay, in samples
    float shifterLevel = 0.0f, resonatorLevel = 0.0f, vibratoScale = 1.0f, damping = 0.0625f;

    // The vibrato moves the voices' pitch by less than a float's step on
    // most samples at the higher rates: each voice's ratio is worked out
    // again only when the float it comes from changes, and the resonators'
    // coefficients only when a ratio does.
    float ratioOf[4] {};
    float ratio[4] { 1.0f, 1.0f, 1.0f, 1.0f };
    float phaseStep[4] {}; // each shifter's phase step at its ratio
    bool unison[4] { true, true, true, true }; // voices at ratio 1, read straight
    float tunedRatio[4] {};
    float resonatorG[4] {};
    float resonatorA1[4] {}, resonatorA2[4] {}, resonatorA3[4] {}; // the filters' terms of g and damping
    bool resonatorsTuned = false;
};

// Type 12, "MI WARPS": ring, fold, quadrature and harmonic carrier algorithms.
struct MetaModulatorModule
{
    static constexpr unsigned switchKnobs = 1u << 1; // ALGO
    double sampleRate = 44100.0;
    double carrierPhase = 0.0;
    float blockerCoefficient = 0.9986f;
    float previousSquare[2] {};
    float blockerOutput[2] {};
    bool initialised = false;

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& l, float& r, const float* knobs) noexcept;
};

// Type 27, "MI MARBLES": random-walk flutter of a short delay and a low-pass.
struct RandomSamplerModule
{
    static constexpr uint32_t seed = 123456789u;

    double sampleRate = 44100.0;
    FxDelayBuffer left, right;
    float walkLeft = 0.0f, walkRight = 0.0f;
    float lowLeft = 0.0f, lowRight = 0.0f;
    FxRandom random { seed };

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& l, float& r, const float* knobs) noexcept;

private:
    TyvFx::KnobWatch watch;
    float walkStep = 0.0001f, noiseScale = 1.0f, openFilterStep = 0.45f;
};

template <> struct FxModuleOf<12> { using type = MetaModulatorModule; };
template <> struct FxModuleOf<27> { using type = RandomSamplerModule; };
template <> struct FxModuleOf<34> { using type = VocoderBankModule; };
template <> struct FxModuleOf<35> { using type = ChordEngineModule; };
template <> struct FxModuleOf<39> { using type = SpectralFreezeModule; };
