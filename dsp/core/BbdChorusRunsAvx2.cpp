// The chorus's runs once more, for processors with AVX2: the same lanes in
// three-operand instructions that take unaligned operands straight from
// memory. Only the runs are built for AVX2 (the target pragma below):
// everything included before it stays baseline code, so no inline function
// the rest of the program shares comes from here.
#include "dsp/core/BbdChorus.h"
#include "dsp/core/BbdChorusSteps.h"

#include "dsp/core/CubicRead.h"
#include "dsp/core/SectionHelpers.h"
#include "dsp/lanes/KernelChoice.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#if TYVESSA_HAS_AVX2_KERNELS

#include <immintrin.h>

// AVX2 without fused multiply-add: a lane must round exactly as the scalar
// arithmetic does.
#pragma GCC push_options
#pragma GCC target("avx2,no-fma")
#define TYVESSA_LANES_AVX2 1

#include "dsp/core/BbdChorusRunKernel.h"

void bbdchorusruns::runWithAvx2 (BbdChorus& c, float* left, float* right, int numSamples, int mode) noexcept
{
    run (c, left, right, numSamples, mode);
}

#pragma GCC pop_options

#endif
