#pragma once

#include "effects/FxDelayBuffer.h"
#include "effects/FxModule.h"
#include "effects/modules/GrainTools.h"

// Delay and tape modules: long stereo buffers of recent input, read back as
// echoes, loops, scrubbed tape or reversed slices.

// Type 6, "TAPE DELAY": saturating tape echo with a darkening tone and ping-pong.
struct TapeEchoModule
{
    double sampleRate = 44100.0;
    FxDelayBuffer left, right;
    float toneLeft = 0.0f, toneRight = 0.0f;
    TyvFx::KnobDelay delayTime;

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& l, float& r, const float* knobs) noexcept;
    void processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept;

private:
    // What the knobs give every frame of a run.
    struct Run
    {
        float delay = 2.0f, g = 0.0f, q = 0.0f, wet = 0.0f;
    };
    static constexpr int stretchFrames = 64;

    // False when the module passes the run through untouched.
    bool startRun (const float* knobs, Run& run) noexcept;
    void processFrame (float& l, float& r, const Run& run) noexcept;
    // The tone, the saturation and the lines' writes of frames whose reads are known.
    void echo (float* l, float* r, const float* readL, const float* readR, int numFrames, const Run& run) noexcept;

    TyvFx::KnobWatch watch;
    float toneStep = 1.0f;
};

// Type 13, "CRUSH DELAY": bit-reduced, sample-held delay.
struct CrushDelayModule
{
    double sampleRate = 44100.0;
    FxDelayBuffer left, right;
    float heldLeft = 0.0f, heldRight = 0.0f;
    int holdCounter = 0;
    TyvFx::KnobDelay delayTime;

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& l, float& r, const float* knobs) noexcept;

private:
    TyvFx::KnobWatch watch;
    float levels = 1.0f;
    int holdPeriod = 1;
};

// Type 22, "INSTRUO LUBADH": tape loop with a gliding loop time, wow and flutter.
struct TapeLooperModule
{
    double sampleRate = 44100.0;
    FxDelayBuffer left, right;
    float wowPhase = 0.0f, flutterPhase = 0.0f;
    float loopTime = 0.5f;

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& l, float& r, const float* knobs) noexcept;
    void processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept;

private:
    // What the knobs give every frame of a run.
    struct Run
    {
        float g = 0.0f, v = 1.0f, w = 0.0f, u = 0.0f, loopTarget = 0.5f, wowStep = 0.0f, flutterStep = 0.0f;
    };
    // False when the module passes the run through untouched.
    bool startRun (const float* knobs, Run& run) const noexcept;
    void processFrame (float& l, float& r, const Run& run) noexcept;
    // The head's delay after the loop time, wow and flutter move on a frame.
    double nextDelay (const Run& run) noexcept;
    // Frames whose reads all lie in what the loop holds before them (the
    // head trails by a tenth of a second at least): their reads first, then
    // their writes as one run. False, with nothing changed, when a read
    // would reach a frame of the stretch itself.
    static constexpr int stretchFrames = 64;
    bool processStretch (float* l, float* r, int numFrames, const Run& run) noexcept;

    float loopGlide = 0.0008f;
};

// Type 40, "TAPE SCRUB": a read head that scrubs back and forth across a splice.
struct TapeScrubModule
{
    double sampleRate = 44100.0;
    FxDelayBuffer left, right;
    double scrubOffset = 0.0;
    float flutterPhase1 = 0.0f, flutterPhase2 = 0.0f;
    TyvFx::KnobDelay splice; // the read trails the write head by splice less offset

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& l, float& r, const float* knobs) noexcept;
    void processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept;

private:
    // What the knobs give every frame of a run.
    struct Run
    {
        float w = 0.0f, drive = 1.0f, m = 0.0f, v = 0.0f, step1 = 0.0f, step2 = 0.0f;
        double splice = 0.0;
    };
    // False when the module passes the run through untouched.
    bool startRun (const float* knobs, Run& run) const noexcept;
    void processFrame (float& l, float& r, const Run& run) noexcept;
    // Moves the flutter, the splice and the offset on by a frame.
    void moveHead (const Run& run) noexcept;
    // While the splice rests, a stretch records its frames first and then
    // reads each as it stood after its own frame was recorded. False, with
    // nothing changed, while the splice moves.
    static constexpr int stretchFrames = 64;
    bool processStretch (float* l, float* r, int numFrames, const Run& run) noexcept;
};

// Type 37, "REVERSE WARP": overlapping slices played backwards or forwards.
struct ReverseWarpModule
{
    static constexpr uint32_t seed = 987654321u;
    static constexpr int numGrains = 8;

    double sampleRate = 44100.0;
    FxDelayBuffer left, right;
    int triggerCounter = 0;
    FxRandom random { seed };
    fxtools::Grain grains[numGrains];

    ReverseWarpModule() { resetGrains(); }

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& l, float& r, const float* knobs) noexcept;
    void processFrames (float* l, float* r, int numFrames, const float* knobs) noexcept;

private:
    // What the knobs give every frame of a run.
    struct Run
    {
        float w = 0.0f, x = 0.0f;
        double h = 0.0, speed = 1.0;
        int interval = 48;
    };
    // False when the module passes the run through untouched.
    bool startRun (const float* knobs, Run& run) const noexcept;
    void processFrame (float& l, float& r, const Run& run) noexcept;
    // Frames recorded in pieces before their grains read them, each grain's
    // reads over a piece worked out at once.
    void playStretch (float* l, float* r, int numFrames, const Run& run) noexcept;
    void startGrain (const Run& run) noexcept;
    void resetGrains() noexcept;
};

template <> struct FxModuleOf<6> { using type = TapeEchoModule; };
template <> struct FxModuleOf<13> { using type = CrushDelayModule; };
template <> struct FxModuleOf<22> { using type = TapeLooperModule; };
template <> struct FxModuleOf<37> { using type = ReverseWarpModule; };
template <> struct FxModuleOf<40> { using type = TapeScrubModule; };
