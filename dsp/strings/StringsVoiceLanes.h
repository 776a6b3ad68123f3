#pragma once

#include "dsp/core/SectionHelpers.h"
#include "dsp/strings/StringsSection.h"
#include "dsp/settings/SettingsBlocks.h"

// Strings voices rendered side by side, one voice per lane, a span of
// samples at a time: the three oscillators, the keyboard-balance filters and
// the level run together, the pitch deviation (vibratos, the voice's own
// offset) on each voice's own. The voices stay the state: lanes are loaded
// from them at the start of a span and stored back at its end. Every sample
// is the one StringsVoice::renderSampleAt gives, to the bit.
namespace stringslanes
{
constexpr int maxVoices = StringsSection::numVoices;
constexpr int maxSpan = 16;

// What the envelopes already did over the span.
using Envelopes = SpanEnvelopes<maxVoices, maxSpan>;

// What every voice takes per sample: the pitch factor, 2^(offset / 12)
// (exactly 1 for an offset that does not matter) and the shared vibrato.
struct Inputs
{
    const float* pitchFactor;
    const double* semitoneRatio;
    const double* vibrato;
};

// n (1..maxSpan) samples of 1..maxVoices sounding voices whose envelopes
// have run (`envelopes`, lane i for voice i), voice i into out[i][0..n) up
// to its stop.
void render (StringsVoice* const* voices, int count, const StringsSettings& settings, const Envelopes& envelopes,
             const Inputs& inputs, int n, float (*out)[maxSpan]) noexcept;

// The same on the AVX2 build of the kernels; only where
// lanes::wideKernelsAvailable().
void renderWithAvx2 (StringsVoice* const* voices, int count, const StringsSettings& settings,
                     const Envelopes& envelopes, const Inputs& inputs, int n, float (*out)[maxSpan]) noexcept;
} // namespace stringslanes
