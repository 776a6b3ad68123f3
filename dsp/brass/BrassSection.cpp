#include "dsp/brass/BrassSection.h"

#include "dsp/brass/BrassVoiceLaneKernel.h"
#include "dsp/filters/FilterJobs.h"
#include "dsp/core/SectionHelpers.h"
#include "dsp/lanes/KernelChoice.h"
#include "dsp/core/VoiceSteal.h"

#include <algorithm>
#include <cmath>

namespace
{
// Fixed analog spread per voice: detune (cents), cutoff, resonance, attack
// and decay scales, pan spread, drift rate (Hz) and starting drift phase.
constexpr BrassVoiceVariation voiceVariations[BrassSection::numVoices] = {
    { -0.9f, 1.015f, 0.99f, 1.03f, 0.97f, -0.28f, 0.043f, 0.2 },
    { 1.4f, 0.984f, 1.02f, 0.98f, 1.04f, 0.28f, 0.055f, 1.5 },
    { -1.8f, 1.025f, 0.97f, 1.04f, 0.95f, -0.52f, 0.039f, 2.9 },
    { 0.7f, 0.993f, 1.01f, 0.99f, 1.02f, 0.52f, 0.051f, 4.3 },
    { -0.6f, 1.008f, 1.0f, 0.96f, 1.01f, -0.16f, 0.047f, 5.6 },
    { 1.6f, 0.978f, 1.03f, 1.05f, 0.98f, 0.16f, 0.061f, 1.0 },
    { -1.2f, 1.022f, 0.96f, 1.01f, 1.03f, -0.42f, 0.037f, 2.4 },
    { 1.0f, 0.995f, 1.01f, 0.97f, 0.96f, 0.42f, 0.048f, 3.8 },
};
} // namespace

void BrassSection::prepare (double sampleRate)
{
    for (int i = 0; i < numVoices; ++i)
    {
        voices[i].prepare (sampleRate);
        voices[i].variation = voiceVariations[i];
    }

    chorus.prepare (sampleRate);
    clear();
}

void BrassSection::clear() noexcept
{
    for (auto& v : voices)
        v.clear();

    std::fill (std::begin (heldKeys), std::end (heldKeys), false);
    heldCount = 0;
    noteCounter = 0;
    chorus.reset();
}

void BrassSection::reset() noexcept
{
    for (auto& v : voices)
        v.reset();

    std::fill (std::begin (heldKeys), std::end (heldKeys), false);
    heldCount = 0;
    chorus.reset();
}

void BrassSection::noteOn (int note, float velocity, const BrassSettings& settings, int channel) noexcept
{
    if (! keySplitAccepts (settings.split, note))
        return;

    if (note >= 0 && note < 128 && ! heldKeys[note])
    {
        heldKeys[note] = true;
        ++heldCount;
    }

    // Trigger select: nothing sounds until enough keys are down.
    if (settings.triggerSelect && heldCount < settings.silenceNoteCount)
        return;

    ++noteCounter;
    const int index = allocateVoice (note);
    voices[index].startNote (note, velocity, settings, settings.multiTrigger, noteCounter, channel);
    // The block's refresh reaches only voices already sounding: a note begun
    // inside the block takes the filter's cutoff and resonance now, not
    // wherever the host's next block happens to start.
    voices[index].updateParameters (settings);
}

void BrassSection::noteOff (int note, const BrassSettings&, int channel) noexcept
{
    if (note >= 0 && note < 128 && heldKeys[note])
    {
        heldKeys[note] = false;
        heldCount = std::max (heldCount - 1, 0);
    }

    releaseKey (
        voices, note, channel, [] (const BrassVoice& v) { return v.isSounding(); }, [] (BrassVoice& v) { v.release(); });
}

