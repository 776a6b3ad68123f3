/*
 * Applies log1pShort to an array in AVX2 code built without fused multiply-add.
 */
#include "dsp/lanes/KernelChoice.h"
#include "dsp/lanes/Log1pKernels.h"

#if TYVESSA_HAS_AVX2_KERNELS
 #include <immintrin.h>

 #pragma GCC push_options
 #pragma GCC target("avx2,no-fma")
 #define TYVESSA_LANES_AVX2 1
 #include "dsp/lanes/WideLanes.h"

void tyvtest::log1pShortAvx2 (int width, const double* in, double* out, int n)
{
    using namespace lanes;
    for (int i = 0; i < n; i += width)
    {
        // Only 4 is told apart: each other width takes eight lanes per step, while i still
        // advances by width.
        if (width == 4)
            storeD (log1pShort (loadD (in + i)), out + i);
        else
            Wide<F8>::storeD (log1pShort (Wide<F8>::loadD (in + i)), out + i);
    }
}

 #pragma GCC pop_options
#endif
