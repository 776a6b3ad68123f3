#pragma once

#include "effects/FxDelayBuffer.h"
#include "effects/FxModule.h"
#include "effects/modules/ModuleDsp.h"
#include "effects/modules/ModuleFilters.h"

// Reverb and resonator modules: feedback networks and tuned resonators that
// let the input ring on.

struct ReverbRuns;

// Type 8, "PLATEAU REVERB": comb and all-pass plate with a held-grain shimmer return.
struct PlateauReverbModule
{
    double sampleRate = 44100.0;
    FxDelayBuffer combs[8]; // four left, then four right
    float combDamping[8] {};
    TyvFx::KnobDelay combDelays[8];
    FxDelayBuffer allPasses[4]; // two left, then two right
    int shimmerLength = 2048;
    FxDelayBuffer shimmerLeft, shimmerRight;
    float shimmerPhase = 0.0f;
    float shimmerReturnLeft = 0.0f, shimmerReturnRight = 0.0f;

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& l, float& r, const float* knobs) noexcept;
    void processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept;

private:
    friend struct ReverbRuns; // takes a call's frames in stretches

    // What the knobs give every frame of a run.
    struct Run
    {
        float g = 0.0f, shimmerGain = 0.0f, damping = 0.0f, wet = 0.0f;
        bool shimmerOn = false;
        double combLengths[8] {};
        int allPassLengths[4] {};
    };

    // False when the module passes the run through untouched.
    bool startRun (const float* knobs, Run& run) noexcept;
    // The lines' reads and writes for a stretch of frames. While every
    // comb's delay rests, each line's reads for the next frames lie in what
    // it holds already (no line is shorter than a stretch), so a stretch
    // reads them all first and writes the lines after it; otherwise a frame
    // is a stretch of one.
    static constexpr int stretchFrames = 64;
    struct LineSignals
    {
        float combReads[8][stretchFrames], combWrites[8][stretchFrames];
        float allPassReads[4][stretchFrames], allPassWrites[4][stretchFrames];

        void write (FxDelayBuffer* combLines, FxDelayBuffer* allPassLines, int numFrames) noexcept;
    };
    int stretchLength (const Run& run, int framesLeft) const noexcept; // 0: frame by frame
    void processStretch (float* left, float* right, int numFrames, const Run& run) noexcept;
    void processFrame (float& l, float& r, const Run& run) noexcept;
    // Frame t of a stretch, on the lines' reads; leaves the lines' writes.
    void processLines (float& l, float& r, LineSignals& lines, int t, const Run& run) noexcept;
    // The shimmer's taps after a frame's output: its return for the next frame.
    void shimmer (const float* out, const Run& run) noexcept;

    TyvFx::KnobWatch watch;
    float dampingStep = 0.475f;
};

// Type 11, "BEFACO SPRING": four all-passed, low-passed feedback lines.
struct SpringReverbModule
{
    double sampleRate = 44100.0;
    FxDelayBuffer lines[4];
    float allPassState[4] {};
    float lowState[4] {};
    TyvFx::KnobDelay lineDelays[4];

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& l, float& r, const float* knobs) noexcept;
    void processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept;

private:
    friend struct ReverbRuns; // takes a call's frames in stretches

    // What the knobs give every frame of a run.
    struct Run
    {
        float drive = 1.0f, g = 0.0f, tone = 0.0f, wet = 0.0f;
        int delays[4] {};
    };
    // False when the module passes the run through untouched.
    bool startRun (const float* knobs, Run& run) noexcept;
    // While every line's delay rests, its reads for the next frames lie in
    // what it holds already (up to the shortest delay), so a stretch reads
    // them first and writes the lines after it. 0: frame by frame.
    static constexpr int stretchFrames = 64;
    int stretchLength (const Run& run, int framesLeft) const noexcept;
    void processStretch (float* left, float* right, int numFrames, const Run& run) noexcept;
    void processFrame (float& l, float& r, const Run& run) noexcept;

    TyvFx::KnobWatch watch;
    float toneStep = 0.92f, allPassCoeff = 0.6f;
    int shortestLine = 16;
};

// Type 28, "AH GALAXY": five drifting resonant voices stacked in wide intervals,
// each a band-pass resonator of Q 12 with unity gain at its peak.
struct CosmicHarmonicsModule
{
    double sampleRate = 44100.0;
    double driftPhase = 0.0;
    // The resonators' band and low states: voices 0 to 3 on the left, the
    // same on the right, then voice 4 left and right and two places that
    // never sound.
    float band[12] {};
    float low[12] {};

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& l, float& r, const float* knobs) noexcept;
    void processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept;

