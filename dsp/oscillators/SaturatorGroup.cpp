/*
 * Steps each saturator by one sample, through scalar calls or the baseline or AVX2 build of one
 * kernel.
 */
#include "dsp/oscillators/SaturatorGroup.h"

#include "dsp/oscillators/SaturatorGroupKernel.h"

namespace saturatorgroup
{
void runWithAvx2 (AdaaTanh* const* saturators, int count, const float* in, float* out) noexcept;

void process (AdaaTanh* const* saturators, int count, const float* in, float* out, bool avx2) noexcept
{
    // Zero also ends here, writing nothing; three saturators go on to four lanes, the spare
    // repeating the first.
    if (count <= 2)
    {
        for (int i = 0; i < count; ++i)
            out[i] = saturators[i]->process (in[i]);
        return;
    }
    if (avx2)
        runWithAvx2 (saturators, count, in, out);
    else
        run (saturators, count, in, out);
}
} // namespace saturatorgroup
