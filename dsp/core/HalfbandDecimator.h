#pragma once

// The 2:1 polyphase IIR decimator that brings an oversampled voice back to
// its base rate: two branches of six first-order allpasses, one fed the even
// samples and one the odd samples delayed by one input sample.
struct HalfbandDecimator
{
    static constexpr int sectionsPerBranch = 6;

    // Allpass coefficients of the branch fed the even samples (A) and of the
    // one fed the delayed odd samples (B).
    static constexpr float branchA[sectionsPerBranch] = {
        0.01511053f, 0.10013467f, 0.28185943f, 0.51887596f, 0.73831207f, 0.9068273f,
    };
    static constexpr float branchB[sectionsPerBranch] = {
        0.050445892f, 0.1817368f, 0.39252353f, 0.6349173f, 0.8316767f, 0.9698592f,
    };

    float stateA[sectionsPerBranch] {};
    float stateB[sectionsPerBranch] {};
    float delayedOdd = 0.0f;

    void reset() noexcept;

    // One output sample from two consecutive input samples.
    float process (float even, float odd) noexcept;
};
