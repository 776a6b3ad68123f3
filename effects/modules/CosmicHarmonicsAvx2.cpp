// The AH GALAXY voices' frames once more, for processors with AVX2. Only the
// frames are built for AVX2 (the target pragma below): everything included
// before it stays baseline code, so no inline function the rest of the
// program shares comes from here.
#include "dsp/lanes/KernelChoice.h"
#include "effects/modules/Reverbs.h"

#if TYVESSA_HAS_AVX2_KERNELS

#include <immintrin.h>

// AVX2 without fused multiply-add: a lane must round exactly as the scalar
// arithmetic does.
#pragma GCC push_options
#pragma GCC target("avx2,no-fma")
#define TYVESSA_LANES_AVX2 1

#include "effects/modules/CosmicHarmonicsFrames.h"

void CosmicHarmonicsModule::runWithAvx2 (float* l, float* r, int numFrames, const float* knobs) noexcept
{
    runFrames<cosmicharmonics::Build> (l, r, numFrames, knobs);
}

#pragma GCC pop_options

#else

#include "effects/modules/CosmicHarmonicsFrames.h"

void CosmicHarmonicsModule::runWithAvx2 (float* l, float* r, int numFrames, const float* knobs) noexcept
{
    runFrames<cosmicharmonics::Build> (l, r, numFrames, knobs);
}

#endif