int BrassSection::allocateVoice (int note) const noexcept
{
    for (int i = 0; i < numVoices; ++i)
        if (! voices[i].isSounding())
            return i;

    auto viewOf = [this] (int i) {
        const BrassVoice& v = voices[i];
        return StealView<double> { v.isSounding(), v.gate, (int) v.note, v.env.level, v.noteStamp };
    };
    return pickVoice<double> (numVoices, note, noteCounter, viewOf, [] (int) { return false; });
}

void BrassSection::updateVoices (const BrassSettings& settings) noexcept
{
    for (auto& v : voices)
        if (v.isSounding())
            v.updateParameters (settings);
    cutoffKnob = settings.vcfCutoff;
    resonanceKnob = settings.vcfResonance;
}

void BrassSection::followSmoothedSettings (const BrassSettings& settings) noexcept
{
    // Cutoff and resonance move per sample under the engine's smoothing;
    // they reach the voices whenever they moved, and the voices' filters
    // take them at their next coefficient update.
    if (settings.vcfCutoff == cutoffKnob && settings.vcfResonance == resonanceKnob)
        return;
    cutoffKnob = settings.vcfCutoff;
    resonanceKnob = settings.vcfResonance;

    for (auto& v : voices)
        if (v.isSounding())
            v.followSmoothedSettings (settings);
}

void BrassSection::renderSample (const BrassSettings& settings, float pitchFactor, float semitoneOffset,
                                 float* outL, float* outR) noexcept
{
    *outL = *outR = 0.0f;

    // Switched off, the voices stand still and resume where they stopped.
    if (! renders (settings))
        return;

    followSmoothedSettings (settings);
    renderOne (settings, pitchFactor, semitoneOffset, settings.volume, outL, outR);
}

void BrassSection::renderBlock (const BrassSettings& settings, const float* pitchFactor, const float* semitoneOffset,
                                const float* volume, float* outL, float* outR, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        outL[i] = outR[i] = 0.0f;
    if (! renders (settings))
        return;

    float volumes[brasslanes::maxSpan];
    for (int done = 0; done < n; done += brasslanes::maxSpan)
    {
        const int span = std::min (n - done, brasslanes::maxSpan);
        followSmoothedSettings (settings);
        for (int i = 0; i < span; ++i)
            volumes[i] = volume != nullptr ? volume[done + i] : settings.volume;
        if (brasslanes::handles (settings))
        {
            renderSpan (settings, pitchFactor + done, semitoneOffset + done, volumes, outL + done, outR + done, span);
            continue;
        }
        for (int i = 0; i < span; ++i)
            renderOne (settings, pitchFactor[done + i], semitoneOffset[done + i], volumes[i], outL + done + i,
                       outR + done + i);
    }
}

void BrassSection::renderSpan (const BrassSettings& settings, const float* pitchFactor, const float* semitoneOffset,
                               const float* volume, float* outL, float* outR, int n) noexcept
{
    using brasslanes::maxSpan;

    // The envelopes depend on nothing else: they run first, and tell where
    // each voice stops; the voices that play a sample at least take a lane each.
    BrassVoice* playing[numVoices];
    int laneOf[numVoices], stopAt[numVoices];
    brasslanes::Envelopes lanes;
    const int count = runEnvelopesAhead (
        voices, [] (BrassVoice& v) -> Adsr& { return v.env; }, n, lanes, playing, laneOf, stopAt);

    double semitoneRatio[maxSpan];
    for (int j = 0; j < n; ++j)
        semitoneRatio[j] = BrassVoice::semitoneRatio (semitoneOffset[j]);
    float out[brasslanes::maxVoices][maxSpan];
    if (count > 0)
    {
        if (lanes::wideKernelsInUse())
            brasslanes::renderWithAvx2 (playing, count, settings, lanes, pitchFactor, semitoneRatio, n, out);
        else
            brasslanes::render (playing, count, settings, lanes, pitchFactor, semitoneRatio, n, out);
    }

    // The sum in voice order; a voice whose envelope fell idle gives a
    // silent sample as it stops.
    for (int j = 0; j < n; ++j)
    {
        float left = 0.0f, right = 0.0f;
        bool rendered = false;
        for (int i = 0; i < numVoices; ++i)
        {
            if (j > stopAt[i])
                continue;
            const BrassVoice& v = voices[i];
            const float s = j < stopAt[i] ? out[laneOf[i]][j] : 0.0f;
            left += s * v.gainL;
            right += s * v.gainR;
            rendered = true;
        }
        if (! rendered)
            continue;

        const float level = volume[j] / 10.0f * 0.35f;
        left *= level;
        right *= level;
        chorus.process (left, right, settings.chorusMode);
        outL[j] = left;
        outR[j] = right;
    }
}

