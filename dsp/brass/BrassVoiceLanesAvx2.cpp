// The side-by-side brass kernels once more, for processors with
// AVX2: eight floats and four doubles to a register. Only the kernels are built for
// AVX2 (the target pragma below): everything included before it stays
// baseline code, so no inline function the rest of the program shares comes
// from here.
#include "dsp/brass/BrassVoiceLanes.h"
#include "dsp/lanes/KernelChoice.h"

#if TYVESSA_HAS_AVX2_KERNELS

#include "dsp/core/Declick.h"
#include "dsp/core/FastMath.h"
#include "dsp/core/HalfbandDecimator.h"
#include "dsp/oscillators/Oscillator.h"
#include "dsp/filters/VoiceFilter.h"
#include "dsp/core/VoiceNoise.h"
#include "dsp/oscillators/WaveWarp.h"
#include "dsp/oscillators/WavetableBank.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <initializer_list>
#include <optional>

// AVX2 without fused multiply-add: a lane must round exactly as the scalar
// code does.
#pragma GCC push_options
#pragma GCC target("avx2,no-fma")
#define TYVESSA_LANES_AVX2 1

#include "dsp/brass/BrassVoiceLaneKernel.h"

void brasslanes::renderWithAvx2 (BrassVoice* const* voices, int count, const BrassSettings& settings,
                                 const Envelopes& envelopes, const float* pitchFactor, const double* semitoneRatio,
                                 int n, float (*out)[maxSpan]) noexcept
{
    brasslanes::renderLanes (voices, count, settings, envelopes, pitchFactor, semitoneRatio, n, out);
}

#pragma GCC pop_options

#endif
