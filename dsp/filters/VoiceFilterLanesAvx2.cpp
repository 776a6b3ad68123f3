// The side-by-side filters once more, for processors with AVX2: eight lanes
// to a register rather than two registers of four. Only the kernels are
// built for AVX2 (the target pragma below): everything included before it
// stays baseline code, so no inline function the rest of the program shares
// comes from here.
#include "dsp/filters/FilterJobs.h"
#include "dsp/lanes/KernelChoice.h"

#if TYVESSA_HAS_AVX2_KERNELS

#include "dsp/filters/VoiceFilter.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

// AVX2 without fused multiply-add: a lane must round exactly as the scalar
// filter does.
#pragma GCC push_options
#pragma GCC target("avx2,no-fma")
#define TYVESSA_LANES_AVX2 1

#include "dsp/filters/VoiceFilterSideBySide.h"

void filterjobs::processSideBySideWithAvx2 (VoiceFilter* const* filters, int count, const float* input, float* output,
                                           int samples, int mode, float thermal) noexcept
{
    filterlanes::sidebyside::process (filters, count, input, output, samples, mode, thermal);
}

#pragma GCC pop_options

#else

void filterjobs::processSideBySideWithAvx2 (VoiceFilter* const* filters, int count, const float* input, float* output,
                                           int samples, int mode, float thermal) noexcept
{
    VoiceFilter::processSideBySide (filters, count, input, output, samples, mode, thermal);
}

#endif
