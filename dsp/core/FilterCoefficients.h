#pragma once

// Small shared filters: the coefficient set of a topology-preserving
// state-variable band filter (its two states belong to the user) and a
// second-order Butterworth high-pass.

struct SvfCoefficients
{
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float k = 1.0f; // 1 / Q

    // The frequency is kept inside 20 Hz .. 0.45 x rate (the upper bound wins
    // at very low rates) and Q at least 0.3. A rate that is not positive
    // counts as 44100.
    void set (float frequency, float q, double sampleRate) noexcept;

    struct Output
    {
        float band;
        float low;
    };

    // One step on the user's states; k x band is a band-pass of unit peak gain.
    // A state that is not finite afterwards starts again from 0.
    Output process (float x, float& ic1, float& ic2) const noexcept;
};

struct HighPassBiquad
{
    double sampleRate = 44100.0;
    float z1 = 0.0f;
    float z2 = 0.0f;
    float b0 = 1.0f;
    float b1 = -2.0f;
    float b2 = 1.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float lastCutoff = -1.0f; // -1 forces the next computation

    // 44100 when the rate is not positive; clears the states.
    void prepare (double newSampleRate) noexcept;

    void reset() noexcept;

    // Q 0.7071; ignores moves below 0.1 Hz; the cutoff is kept inside
    // 15 Hz .. 0.45 x rate.
    void set (float cutoff) noexcept;

    // Transposed direct form II; non-finite states restart from 0 and a
    // non-finite result is returned as 0.
    float process (float x) noexcept;
};
