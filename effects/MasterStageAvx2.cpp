// The master stage's run once more, for processors with AVX2: the same
// steps in three-operand instructions that take their operands straight
// from memory. Only the run is built for AVX2 (the target pragma below):
// everything included before it stays baseline code, so no inline function
// the rest of the program shares comes from here.
#include "effects/MasterOutput.h"

#include "dsp/lanes/KernelChoice.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#if TYVESSA_HAS_AVX2_KERNELS

#include <immintrin.h>

// AVX2 without fused multiply-add: a lane must round exactly as the scalar
// arithmetic does.
#pragma GCC push_options
#pragma GCC target("avx2,no-fma")
#define TYVESSA_LANES_AVX2 1

#include "effects/MasterStageRun.h"

bool masterstage::stageRunWithAvx2 (ConsoleSaturator& c, OutputHighPass& h, const float* dry, const float* mixes,
                                    float* out, int n) noexcept
{
    return stageRun (c, h, dry, mixes, out, n);
}

#pragma GCC pop_options

#endif
