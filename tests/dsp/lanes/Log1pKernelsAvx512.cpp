#include "dsp/lanes/KernelChoice.h"
#include "dsp/lanes/Log1pKernels.h"

#if TYVESSA_HAS_AVX512_KERNELS
 #include <immintrin.h>

// As the voices' AVX-512 kernels are built: no fused multiply-add (the build
// also gives this file -ffp-contract=off).
 #pragma GCC push_options
 #pragma GCC target("avx2,avx512f,avx512dq,avx512bw,avx512vl,no-fma")
 #define TYVESSA_LANES_AVX2 1
 #define TYVESSA_LANES_AVX512 1
 #include "dsp/lanes/WideLanes.h"

void tyvtest::log1pShortAvx512 (int width, const double* in, double* out, int n)
{
    using namespace lanes;
    for (int i = 0; i < n; i += width)
    {
        if (width == 4)
            storeD (log1pShort (loadD (in + i)), out + i);
        else if (width == 8)
            Wide<F8>::storeD (log1pShort (Wide<F8>::loadD (in + i)), out + i);
        else
            Wide<F16>::storeD (log1pShort (Wide<F16>::loadD (in + i)), out + i);
    }
}

 #pragma GCC pop_options
#endif
