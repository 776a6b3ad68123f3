// The side-by-side voice kernels once more, for processors with AVX-512:
// sixteen voices share one group, so the filters' chains of dependent
// divisions, which bound a group's time, are waited on once for all sixteen
// rather than once for each group of eight. As in the AVX2 build, only the
// kernels are built for the wider target (the pragma below): everything
// included before it stays baseline code.
#include "dsp/synth/SynthVoiceLanes.h"

#if TYVESSA_HAS_AVX512_KERNELS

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

// Without fused multiply-adds, which AVX-512F brings along whatever the FMA
// flag says: a lane must round exactly as the scalar code does. The build
// also compiles this file with -ffp-contract=off, so that no a * b + c is
// ever fused.
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512dq,avx512bw,avx512vl,no-fma")
#define TYVESSA_LANES_AVX2 1
#define TYVESSA_LANES_AVX512 1

// GCC 12's AVX-512 min and max intrinsics read an undefined register they
// never use, and say so once per use.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#include "dsp/synth/LoneVoiceRender.h"

void synthlanes::renderWithAvx512 (SynthVoice* const* voices, int count, const SynthSettings& settings,
                                   const float* pitchFactor, const float* semitones, int n, float* const* out,
                                   int* stoppedAt) noexcept
{
    renderGroup (voices, count, settings, pitchFactor, semitones, n, out, stoppedAt);
}

// The voices alone and in pairs take sixteen consecutive sub-samples a pack,
// and thirty-two registers. A lone voice's resonant ladder steps through a
// chain of dependent divisions with some forty values live at once: in
// sixteen registers the step spills and reloads values on that chain. The
// work across time around it (shapes, saturators, limits, the output stage)
// takes half the instructions in packs of sixteen; a processor that splits an
// instruction of sixteen lanes in two spends no more time on it than on two
// of eight.
void synthlanes::renderApartWithAvx512 (SynthVoice* const* voices, int count, const SynthSettings& settings,
                                        const float* pitchFactor, const float* semitones, int n, float* const* out,
                                        int* stoppedAt) noexcept
{
    renderApart<lanes::F16> (voices, count, settings, pitchFactor, semitones, n, out, stoppedAt);
}

#pragma GCC diagnostic pop
#pragma GCC pop_options

#endif
