/*
 * Builds the decimator kernels for AVX2 with no fused multiply-add and forwards both test entry
 * points to them; the lane macro is set before the kernels' header is included.
 */
#include "dsp/lanes/KernelChoice.h"
#include "dsp/lanes/DecimatorKernels.h"

#if TYVESSA_HAS_AVX2_KERNELS
 #include <immintrin.h>

 #pragma GCC push_options
 #pragma GCC target("avx2,no-fma")
 #define TYVESSA_LANES_AVX2 1
 #include "dsp/lanes/DecimatorAcrossTime.h"

void tyvtest::decimateTwoAvx2 (HalfbandDecimator* const* d, const float* const* in, int n, float* const* out)
{
    voicelanes::decimation::runTwo (d, in, n, out);
}

void tyvtest::decimateOneAvx2 (HalfbandDecimator& d, const float* in, int n, float* out)
{
    voicelanes::decimation::run (d, in, n, out);
}

 #pragma GCC pop_options
#endif
