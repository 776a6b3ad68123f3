#pragma once

#include <vector>

// Plate reverb: two-stage input diffusion per channel, then a tank of two
// cross-fed halves (modulated delay, damping, diffusing allpass, delay) with
// four output taps per channel. Delay lengths are given at a reference rate
// of 29761 Hz and scaled to the running rate. The tank keeps its contents
// while the mix is off.
//
// prepare() allocates; reset() and process() never do.
struct PlateReverb
{
    // One circular line: position marks the next write; the sample k back
    // is the one written k writes before it (k = 1 is the newest).
    struct Line
    {
        std::vector<float> data;
        int position = 0;

        int size() const noexcept { return (int) data.size(); }
        void resize (int length);
        void clear() noexcept;
        float atPosition() noexcept;
        float back (int k) const noexcept;
        void write (float value) noexcept;
    };

    static constexpr double referenceRate = 29761.0;

    double sampleRate = 44100.0;
    Line inputL1, inputL2, inputR1, inputR2;                        // input diffusers
    Line modDelayA, allpassA, delayA, modDelayB, allpassB, delayB; // tank
    float modCentreA = 0.0f, modCentreB = 0.0f; // samples
    int tapOffsets[8] {};
    float depth = 0.0f; // modulation excursion in samples
    float dampStateA = 0.0f, dampStateB = 0.0f;
    float inputStateL = 0.0f, inputStateR = 0.0f;
    float bandwidthCoeff = 0.0f;
    double lfoPhaseA = 0.0, lfoPhaseB = 0.0;

    // Settings, written by the per-block refresh.
    float size = 0.675f;
    float damping = 0.42f;
    float mix = 0.0f;

    float smoothedMix = 0.0f;
    float mixSmoothCoeff = 0.00113314f;

    void prepare (double rate);
    void reset() noexcept;

    // One stereo sample, in place.
    void process (float& left, float& right) noexcept;

    // numSamples stereo samples in place: the same samples as process() on
    // each in turn, with the line bookkeeping and the sweep worked out once
    // for the run.
    void processBlock (float* left, float* right, int numSamples) noexcept;

    // Cubic read delaySamples behind writePosition; 0 for an empty line, a
    // size that is not positive, or a result that is not finite.
    float readModulated (const std::vector<float>& line, int writePosition, int lineSize, float delaySamples) const noexcept;
};
