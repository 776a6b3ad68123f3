#pragma once

#include "dsp/brass/BrassVoice.h"
#include "dsp/core/SectionHelpers.h"
#include "dsp/settings/SettingsBlocks.h"

// Brass voices rendered side by side, one voice per lane, a span of samples
// at a time: oscillators, filter, decimator and output stage run together,
// the seldom per-voice steps (the slow drift, the filter's coefficient
// refresh) on their own. The voices stay the state: lanes are loaded from
// them at the start of a span and stored back at its end. Every sample is
// the one BrassVoice::renderSample gives, to the bit.
namespace brasslanes
{
constexpr int maxVoices = 8;
constexpr int maxSpan = 16;

// Whether these settings take the side-by-side render: no cross modulation
// and no filter FM (both move the voices between the two sub-samples), and
// an oscillator to play.
bool handles (const BrassSettings& settings) noexcept;

// What the envelopes already did over the span.
using Envelopes = SpanEnvelopes<maxVoices, maxSpan>;

// n (1..maxSpan) samples of 1..maxVoices sounding voices whose envelopes
// have run (`envelopes`, lane i for voice i), voice i into out[i][0..n) up
// to its stop; settings that `handles`. pitchFactor holds a value per
// sample, semitoneRatio 2^(offset / 12) per sample (exactly 1 for an
// offset that does not matter).
void render (BrassVoice* const* voices, int count, const BrassSettings& settings, const Envelopes& envelopes,
             const float* pitchFactor, const double* semitoneRatio, int n, float (*out)[maxSpan]) noexcept;

// The same on the AVX2 build of the kernels; only where
// lanes::wideKernelsAvailable().
void renderWithAvx2 (BrassVoice* const* voices, int count, const BrassSettings& settings, const Envelopes& envelopes,
                     const float* pitchFactor, const double* semitoneRatio, int n, float (*out)[maxSpan]) noexcept;
} // namespace brasslanes
