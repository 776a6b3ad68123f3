#pragma once

#include "effects/FxModule.h"
#include "effects/modules/ModuleDsp.h"

// Level and stereo-image modules of the FX rack. The three compressors
// publish their gain reduction in dB for the rack editor.

// Peak compressor with an optical-style program-dependent envelope (type 1).
struct OpticalCompressorModule
{
    double sampleRate = 44100.0;
    float envelope = 0.0f;
    float smoothedReduction = 0.0f;
    float gainReductionDisplay = 0.0f;

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;
    void processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept;

private:
    static constexpr int stretchFrames = 32;
    TyvFx::KnobWatch watch;
    float attackCoeff = 0.0f, releaseCoeff = 0.0f, thresholdLinear = 0.0f, makeupGain = 1.0f;
    float displayStep = 0.12f;
};

// RMS compressor with a 4 dB soft knee and automatic make-up (type 43).
struct RmsCompressorModule
{
    double sampleRate = 44100.0;
    float power = 0.0f;
    float smoothedReduction = 0.0f;
    float gainReductionDisplay = 0.0f;

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;
    void processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept;

private:
    // The smoothed reductions of n frames from their powers and levels (in
    // decibels where a power is not quiet).
    void reduceAll (const float* powers, const float* decibels, float thresholdDb, float* reductions, int n) noexcept;

    static constexpr int stretchFrames = 32;
    TyvFx::KnobWatch watch;
    float powerCoeff = 0.0f, attackCoeff = 0.0f, releaseCoeff = 0.0f, slope = 0.0f;
    float quietBelow = 0.0f; // a power under the knee by a safe margin
};

// Glue compressor built from cascaded envelope followers whose control
// gains alternate between two pairs frame by frame (type 44).
struct GlueCompressorModule
{
    struct Channel
    {
        double posGainA = 1.0, negGainA = 1.0, posGainB = 1.0, negGainB = 1.0;
        double posEnvelope = 1.0, negEnvelope = 1.0;
        double lastOutput = 0.0;
    };

    double sampleRate = 44100.0;
    Channel channels[2];
    float hpOutput[2] {};
    float hpInput[2] {};
    bool flip = false;
    float gainReductionDisplay = 0.0f;

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;
    void processFrames (float* left, float* right, int numFrames, const float* knobs) noexcept;

private:
    // One frame; with `meter` set it also sets the gain reduction shown.
    void frame (float& left, float& right, const TyvFx::Knobs& k, double mix, bool meter) noexcept;

    TyvFx::KnobWatch watch;
    double inputGain = 1.0, outputGain = 1.0, normaliser = 1.0, followRate = 0.0;
    float highPassCoeff = 0.0f;
};

// Mid/side matrix with width, gains and a tilt (type 25).
struct MidSideMatrixModule
{
    double sampleRate = 44100.0;
    float midLow = 0.0f;
    float sideLow = 0.0f;

    void prepare (double rackRate);
    void reset() noexcept;
    void process (float& left, float& right, const float* knobs) noexcept;

private:
    float midStep = 0.05f, sideStep = 0.25f;
};

template <> struct FxModuleOf<1> { using type = OpticalCompressorModule; };
template <> struct FxModuleOf<43> { using type = RmsCompressorModule; };
template <> struct FxModuleOf<44> { using type = GlueCompressorModule; };
template <> struct FxModuleOf<25> { using type = MidSideMatrixModule; };
