#include "dsp/lanes/KernelChoice.h"
#include "dsp/lanes/DecimatorKernels.h"

#if TYVESSA_HAS_AVX512_KERNELS
 #include <immintrin.h>

// As the voices' AVX-512 kernels are built: no fused multiply-add (the build
// also gives this file -ffp-contract=off).
 #pragma GCC push_options
 #pragma GCC target("avx2,avx512f,avx512dq,avx512bw,avx512vl,no-fma")
 #define TYVESSA_LANES_AVX2 1
 #define TYVESSA_LANES_AVX512 1
 #include "dsp/lanes/DecimatorAcrossTime.h"

void tyvtest::decimateTwoAvx512 (HalfbandDecimator* const* d, const float* const* in, int n, float* const* out)
{
    voicelanes::decimation::runTwo (d, in, n, out);
}

void tyvtest::decimateOneAvx512 (HalfbandDecimator& d, const float* in, int n, float* out)
{
    voicelanes::decimation::run (d, in, n, out);
}

 #pragma GCC pop_options
#endif
