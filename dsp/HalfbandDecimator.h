#pragma once

// The 2:1 polyphase IIR decimator that brings an oversampled voice back to
// its base rate: two branches of six first-order allpasses, one fed the even
// samples and one the odd samples delayed by one input sample.
struct HalfbandDecimator
{
    static constexpr int sectionsPerBranch = 6;

    float stateA[sectionsPerBranch] {};
    float stateB[sectionsPerBranch] {};
    float delayedOdd = 0.0f;

    void reset() noexcept;

    // One output sample from two consecutive input samples.
    float process (float even, float odd) noexcept;
};
