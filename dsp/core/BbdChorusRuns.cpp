#include "dsp/core/BbdChorus.h"

#include "dsp/core/BbdChorusRunKernel.h"
#include "dsp/lanes/KernelChoice.h"

// BbdChorus::processBlock: a run at a time, in stages, on the widest build
// of the runs the processor has.
void BbdChorus::processBlock (float* left, float* right, int numSamples, int mode) noexcept
{
    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    const bool prepared = lineLength >= 4 && (int32_t) lineL.size() >= lineLength && (int32_t) lineR.size() >= lineLength;
    if (! prepared)
    {
        for (int k = 0; k < numSamples; ++k)
            process (left[k], right[k], mode);
        return;
    }

#if TYVESSA_HAS_AVX2_KERNELS
    if (lanes::wideKernelsInUse())
    {
        bbdchorusruns::runWithAvx2 (*this, left, right, numSamples, mode);
        return;
    }
#endif
    bbdchorusruns::run (*this, left, right, numSamples, mode);
}
