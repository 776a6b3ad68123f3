#pragma once

#include "effects/FxDelayBuffer.h"
#include "effects/FxModule.h"
#include "effects/modules/GrainTools.h"
#include "effects/modules/ModuleFilters.h"

// Granular modules: the input is recorded into a long buffer and played back
// as short Hann-windowed grains. Every grain is placed so that it never
// catches up with the write head: it only ever plays audio already recorded
// since the last reset.

// Type 7, "CLOUDS GRAIN": a mono cloud of up to 16 grains.
struct GrainCloudModule
{
    static constexpr int numGrains = 16;

    double sampleRate = 44100.0;
    FxDelayBuffer buffer;
    float grainClock = 0.0f;
    FxRandom random { 123456789u }; // keeps running across resets
    fxtools::Grain grains[numGrains];

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& l, float& r, const float* knobs) noexcept;
    void processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept;

private:
    void playStretch (float* l, float* r, int numFrames, float k1, float k4, float k5, float clockStep) noexcept;
    void playFrame (float& l, float& r, float k1, float k4, float k5, float clockStep) noexcept;
    void startGrain (float k1, float k4) noexcept;

    TyvFx::KnobWatch watch;
    double speed = 1.0;
};

// Type 23, "MI BEADS": stereo grains from a fixed look-back time.
struct GranularTextureModule
{
    static constexpr uint32_t seed = 123456789u;
    static constexpr int numGrains = 8;

    double sampleRate = 44100.0;
    FxDelayBuffer left, right;
    int triggerCounter = 0;
    FxRandom random { seed };
    fxtools::Grain grains[numGrains];

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& l, float& r, const float* knobs) noexcept;
    void processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept;

private:
    // What a run's knobs give.
    struct Settings
    {
        float w;
        int grainLength, interval;
        double lookBack;
    };
    void playStretch (float* l, float* r, int numFrames, const Settings& s) noexcept;
    void playFrame (float& l, float& r, const Settings& s) noexcept;
    void startGrain (const Settings& s) noexcept;

    TyvFx::KnobWatch watch;
    double speed = 1.0;
};

// Type 36, "CRYSTAL GRAINS": pitch-shifted grains with a band-passed feedback path.
struct ShimmerGrainsModule
{
    static constexpr uint32_t seed = 19840916u;
    static constexpr int numGrains = 8;

    double sampleRate = 44100.0;
    FxDelayBuffer left, right;
    int triggerCounter = 0;
    float lastLeft = 0.0f, lastRight = 0.0f;
    float bandHighLeft = 0.0f, bandLowLeft = 0.0f, bandHighRight = 0.0f, bandLowRight = 0.0f;
    FxRandom random { seed };
    fxtools::Grain grains[numGrains];

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& l, float& r, const float* knobs) noexcept;
    void processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept;

private:
    struct Settings;
    void playStretch (float* l, float* r, int numFrames, const Settings& s) noexcept;
    void playFrame (float& l, float& r, const Settings& s) noexcept;
    void startGrain (const Settings& s) noexcept;
    void feed (float l, float r, float feedback) noexcept;
    // What feed records for a frame, without recording it.
    void feedback (float l, float r, float feedback, float& recordL, float& recordR) noexcept;
    // The band filters' outputs over frames whose outputs are known, the
    // last of them left as lastLeft and lastRight.
    void bandPass (const float* outL, const float* outR, float* bandL, float* bandR, int count) noexcept;

    TyvFx::KnobWatch watch;
    double ratio = 1.0;
    float bandHighStep = 0.95f, bandLowStep = 0.019947f;
};

// Type 38, "GRAIN STUTTER": captures slices and repeats them with a pitch ramp.
struct GrainStutterModule
{
    static constexpr uint32_t seed = 5551212u;

    double sampleRate = 44100.0;
    FxDelayBuffer left, right;
    double anchorAge = -1.0;   // samples recorded since the slice's end was the latest one
    double slicePosition = 0.0;
    double playedOffset = 0.0; // how far into the slice the head has played
    double sliceLength = 2048.0;
    int repeatCounter = 0;
    FxRandom random { seed };

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& l, float& r, const float* knobs) noexcept;

private:
    void capture (float k1, float k3) noexcept;
};

// Type 41, "FORMANT GRAINS": a grain cloud through two vowel formant band-passes.
struct FormantGrainsModule
{
    static constexpr uint32_t seed = 31415926u;
    static constexpr int numGrains = 8;

    double sampleRate = 44100.0;
    FxDelayBuffer left, right;
    int triggerCounter = 0;
    FxRandom random { seed };
    fxtools::Grain grains[numGrains];
    fxtools::TrapezoidalSvf formant1Left, formant1Right, formant2Left, formant2Right;

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& l, float& r, const float* knobs) noexcept;
    void processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept;

private:
    void takeKnobs (const float* knobs) noexcept;
    void startGrain() noexcept;
    void processFrame (float& l, float& r, float w) noexcept;
    // Frames recorded in pieces before their grains read them, each grain's
    // reads over a piece worked out at once.
    void playStretch (float* l, float* r, int numFrames, float w) noexcept;
    // The grains' sums through the formants, blended into the frame with w.
    void voice (float& l, float& r, float sumL, float sumR, float w) noexcept;

    TyvFx::KnobWatch watch;
    float formantGain1 = 0.0f, formantGain2 = 0.0f, damping1 = 1.0f, damping2 = 1.0f;
    double grainBase = 0.0; // a grain's length before its random stretch, in samples
    int triggerInterval = 1; // frames between grain starts
};

template <> struct FxModuleOf<7> { using type = GrainCloudModule; };
template <> struct FxModuleOf<23> { using type = GranularTextureModule; };
template <> struct FxModuleOf<36> { using type = ShimmerGrainsModule; };
template <> struct FxModuleOf<38> { using type = GrainStutterModule; };
template <> struct FxModuleOf<41> { using type = FormantGrainsModule; };