void BrassSection::renderOne (const BrassSettings& settings, float pitchFactor, float semitoneOffset, float volume,
                              float* outL, float* outR) noexcept
{
    // Every sounding voice runs up to its filter, the filters run side by
    // side (on the AVX2 build where the voices' kernels run wide: the same
    // bits in half the instructions), and each voice finishes its sample: the
    // same samples as rendering the voices one by one.
    bool sounding[numVoices];
    bool waiting[numVoices];
    float ready[numVoices];
    FilterJob jobs[numVoices];
    int waitingCount = 0;
    for (int i = 0; i < numVoices; ++i)
    {
        BrassVoice& v = voices[i];
        sounding[i] = v.isSounding();
        waiting[i] = sounding[i] && v.beginSample (settings, pitchFactor, semitoneOffset, ready[i]);
        if (waiting[i])
            jobs[waitingCount++] = { &v.filter, v.pending.input, v.pending.output, 2, VoiceFilter::lowPass24,
                                     BrassVoice::thermal };
    }
    runFilterJobs (jobs, waitingCount, lanes::wideKernelsInUse());

    float left = 0.0f, right = 0.0f;
    bool rendered = false;
    for (int i = 0; i < numVoices; ++i)
    {
        if (! sounding[i])
            continue;
        BrassVoice& v = voices[i];
        const float s = waiting[i] ? v.finishSample() : ready[i];
        left += s * v.gainL;
        right += s * v.gainR;
        rendered = true;
    }

    if (! rendered)
        return;

    const float level = volume / 10.0f * 0.35f;
    left *= level;
    right *= level;
    chorus.process (left, right, settings.chorusMode);
    *outL = left;
    *outR = right;
}

bool brasslanes::handles (const BrassSettings& settings) noexcept
{
    // As the voice reads them.
    const float xm = std::clamp (settings.crossMod, 0.0f, 10.0f);
    const float fm = std::clamp (settings.filterFm, 0.0f, 10.0f);
    return ! (xm > 0.001f) && ! (fm > 0.001f) && (settings.scale16 || settings.scale8);
}

void brasslanes::render (BrassVoice* const* voices, int count, const BrassSettings& settings,
                         const Envelopes& envelopes, const float* pitchFactor, const double* semitoneRatio, int n,
                         float (*out)[maxSpan]) noexcept
{
    renderLanes (voices, count, settings, envelopes, pitchFactor, semitoneRatio, n, out);
}

#if ! TYVESSA_HAS_AVX2_KERNELS
void brasslanes::renderWithAvx2 (BrassVoice* const* voices, int count, const BrassSettings& settings,
                                 const Envelopes& envelopes, const float* pitchFactor, const double* semitoneRatio,
                                 int n, float (*out)[maxSpan]) noexcept
{
    renderLanes (voices, count, settings, envelopes, pitchFactor, semitoneRatio, n, out);
}
#endif

void BrassSection::stopReleasedVoices() noexcept
{
    for (auto& v : voices)
        if (v.isSounding() && ! v.gate)
            v.reset();
}

bool BrassSection::hasSoundingVoice() const noexcept
{
    for (const auto& v : voices)
        if (v.isSounding())
            return true;
    return false;
}
