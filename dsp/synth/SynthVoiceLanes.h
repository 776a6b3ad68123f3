#pragma once

#include "dsp/lanes/KernelChoice.h"
#include "dsp/synth/SynthVoice.h"

// Analog synth voices rendered side by side, one voice per lane, a span of
// samples at a time: each voice runs its per-sample control on its own (the
// same code as SynthVoice::renderSample), then the group runs its envelopes,
// oscillators, filters, output stages and decimators together. The voices
// stay the state: lanes are loaded from them at the start of a span and
// stored back at its end. A voice gives the samples renderSample would, to
// within the -120 dB the tests hold it to; its saturators take their
// logarithm by the scalar saturator's very operations (fastmath::log1pShort).

namespace synthlanes
{
constexpr int maxVoices = 16;
constexpr int maxSpan = 16;

// A voice that can render a span side by side: sounding on the analog path
// at its settings' oversampling, with no way to fall silent during the span
// but its own release.
bool canRender (const SynthVoice& voice, const SynthSettings& settings) noexcept;

// Voices that can share one group: the same oversampling, the same
// oscillator shapes and rates. Voices that take every oscillator through
// filter 1 and voices with their own VCO2 and VCO3 filters may share one.
bool canShareGroup (const SynthVoice& a, const SynthVoice& b) noexcept;

// n (1..maxSpan) base-rate samples of 1..maxVoices voices that canRender
// and canShareGroup, voice i into out[i][0..n). pitchFactor and semitones
// hold one value per sample, already sanitised (positive and finite,
// finite).
// stoppedAt[i] gets the sample at which voice i stopped sounding (it
// rendered that one, as 0), or n when it sounded throughout.
void render (SynthVoice* const* voices, int count, const SynthSettings& settings, const float* pitchFactor,
             const float* semitones, int n, float* const* out, int* stoppedAt) noexcept;

// render on the AVX2 kernels; only where lanes::wideKernelsAvailable().
void renderWithAvx2 (SynthVoice* const* voices, int count, const SynthSettings& settings, const float* pitchFactor,
                     const float* semitones, int n, float* const* out, int* stoppedAt) noexcept;

// render on the AVX-512 kernels; only where lanes::kernelsAvailable (lanes::Kernels::avx512).
void renderWithAvx512 (SynthVoice* const* voices, int count, const SynthSettings& settings, const float* pitchFactor,
                       const float* semitones, int n, float* const* out, int* stoppedAt) noexcept;

// render of one or two voices (count), each as a voice alone, on the AVX2
// kernels; only where lanes::wideKernelsAvailable().
void renderApartWithAvx2 (SynthVoice* const* voices, int count, const SynthSettings& settings, const float* pitchFactor,
                          const float* semitones, int n, float* const* out, int* stoppedAt) noexcept;

// renderApartWithAvx2 built for AVX-512; only where lanes::kernelsAvailable (lanes::Kernels::avx512).
void renderApartWithAvx512 (SynthVoice* const* voices, int count, const SynthSettings& settings,
                            const float* pitchFactor, const float* semitones, int n, float* const* out,
                            int* stoppedAt) noexcept;
} // namespace synthlanes
