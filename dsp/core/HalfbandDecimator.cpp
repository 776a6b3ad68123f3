/*
 * Halves the sample rate by averaging two allpass chains. Each call takes one input pair and keeps
 * its odd sample for the next call, so pairs must arrive in stream order.
 */
#include "dsp/core/HalfbandDecimator.h"

#include <cmath>

namespace
{
float runBranch (const float* coefficients, float* states, float x) noexcept
{
    for (int i = 0; i < HalfbandDecimator::sectionsPerBranch; ++i)
    {
        const float y = coefficients[i] * x + states[i];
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
    const float a = runBranch (HalfbandDecimator::branchA, stateA, even);
    const float b = runBranch (HalfbandDecimator::branchB, stateB, delayedOdd);
    // Stored only after branch B has read the previous pair's odd sample; swapping these steps
    // would lose the delay.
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
