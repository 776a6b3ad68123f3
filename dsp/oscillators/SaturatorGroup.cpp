#include "dsp/oscillators/SaturatorGroup.h"

#include "dsp/oscillators/SaturatorGroupKernel.h"

namespace saturatorgroup
{
void runWithAvx2 (AdaaTanh* const* saturators, int count, const float* in, float* out) noexcept;
void acrossTimeWithAvx2 (AdaaTanh& saturator, const float* in, float* out, int n) noexcept;

void process (AdaaTanh* const* saturators, int count, const float* in, float* out, bool avx2) noexcept
{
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

void processAcrossTime (AdaaTanh& saturator, const float* in, float* out, int n, bool avx2) noexcept
{
    if (n <= 1)
    {
        if (n == 1)
            out[0] = saturator.process (in[0]);
        return;
    }
    if (avx2)
        acrossTimeWithAvx2 (saturator, in, out, n);
    else
        acrossTime (saturator, in, out, n);
}
} // namespace saturatorgroup
