#pragma once

#include "effects/FxDelayBuffer.h"
#include "effects/FxModule.h"
#include "effects/modules/ModuleDsp.h"

// Saturation, folding and degradation modules of the FX rack. Left and
// right share the settings and keep separate memories.

// Tape saturator with flutter and a level meter (type 0).
struct TapeHysteresisModule
{
    double sampleRate = 44100.0;
    double flutterPhase = 0.0; // where the last of the flutter's sines worked out ahead stands
    float tone[2] {};
    float meter = 0.0f;
    float meterDisplay = 0.0f; // read by the rack editor

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;
    void processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept;

private:
    // The flutter's sine at the next sounding frame, its phase moved on.
    float nextFlutter() noexcept;

    static constexpr int flutterAhead = 4;
    TyvFx::KnobWatch watch;
    float toneCoeff = 0.545f, meterStep = 0.08f, biasOffset = 0.0f;
    double flutterStep = 7.0 * TyvFx::pi / 44100.0;
    double flutterSines[flutterAhead] {};
    int flutterUsed = flutterAhead;
};

// Cassette wear: wow, flutter, dropouts and a dull tone (type 32).
struct CassetteWearModule
{
    double sampleRate = 44100.0;
    FxDelayBuffer lines[2];
    double wowPhase = 0.0, flutterPhase = 0.0;
    float tone[2] {};
    float dropoutGain = 1.0f;
    int dropoutCounter = 0;
    int throwCounter = 0;
    FxRandom noise { seed };

    static constexpr uint32_t seed = 123456789u;

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;
    void processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept;

private:
    // The wobble's four sines: of the wow phase, 2.37 times it, the flutter
    // phase and 1.73 times it, after moving both phases on by a frame.
    void wobbleOn (double* sines) noexcept;

    TyvFx::KnobWatch watch;
    float toneCoeff = 0.85f;
    int framesPerThrow = 1;
    float throwChance = 0.0006f, fallStep = 0.02f, recoverStep = 0.005f;
    double wowStep = 0.0, flutterStep = 0.0;

    // The wobble's sines and cosines turned on by each frame's step, taken
    // afresh from the phases after a wrap and every anchorFrames frames.
    static constexpr int anchorFrames = 128;
    double wobbleSin[4] {}, wobbleCos[4] {};
    double turnSin[4] {}, turnCos[4] {};
    int framesToAnchor = 0;
};

// Overdrive with a clean blend, treble and bass (type 20).
struct OverdriveModule
{
    double sampleRate = 44100.0;
    float firstTone[2] {};
    float secondTone[2] {};

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;

private:
    float trebleStep = 0.12f, bassStep = 0.04f;
};

// Bit-depth and sample-rate reducer with jitter and an input low-pass (type 15).
struct DecimatorModule
{
    double sampleRate = 44100.0;
    float held[2] {};
    int holdCounter = 0;
    float lowPass[2] {};
    FxRandom noise { seed };

    static constexpr uint32_t seed = 123456789u;

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;

private:
    TyvFx::KnobWatch watch;
    float steps = 1.0f, coeff = 0.0f;
};

// Tube-style drive with level-dependent sag and bias (type 19).
struct TriodeDriveModule
{
    double sampleRate = 44100.0;
    float envelope[2] {};
    float tone[2] {};

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;

private:
    float envelopeCoeff = 0.0f;
    TyvFx::KnobWatch watch;
    float drive = 1.0f, biasOffset = 0.0f, halfBiasOffset = 0.0f, toneCoeff = 0.01f;
};

// Sine folder followed by a bit crusher (type 21).
struct FoldDistortionModule
{
    double sampleRate = 44100.0;
    float held[2] {};
    int holdCounter = 0;

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;

private:
    TyvFx::KnobWatch watch; // RESOLUTION sets the quantiser's steps and the hold
    float steps = 1.0f;
    int holdLength = 1;
};

// Transient shaper from a fast and a slow envelope (type 33).
struct TransientShaperModule
{
    double sampleRate = 44100.0;
    float fast[2] {};
    float slow[2] {};

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;

private:
    TyvFx::KnobWatch watch;
    float fastRise = 0.0f, fastFall = 0.0f, slowRise = 0.0f, slowFall = 0.0f;
};

// Analogue-style wavefolder with feedback and a DC blocker (type 29).
struct AnalogWavefolderModule
{
    double sampleRate = 44100.0;
    float feedback[2] {};
    float dcOutput[2] {};
    float dcInput[2] {};

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;
    void processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept;

private:
    float dcPole = 0.995f;
};

template <> struct FxModuleOf<0> { using type = TapeHysteresisModule; };
template <> struct FxModuleOf<32> { using type = CassetteWearModule; };
template <> struct FxModuleOf<20> { using type = OverdriveModule; };
template <> struct FxModuleOf<15> { using type = DecimatorModule; };
template <> struct FxModuleOf<19> { using type = TriodeDriveModule; };
template <> struct FxModuleOf<21> { using type = FoldDistortionModule; };
template <> struct FxModuleOf<33> { using type = TransientShaperModule; };
template <> struct FxModuleOf<29> { using type = AnalogWavefolderModule; };
