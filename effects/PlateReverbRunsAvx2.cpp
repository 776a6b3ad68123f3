// The plate's runs once more, for processors with AVX2: the same lanes of
// four in three-operand instructions that take their operands straight from
// memory, and the sweeps' sines four to a register. Only the runs are built
// for AVX2 (the target pragma below): everything included before it stays
// baseline code, so no inline function the rest of the program shares comes
// from here.
#include "effects/PlateReverb.h"

#include "dsp/lanes/KernelChoice.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#if TYVESSA_HAS_AVX2_KERNELS

#include <immintrin.h>

// AVX2 without fused multiply-add: a lane must round exactly as the scalar
// arithmetic does.
#pragma GCC push_options
#pragma GCC target("avx2,no-fma")
#define TYVESSA_LANES_AVX2 1

#include "effects/PlateReverbRunKernel.h"

void platereverbruns::runWithAvx2 (PlateReverb& r, float* left, float* right, int numSamples, const int (&taps)[8],
                                   RunLengths longest) noexcept
{
    run (r, left, right, numSamples, taps, longest);
}

#pragma GCC pop_options

#endif
