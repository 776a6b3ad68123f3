// The modal synthesizer's modes once more, for processors with AVX2: eight
// modes in one register rather than two. Only the kernel is built for AVX2
// (the target pragma below): everything included before it stays baseline
// code, so no inline function the rest of the program shares comes from here.
#include "dsp/synth/SynthVoiceLanes.h"

#if TYVESSA_HAS_AVX2_KERNELS

#include <immintrin.h>

// AVX2 without fused multiply-add: a lane must round exactly as the scalar
// arithmetic does.
#pragma GCC push_options
#pragma GCC target("avx2,no-fma")
#define TYVESSA_LANES_AVX2 1

#include "effects/modules/ModalModes.h"

void modalmodes::ringWithAvx2 (const Bank& bank, const float* modeDrive, int numFrames, float* sumL, float* sumR) noexcept
{
    ring (bank, modeDrive, numFrames, sumL, sumR);
}

#pragma GCC pop_options

#else

#include "effects/modules/ModalModes.h"

void modalmodes::ringWithAvx2 (const Bank& bank, const float* modeDrive, int numFrames, float* sumL, float* sumR) noexcept
{
    ring (bank, modeDrive, numFrames, sumL, sumR);
}

#endif
