// The side-by-side brass and strings kernels once more, for processors with
// AVX2: eight floats and four doubles to a register. Only the kernels are built for
// AVX2 (the target pragma below): everything included before it stays
// baseline code, so no inline function the rest of the program shares comes
// from here.
#include "dsp/BrassVoiceLanes.h"
#include "dsp/StringsVoiceLanes.h"
#include "dsp/SynthVoiceLanes.h"

#if TYVESSA_HAS_AVX2_KERNELS

#include "dsp/Declick.h"
#include "dsp/FastMath.h"
#include "dsp/HalfbandDecimator.h"
#include "dsp/Oscillator.h"
#include "dsp/VoiceFilter.h"
#include "dsp/VoiceNoise.h"
#include "dsp/WaveWarp.h"
#include "dsp/WavetableBank.h"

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

#include "dsp/BrassVoiceLaneKernel.h"
#include "dsp/StringsVoiceLaneKernel.h"

void brasslanes::renderWithAvx2 (BrassVoice* const* voices, int count, const BrassSettings& settings,
                                 const Envelopes& envelopes, const float* pitchFactor, const double* semitoneRatio,
                                 int n, float (*out)[maxSpan]) noexcept
{
    brasslanes::renderLanes (voices, count, settings, envelopes, pitchFactor, semitoneRatio, n, out);
}

void stringslanes::renderWithAvx2 (StringsVoice* const* voices, int count, const StringsSettings& settings,
                                   const Envelopes& envelopes, const Inputs& inputs, int n,
                                   float (*out)[maxSpan]) noexcept
{
    stringslanes::renderLanes (voices, count, settings, envelopes, inputs, n, out);
}

#pragma GCC pop_options

#endif
