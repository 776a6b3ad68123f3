#pragma once

#include "effects/FxDelayBuffer.h"
#include "effects/FxModule.h"
#include "effects/modules/ModuleDsp.h"

// Modules of the FX rack that move the signal in time or space under slow
// modulation. Phases run freely from the last clear, in double precision
// unless noted; frequencies and times follow the module's own rate.

// Eight-stage phaser with feedback, LFO a quarter turn apart per side (type 3).
struct AnalogPhaserModule
{
    double sampleRate = 44100.0;
    double lfoPhase = 0.0;
    float stages[2][8] {}; // each first-order all-pass keeps one value
    TyvFx::ReferenceSampleDelay feedback[2]; // each chain's output, one 44.1 kHz sample back

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;
    void processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept;

private:
    // What the knobs give, the same for every frame they hold.
    struct Settings
    {
        float mix = 0.0f;
        double step = 0.0, centre = 0.0, depth = 0.0;
        float feedbackAmount = 0.0f;
    };
    static Settings settingsOf (const float* knobs, double rate) noexcept;
    void frame (float& left, float& right, const Settings& s) noexcept;
    // The LFO moved on by a frame and both chains' all-pass coefficient there.
    void tune (const Settings& s, float* coefficient) noexcept;
    // One frame of a chain on its coefficient: its output.
    float chain (int channel, float input, float coefficient, float feedbackAmount) noexcept;
    // Up to allpasschains::maxFrames frames, the chains' stages side by side.
    void stretch (float* left, float* right, int numFrames, const Settings& s) noexcept;

    // 2^v and tan x of slowly moving v and x, from the library's values at a
    // knot nearby and short series of the distance (within a few units in
    // the last place of a double of the library's own results); a move of
    // more than 0.02 from the knot takes a new one.
    struct NearbyExp2
    {
        double at = 0.0, value = 1.0;
        double operator() (double v) noexcept;
    };
    struct NearbyTan
    {
        double at = 0.0, value = 0.0;
        double operator() (double x) noexcept;
    };

    TyvFx::PhaseRotor lfoRotor;
    NearbyExp2 sweep[2];
    NearbyTan warp[2];
};

// Stereo flanger with feedback, the sides 108 degrees apart (type 4).
struct StereoFlangerModule
{
    double sampleRate = 44100.0;
    FxDelayBuffer lines[2];
    double lfoPhase = 0.0;

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;
    void processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept;

private:
    static constexpr int sweepFrames = 32;
};

// Bucket-brigade style dimension chorus with tone, drive and cross-feed (type 5).
struct DimensionChorusModule
{
    double sampleRate = 44100.0;
    FxDelayBuffer lines[2];
    double lfoPhase = 0.0;
    float tone[2] {};

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;
    void processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept;

private:
    // What a run's knobs give, for each of its frames.
    struct Settings
    {
        float samplesPerMs, depth, drive, crossFeed, wet;
    };
    // One frame, with the sweep's sines for its two sides.
    void frame (float& left, float& right, float sineL, float sineR, const Settings& s) noexcept;

    TyvFx::KnobWatch watch;
    double lfoStep = 0.0;
    float toneStep = 0.96f;
};

// Ensemble of eight free-running LFOs at unrelated rates (type 26).
struct OrganicEnsembleModule
{
    double sampleRate = 44100.0;
    FxDelayBuffer lines[2];
    float lfoPhases[8] {}; // single precision by design

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;
    void processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept;

private:
    static constexpr int sweepFrames = 32;
    // The sweeps moved on by `numFrames` (up to sweepFrames) frames: for each
    // frame, the sum of the even sweeps' sines (left) and of the odd ones (right).
    void sweep (int numFrames, float* sumsL, float* sumsR) noexcept;

    TyvFx::KnobWatch watch;
    float lfoSteps[8] {}; // each sweep's phase step, kept while the knobs rest
};

// Single-sideband frequency shifter (type 14): two all-pass networks whose
// outputs stay 90 degrees apart across the audio band, then quadrature
// mixing with the shift oscillator.
//
// The networks were designed at 44.1 kHz. At a rack rate of N times that,
// every delay inside them is stretched to N samples, which leaves their
// response in the audio band exactly what it is at 44.1 kHz.
struct FrequencyShifterModule
{
    static constexpr int maxStretch = 64;
    static constexpr int numSections = 4;

    double sampleRate = 44100.0;
    double phase = 0.0;
    // Per channel, network (A, B) and section: the section's inner values of
    // the last 2 N frames, a ring.
    float sectionHistory[2][2][numSections][2 * maxStretch] {};
    float quadratureDelay[2][maxStretch] {}; // network B runs N frames behind A
    int stretch = 1;
    int historyIndex = 0;
    TyvFx::ReferenceSampleDelay feedback[2]; // the saturated output, one 44.1 kHz sample back

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;

private:
    float runNetwork (float x, int channel, int network) noexcept;
    void clearNetworks (int channel) noexcept;

    TyvFx::KnobWatch watch;
    double phaseStep = 0.0;
};

// Rotary speaker: horn and drum rotors with their own inertia (type 31).
struct RotarySpeakerModule
{
    static constexpr float hornRestSpeed = 1.0f;
    static constexpr float drumRestSpeed = 0.8f;

    double sampleRate = 44100.0;
    FxDelayBuffer hornLines[2];
    FxDelayBuffer drumLines[2];
    float hornSpeed = hornRestSpeed; // Hz
    float drumSpeed = drumRestSpeed; // Hz
    double hornPhase = 0.0, drumPhase = 0.0;
    float crossover[2] {};

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;
    void processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept;

private:
    static constexpr int rotorFrames = 32;
    // The rotors moved on by a frame each, up to rotorFrames of them, towards
    // the speed `target` asks for: for each frame, each rotor's sine, the
    // horn's a quarter turn on, and each rotor's almost half a turn on.
    struct RotorSines
    {
        float horn[rotorFrames], hornQuarter[rotorFrames], hornOffset[rotorFrames];
        float drum[rotorFrames], drumOffset[rotorFrames];
    };
    void turnRotors (int numFrames, float target, RotorSines& sines) noexcept;

    float hornGlide = 0.00035f, drumGlide = 0.00018f, crossoverStep = 0.11398f;
    TyvFx::PhaseRotor hornRotor, drumRotor;
    double offsetCosine = -1.0, offsetSine = 0.0; // of the half-turn offset 3.1415901
};

// Binaural panner: interaural delay, level and head shadow, with crossed
// room reflections (type 24).
struct BinauralPannerModule
{
    double sampleRate = 44100.0;
    FxDelayBuffer lines[2];
    float shadow[2] {};

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;

private:
    TyvFx::KnobWatch watch;
    float shadowStep[2] { 0.45f, 0.45f };
};

template <> struct FxModuleOf<3> { using type = AnalogPhaserModule; };
template <> struct FxModuleOf<4> { using type = StereoFlangerModule; };
template <> struct FxModuleOf<5> { using type = DimensionChorusModule; };
template <> struct FxModuleOf<26> { using type = OrganicEnsembleModule; };
template <> struct FxModuleOf<14> { using type = FrequencyShifterModule; };
template <> struct FxModuleOf<31> { using type = RotarySpeakerModule; };
template <> struct FxModuleOf<24> { using type = BinauralPannerModule; };
