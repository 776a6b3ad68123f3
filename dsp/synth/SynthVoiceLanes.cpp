/*
 * Chooses how analog synth voices are rendered a span at a time and hands them to the kernels that
 * fit the processor and the number of voices. SynthVoice::renderBlock cuts a block into spans,
 * cleans the modulation, lets the voice follow its settings, then asks canRender whether the lanes
 * can take it; if not, renderSample does the work. synthlanes::render sends one or two voices to
 * the renderApart forms and larger counts to the renderGroup forms. The voice holds its state
 * between spans, so both routes carry on from the same place.
 */
#include "dsp/synth/LoneVoiceRender.h"

namespace
{
bool isIdle (const Adsr& e) noexcept
{
    return e.stage == Adsr::idle;
}

// Holds the voice up while its key is down: an attack, decay or sustain, or
// a gate held open.
bool holds (const Adsr& e) noexcept
{
    return e.gateMode ? e.stage == Adsr::sustainStage
                      : (e.stage == Adsr::attackStage || e.stage == Adsr::decayStage || e.stage == Adsr::sustainStage);
}

// Pitch, phase and pulse width are not compared, so voices playing different notes can still share
// a group.
bool sameShape (const Oscillator& a, const Oscillator& b) noexcept
{
    return a.shape == b.shape && a.type == b.type && a.sampleRate == b.sampleRate;
}

using lanes::Kernels;
} // namespace

#if ! TYVESSA_HAS_AVX2_KERNELS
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
    renderApart<lanes::F4> (voices, count, settings, pitchFactor, semitones, n, out, stoppedAt);
}
#endif

#if ! TYVESSA_HAS_AVX512_KERNELS
void synthlanes::renderWithAvx512 (SynthVoice* const* voices, int count, const SynthSettings& settings,
                                   const float* pitchFactor, const float* semitones, int n, float* const* out,
                                   int* stoppedAt) noexcept
{
    renderGroup (voices, count, settings, pitchFactor, semitones, n, out, stoppedAt);
}

void synthlanes::renderApartWithAvx512 (SynthVoice* const* voices, int count, const SynthSettings& settings,
                                        const float* pitchFactor, const float* semitones, int n, float* const* out,
                                        int* stoppedAt) noexcept
{
    // Steps down one level at a time: this reaches the AVX2 build where there is one, else the
    // four-lane form above.
    renderApartWithAvx2 (voices, count, settings, pitchFactor, semitones, n, out, stoppedAt);
}
#endif

bool synthlanes::canRender (const SynthVoice& v, const SynthSettings& settings) noexcept
{
    // Clamped as in followOversampling, so a setting of 5 matches index 2. A voice that has yet to
    // switch its factor is refused.
    if (! v.active || v.keyEngineModel != KeyModel::analog || v.oversamplingIndex != std::clamp (settings.voiceOversampling, 0, 2))
        return false;

    // A released voice passes while at least one envelope is still running. Once all are idle it
    // is refused, and renderSample resets it.
    bool allIdle = true, anyHolds = false;
    for (int e = 0; e < 6; ++e)
    {
        allIdle = allIdle && isIdle (*envelopeOf (v, e));
        anyHolds = anyHolds || holds (*envelopeOf (v, e));
    }
    // A key held over envelopes that have all let go would go quiet without
    // a reset; such a voice renders on its own.
    return ! allIdle && (! v.gate || anyHolds);
}

bool synthlanes::canShareGroup (const SynthVoice& a, const SynthVoice& b) noexcept
{
    return a.oversamplingIndex == b.oversamplingIndex && a.sampleRate == b.sampleRate
           && sameShape (a.vco1, b.vco1) && sameShape (a.vco2, b.vco2) && sameShape (a.vco3, b.vco3)
           && sameShape (a.subOsc, b.subOsc);
}

void synthlanes::render (SynthVoice* const* voices, int count, const SynthSettings& settings, const float* pitchFactor,
                         const float* semitones, int n, float* const* out, int* stoppedAt) noexcept
{
    // Leaves out and stoppedAt untouched.
    if (count <= 0 || n <= 0)
        return;
    // Samples past maxSpan are dropped, not rendered later: a caller with 40 must split them
    // itself, as renderBlock does.
    n = std::min (n, maxSpan);
    const Kernels kernels = lanes::kernelsInUse();
    // A lone voice fills the lanes with its own consecutive samples; so does
    // each of two, whose filters then step side by side. Their half-empty
    // group would cost more.
    if (count <= 2)
    {
        if (kernels == Kernels::avx512)
            renderApartWithAvx512 (voices, count, settings, pitchFactor, semitones, n, out, stoppedAt);
        else if (kernels != Kernels::baseline)
            renderApartWithAvx2 (voices, count, settings, pitchFactor, semitones, n, out, stoppedAt);
        else
            renderApart<lanes::F4> (voices, count, settings, pitchFactor, semitones, n, out, stoppedAt);
    }
    else if (kernels == Kernels::avx512)
    {
        renderWithAvx512 (voices, count, settings, pitchFactor, semitones, n, out, stoppedAt);
    }
    else if (kernels == Kernels::avx2)
    {
        renderWithAvx2 (voices, count, settings, pitchFactor, semitones, n, out, stoppedAt);
    }
    else
    {
        renderGroup (voices, count, settings, pitchFactor, semitones, n, out, stoppedAt);
    }
}

void SynthVoice::renderBlock (const SynthSettings& settings, const float* pitchFactor, const float* semitoneOffset,
                              float* out, int n) noexcept
{
    using synthlanes::maxSpan;
    // A block of 40 samples goes as spans of 16, 16 and 8.
    for (int done = 0; done < n; done += maxSpan)
    {
        const int span = std::min (n - done, maxSpan);
        float pitch[maxSpan], semitones[maxSpan];
        for (int j = 0; j < span; ++j)
        {
            const float pf = pitchFactor[done + j], st = semitoneOffset[done + j];
            // render requires a positive, finite factor. Zero, negative, infinite and NaN inputs
            // become 1, which leaves the pitch alone.
            pitch[j] = pf > 0.0f && std::isfinite (pf) ? pf : 1.0f;
            semitones[j] = std::isfinite (st) ? st : 0.0f;
        }

        // Must come before canRender, which compares the oversampling index that
        // followOversampling may have just changed.
        if (isActive())
        {
            followSmoothedSettings (settings);
            followOversampling (settings);
        }
        // Asked again for each span, so a voice can change route within a block.
        if (synthlanes::canRender (*this, settings))
        {
            SynthVoice* self = this;
            float* target = out + done;
            int stoppedAt = 0;
            synthlanes::render (&self, 1, settings, pitch, semitones, span, &target, &stoppedAt);
        }
        else
        {
            // Also takes key-engine voices and silent ones; for an inactive voice renderSample
            // returns 0, so the output is still filled.
            for (int j = 0; j < span; ++j)
                out[done + j] = renderSample (settings, pitch[j], semitones[j]);
        }
    }
}
