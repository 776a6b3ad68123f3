// The side-by-side saturators once more, for processors with AVX2: the eight
// lanes' doubles in two registers rather than four, and their integer steps
// in the registers rather than lane by lane. Only the kernel is built for
// AVX2 (the target pragma below): everything included before it stays
// baseline code, so no inline function the rest of the program shares comes
// from here.
#include "dsp/oscillators/SaturatorGroup.h"
#include "dsp/lanes/KernelChoice.h"
#include "dsp/oscillators/WaveWarp.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace saturatorgroup
{
void runWithAvx2 (AdaaTanh* const* saturators, int count, const float* in, float* out) noexcept;
}

#if TYVESSA_HAS_AVX2_KERNELS

#include <immintrin.h>

// AVX2 without fused multiply-add: a lane must round exactly as the scalar
// saturator does.
#pragma GCC push_options
#pragma GCC target("avx2,no-fma")
#define TYVESSA_LANES_AVX2 1

#include "dsp/oscillators/SaturatorGroupKernel.h"

void saturatorgroup::runWithAvx2 (AdaaTanh* const* saturators, int count, const float* in, float* out) noexcept
{
    run (saturators, count, in, out);
}

#pragma GCC pop_options

#else

#include "dsp/oscillators/SaturatorGroupKernel.h"

void saturatorgroup::runWithAvx2 (AdaaTanh* const* saturators, int count, const float* in, float* out) noexcept
{
    run (saturators, count, in, out);
}

#endif
