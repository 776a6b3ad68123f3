/*
 * Halves the sample rate by averaging two allpass chains that agree at low frequencies and cancel
 * at the input's Nyquist; state carries between calls, so pairs must arrive in order.
 */
#include "dsp/HalfbandDecimator.h"

#include <cmath>

namespace
{
constexpr float branchA[HalfbandDecimator::sectionsPerBranch] = {
    0.01511053f, 0.10013467f, 0.28185943f, 0.51887596f, 0.73831207f, 0.9068273f,
};

constexpr float branchB[HalfbandDecimator::sectionsPerBranch] = {
    0.050445892f, 0.1817368f, 0.39252353f, 0.6349173f, 0.8316767f, 0.9698592f,
};

float runBranch (const float* coefficients, float* states, float x) noexcept
{
    for (int i = 0; i < HalfbandDecimator::sectionsPerBranch; ++i)
    {
        const float y = coefficients[i] * x + states[i];
        // With c the coefficient, each section is (c + z^-1) / (1 + c z^-1): unity gain, only
        // phase changes.
        states[i] = x - coefficients[i] * y;
        x = y;
    }
    return x;
}
} // namespace

void HalfbandDecimator::reset() noexcept
{
    for (int i = 0; i < sectionsPerBranch; ++i)
        stateA[i] = stateB[i] = 0.0f;
    delayedOdd = 0.0f;
}

float HalfbandDecimator::process (float even, float odd) noexcept
{
    const float a = runBranch (branchA, stateA, even);
    const float b = runBranch (branchB, stateB, delayedOdd);
    // Stored after branch B runs, so B gets the previous pair's odd sample; a NaN here surfaces
    // one call later.
    delayedOdd = odd;

    const float y = (a + b) * 0.5f;
    if (! std::isfinite (y))
    {
        // A non-finite input would otherwise stay in the allpass states for good.
        reset();
        return 0.0f;
    }
    return y;
}