private:
    struct Tuning
    {
        float swing, cluster, expand;
    };
    // The frames. The members taking a Build are built for each target of
    // the lanes (CosmicHarmonicsFrames.h); the AVX2 build runs where the
    // processor has it.
    template <typename Build>
    void runFrames (float* l, float* r, int numFrames, const float* knobs) noexcept;
    void runWithAvx2 (float* l, float* r, int numFrames, const float* knobs) noexcept;
    // One frame; `knobsMoved` when the knobs may differ from the last frame's.
    template <typename Build>
    void frame (float& l, float& r, const float* knobs, bool knobsMoved) noexcept;
    // The voices' filter coefficients at `phase`, worked out in full; with
    // `knot` set it also takes them as the next knot.
    template <typename Build>
    void tuneVoices (double phase, const Tuning& tuning, bool knot) noexcept;
    // The same from the last knot, where that holds (false where not).
    template <typename Build>
    bool tuneFromKnot (const Tuning& tuning) noexcept;

    // The drift moves the voices by a few semitones a second at most. Every
    // `span` samples (0.1 ms) a knot takes the coefficients in full, with
    // their first two derivatives by the semitones; in between, each voice's
    // drift sine turns on from the knot by a short series and its semitones
    // are worked out as always, and the coefficient follows the semitones
    // by its own series, within 1e-12 of the full value: the floats come out
    // as before. A voice that nears its clamp, a knob that moves and the
    // drift's wrap take them in full again.
    int span = 4;
    int spanLeft = 0;
    float tunedKnobs[4] {};
    double knotPhase = 0.0;
    double coefficient[8] {};
    double knotSine[8] {}, knotCosine[8] {}, knotSemitones[8] {};
    double knotCoefficient[8] {}, knotSlope[8] {}, knotHalfCurve[8] {};
    double lowestSemitones[8] {}, highestSemitones[8] {}; // where the knot's series hold
};

// Type 10, "MI RINGS": four two-pole modes excited by the input.
struct ModalResonatorModule
{
    double sampleRate = 44100.0;
    float y1[4] {};
    float y2[4] {};

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& l, float& r, const float* knobs) noexcept;

private:
    // Re-derives what the knobs in `moved` change (bit k for knob k).
    void updateModes (const float* knobs, unsigned moved) noexcept;

    TyvFx::PacedKnobWatch watch;
    double radius44 = 0.953, radius = 0.953;
    double modeCosine[4] {}, modeCosine44[4] {};
    float modeScale[4] {}, modeShare[4] {};
    float feedback1[4] {};
    float feedback2 = 0.0f;
    float modeInput[4] {};
};

// Type 42, "MI ELEMENTS": sixteen modes driven by the input and an
// input-following exciter (strike, blow, noise), with a small reverb.
struct ModalSynthesizerModule
{
    static constexpr uint32_t seed = 1592595255u;
    static constexpr int numModes = 16;

    double sampleRate = 44100.0;
    float y1[numModes] {};
    float y2[numModes] {};
    FxDelayBuffer reverbLines[4];
    int reverbLength[4] {};
    float reverbDamping[4] {};
    float fastFollower = 0.0f, slowFollower = 0.0f;
    int strikeCounter = 0;
    float strikeLevel = 0.0f;
    float blowPhase = 0.0f, blowState = 0.0f;
    FxRandom random { seed };
    fxtools::TrapezoidalSvf noiseFilter, strikeFilter;

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& l, float& r, const float* knobs) noexcept;
    void processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept;

private:
    // Re-derives what the knobs in `moved` change (bit k for knob k): the
    // modes, the exciter's filters.
    void updateModes (const float* knobs, unsigned moved) noexcept;

    // Frames on the modes as derived: exciter amount u, space, blended with
    // w. They go in pieces, each stage over the whole piece in turn: the
    // exciter with its state in locals and its coefficients worked out once,
    // the modes with theirs held in registers, the reverb's four lines side
    // by side and read and written in runs, the output four frames at a time.
    static constexpr int piece = 64;
    void render (float* l, float* r, int numFrames, float u, float space, float w) noexcept;
    void renderPiece (float* l, float* r, int numFrames, float u, float space, float w) noexcept;
    // Each frame's mode drive.
    void excite (const float* l, const float* r, int numFrames, float u, float* modeDrive) noexcept;
    // Each frame's left and right sums of the modes.
    void ringModes (const float* modeDrive, int numFrames, float* sumL, float* sumR) noexcept;
    // Each frame's reverb, fed with the mode sums.
    void reverb (const float* sumL, const float* sumR, int numFrames, float space, float* outL, float* outR) noexcept;

    TyvFx::PacedKnobWatch watch;
    float pitch = 45.0f;
    float feedback1[numModes] {}, feedback2[numModes] {}, drive[numModes] {};
    float strikeG = 0.0f, noiseG = 0.0f;
    float fastRise = 0.05f, fastFall = 0.0015f, slowRise = 0.008f, slowFall = 0.0004f;
    float blowStep = 0.15f, reverbDampingStep = 0.28f, noiseScale = 1.0f;
};

template <> struct FxModuleOf<8> { using type = PlateauReverbModule; };
template <> struct FxModuleOf<10> { using type = ModalResonatorModule; };
template <> struct FxModuleOf<11> { using type = SpringReverbModule; };
template <> struct FxModuleOf<28> { using type = CosmicHarmonicsModule; };
template <> struct FxModuleOf<42> { using type = ModalSynthesizerModule; };
