// The side-by-side voice kernels once more, for processors with AVX2: eight
// floats and four doubles to a register, so a group of voices takes about
// half the instructions. Only the kernels are built for AVX2 (the target
// pragma below): everything included before it stays baseline code, so no
// inline function the rest of the program shares comes from here.
#include "dsp/synth/SynthVoiceLanes.h"

#if TYVESSA_HAS_AVX2_KERNELS

#include "dsp/core/Adsr.h"
#include "dsp/core/Declick.h"
#include "dsp/core/FastMath.h"
#include "dsp/core/Limit.h"
#include "dsp/oscillators/Oscillator.h"
#include "dsp/synth/SynthVoice.h"
#include "dsp/synth/SynthVoiceModulation.h"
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

// AVX2 without fused multiply-add: a lane must round exactly as the scalar
// code does.
#pragma GCC push_options
#pragma GCC target("avx2,no-fma")
#define TYVESSA_LANES_AVX2 1

#include "dsp/synth/LoneVoiceRender.h"

void synthlanes::renderWithAvx2 (SynthVoice* const* voices, int count, const SynthSettings& settings,
                                 const float* pitchFactor, const float* semitones, int n, float* const* out,
                                 int* stoppedAt) noexcept
{
    renderGroup (voices, count, settings, pitchFactor, semitones, n, out, stoppedAt);
}

void synthlanes::renderApartWithAvx2 (SynthVoice* const* voices, int count, const SynthSettings& settings,
                                      const float* pitchFactor, const float* semitones, int n, float* const* out,
                                      int* stoppedAt) noexcept
{
    renderApart<lanes::F8> (voices, count, settings, pitchFactor, semitones, n, out, stoppedAt);
}

#pragma GCC pop_options

#endif
