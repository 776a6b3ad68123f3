#pragma once

#include <cstdint>
#include <vector>

// The string machine's ensemble: three delay taps swept 120 degrees apart by a
// slow and a fast LFO, with a level-dependent drive into the line and a soft
// curve on each tap, turning the mono voice sum into a wide stereo pair.
// When off (or not prepared) it passes its inputs through.
struct StringsEnsemble
{
    static constexpr int numTaps = 3;

    double sampleRate = 44100.0;
    std::vector<float> line; // the three taps read it at their own delays
    int32_t writeIndex = 0;
    int32_t length = 0; // samples in the line; 0 until prepared
    double slowPhase = 0.0, fastPhase = 0.0; // 0.59 Hz and 5.85 Hz
    bool on = true;
    float tapCoefficient = 1.0f;
    float tapState[numTaps] {};
    float tapPrevious[numTaps] {}; // previous raw tap after the cubic term
    float toneCoefficient = 1.0f;
    float attackCoefficient = 1.0f, releaseCoefficient = 1.0f;
    float inputLowState = 0.0f;
    float envelope = 0.1f;
    float outputState[numTaps] {};

    // Sizes the line for 60 ms and computes the coefficients. Allocates.
    void prepare (double newSampleRate);

    // Empty line, LFOs at phase 0, all states at rest.
    void clear() noexcept;

    // Empty line and states at rest; the LFOs and write position run on.
    void silence() noexcept;

    void process (float inL, float inR, float* outL, float* outR) noexcept;

    // The line read delaySamples behind the write position (four-point
    // Catmull-Rom); 0 while it is not there.
    float readTap (double delaySamples) const noexcept;
};
