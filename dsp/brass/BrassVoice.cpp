/*
 * Turns one held note into samples: two oscillators run at twice the output rate, pass through a
 * soft clip and the filter, then are decimated and scaled by envelope and velocity. startNote
 * fixes pitch, pan and the age-scaled spread, updateParameters and followSmoothedSettings refresh
 * tone, and beginSample does the work up to the filter. `pending` carries the two sub-samples and
 * the envelope value across to finishSample, which must run exactly once, after filtering, for
 * each beginSample that returned true. sampleCounter paces the slower cutoff and drift updates.
 */
#include "dsp/brass/BrassVoice.h"

#include "dsp/core/Declick.h"
#include "dsp/core/RationalTanh.h"
#include "dsp/core/Temperament.h"
#include "dsp/core/VoicePan.h"
#include "dsp/settings/SettingsConversions.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
} // namespace

double BrassVoice::semitoneRatio (double semitones) noexcept
{
    // Offsets within 0.0001 semitone skip the exp2, which beginSample would otherwise pay twice
    // per sample. An offset of 12 gives 2.0, -12 gives 0.5, and a NaN fails the comparison and
    // gives 1.0.
    return std::abs (semitones) > 0.0001 ? std::exp2 (semitones / 12.0) : 1.0;
}

void BrassVoice::stepDrift() noexcept
{
    // The factor 32 matches the calling period, so the phase advances driftRate cycles per second;
    // calling this at another interval changes the drift speed. A starting phase above 1, such as
    // 5.6, loses one cycle per call, which leaves the sine unchanged.
    variation.driftPhase += variation.driftRate / sampleRate * 32.0;
    if (variation.driftPhase >= 1.0)
        variation.driftPhase -= 1.0;
    // Half the depth stays even at age 0: the swing is 0.35 cents there and 0.7 cents at age 1.
    const double cents = std::sin (twoPi * variation.driftPhase) * (ageFactor * 0.5 + 0.5) * 0.7;
    driftFactor = std::exp2 (cents / 1200.0);
}

float BrassVoice::sweptCutoff (const BrassSettings& settings, float e) const noexcept
{
    // `amount` counts octaves: intensity 10 at envelope 1 gives 6, a cutoff 64 times the base.
    // Full pressure at setting 10 adds 3.5 more.
    float amount = settings.vcfEgIntensity / 10.0f * 6.0f * e;
    if (pressure > 0.001f && settings.atVcfCutoff > 0.001f)
        amount += settings.atVcfCutoff / 10.0f * 3.5f * pressure;
    return std::exp2 (amount) * baseCutoff * cutoffScaleNow * settings.sagCutoffFactor;
}

BrassVoice::BrassVoice() noexcept
{
    filter.setOversampling (2.0f);
}

void BrassVoice::prepare (double newSampleRate) noexcept
{
    sampleRate = SettingsConversions::usableRate (newSampleRate);
    // beginSample ticks each oscillator twice per output sample, so they need the doubled rate for
    // setFrequency to mean true Hz.
    osc16.prepare (2.0 * sampleRate);
    osc8.prepare (2.0 * sampleRate);

    // The filter runs at twice the rate; its heat follows a 4.5 s time
    // constant at that running rate.
    filter.oversampling = 2.0f;
    filter.prepare (sampleRate);
    filter.heatCoefficient = (float) (1.0 - std::exp (-1.0 / (2.0 * sampleRate * 4.5)));

    // The rate is written straight into the envelope, so its coefficients have to be recomputed
    // here.
    env.sampleRate = sampleRate;
    env.updateCoefficients();
    decimator.reset();
    declickCoeff = declick::coefficient (sampleRate);
}

void BrassVoice::clear() noexcept
{
    for (auto* osc : { &osc16, &osc8 })
        osc->clear();

    reset();
    note = -1;
    gainL = gainR = 0.7071f;
    noteStamp = 0;
}

void BrassVoice::reset() noexcept
{
    // Writing the envelope's stage and level directly skips the release, so isSounding() turns
    // false at once. With lastOut also zero, the next note joins from silence.
    gate = false;
    env.stage = Adsr::idle;
    env.level = 0.0f;
    filter.reset();
    decimator.reset();
    lastOsc8 = lastOsc16 = 0.0f;
    lastOut = 0.0f;
    declickOffset = 0.0f;
    declickPending = false;
}

void BrassVoice::applyEnvelopeSettings (const BrassSettings& settings) noexcept
{
    // The floors keep short times from becoming steps: an attack of 0.001 scaled by 1.03 still
    // ends up at 0.002. The scales are those startNote stored, so an age change reaches attack and
    // decay only with the next note. Release has no per-voice scale.
    const float attack = std::max (attackScaleNow * settings.egAttack, 0.002f);
    const float decay = std::max (decayScaleNow * settings.egDecay, 0.01f);
    const float sustain = std::clamp (settings.egSustain, 0.0f, 1.0f);
    const float releaseTime = std::max (settings.egRelease, 0.002f);
    env.setParameters (attack, decay, sustain, releaseTime);
}

void BrassVoice::updateParameters (const BrassSettings& settings) noexcept
{
    applyEnvelopeSettings (settings);
    ageFactor = circuitAgeFactor (settings.circuitAge);
    // At age 2 a cutoffScale of 0.978 becomes 0.956; the floor keeps the cutoff positive at
    // extreme ages.
    cutoffScaleNow = std::max ((variation.cutoffScale - 1.0f) * ageFactor + 1.0f, 0.1f);
    resonanceScaleNow = std::max ((variation.resonanceScale - 1.0f) * ageFactor + 1.0f, 0.2f);
    // Must follow resonanceScaleNow, which it reads.
    followSmoothedSettings (settings);
    for (auto* osc : { &osc16, &osc8 })
    {
        osc->type = oscSaw;
        osc->shape = 0;
    }
}

void BrassVoice::followSmoothedSettings (const BrassSettings& settings) noexcept
{
    // Only the targets change here; the filter itself picks them up in beginSample, within 8
    // samples, or at once under filter FM. The knob's middle gives 25 x 2^4.48, about 559 Hz.
    resonance = std::clamp (settings.vcfResonance / 10.0f * resonanceScaleNow, 0.0f, 0.95f);
    const float c = std::clamp (settings.vcfCutoff / 10.0f, 0.0f, 1.0f);
    baseCutoff = 25.0f * std::exp2 (8.965784f * c); // 25 Hz .. 12.5 kHz
}

void BrassVoice::startNote (int newNote, float newVelocity, const BrassSettings& settings, bool retrigger,
                            uint64_t stamp, int newChannel) noexcept
{
    channel = newChannel;
    noteStamp = stamp;
    velocity = newVelocity;
    // lastOut is deliberately left alone: finishSample needs it to measure the jump from the old
    // note to the new one.
    declickPending = true;
    note = newNote;
    gate = true;
    pressure = 0.0f;
    pitchOffset = 0.0f;

    // Higher notes take the voice's place in the spread.
    voicepan::place (newNote, std::clamp (variation.spread * 0.35, -0.45, 0.45), gainL, gainR);

    ageFactor = circuitAgeFactor (settings.circuitAge);
    const double t = temperamentOffset (newNote, settings.temperament);
    // Note 69 with no temperament offset gives 440 Hz, note 81 gives 880 Hz.
    baseFrequency = 440.0 * std::exp2 ((newNote - 69 + t) / 12.0);
    detuneFactor = std::exp2 (ageFactor * variation.detuneCents / 1200.0);
    attackScaleNow = (variation.attackScale - 1.0f) * ageFactor + 1.0f;
    decayScaleNow = (variation.decayScale - 1.0f) * ageFactor + 1.0f;
    // Zero makes the first sample take a drift step and set the filter, so the new note doesn't
    // start on the previous note's cutoff.
    sampleCounter = 0;

    // Comes after the scales above, which it reads, and before the envelope may start.
    applyEnvelopeSettings (settings);

    // Without retrigger a sounding voice only changes pitch.
    if (retrigger || env.isIdle())
        env.start();
}

void BrassVoice::release() noexcept
{
    gate = false;
    env.noteOff();
}

float BrassVoice::renderSample (const BrassSettings& settings, float pitchFactor, float semitoneOffset) noexcept
{
    float ready = 0.0f;
    if (! beginSample (settings, pitchFactor, semitoneOffset, ready))
        return ready;
    for (int k = 0; k < 2; ++k)
        pending.output[k] = filter.process (pending.input[k], VoiceFilter::lowPass24, thermal);
    return finishSample();
}

bool BrassVoice::beginSample (const BrassSettings& settings, float pitchFactor, float semitoneOffset,
                              float& ready) noexcept
{
    ready = 0.0f;
    if (env.isIdle())
        return false;
    const float e = env.tick();
    // The tick itself can end the release; that last sample is silent and `ready` stays 0.
    if (env.isIdle())
        return false;
    pending.envelope = e;

    // 1. Slow drift, every 32 samples.
    if (sampleCounter % 32 == 0)
        stepDrift();

    // 2. Pitch.
    const double pitch = baseFrequency * detuneFactor * driftFactor * semitoneRatio (pitchOffset)
                         * semitoneRatio (semitoneOffset);

    const float xm = std::clamp (settings.crossMod, 0.0f, 10.0f);
    const float fm = std::clamp (settings.filterFm, 0.0f, 10.0f);
    const bool xmActive = xm > 0.001f;
    const bool fmActive = fm > 0.001f;
    const bool run16 = settings.scale16 || xmActive || fmActive;
    const bool run8 = settings.scale8 || xmActive || fmActive;
    // The envelope has already advanced here, so it keeps running even with nothing to play.
    if (! run16 && ! run8)
        return false;

    // 3. Filter cutoff: the envelope and aftertouch sweep it in octaves.
    if (fmActive || sampleCounter % 8 == 0)
    {
        cutoff = sweptCutoff (settings, e);
        // Under FM only the base cutoff is needed here, because the filter is set again for each
        // sub-sample below.
        if (! fmActive)
            filter.set (cutoff, resonance, thermal);
    }
    sampleCounter = sampleCounter + 1 >= counterWrap ? 0 : sampleCounter + 1;

    // 4. Two sub-samples at the doubled rate. Under filter FM the filter moves
    //    between them, so it runs here; otherwise its inputs wait in `pending`.
    for (int k = 0; k < 2; ++k)
    {
        // Without cross modulation both sub-samples share one frequency. With it, the modulator's
        // value changes in between, so the second needs its own.
        if (k == 0 || xmActive)
        {
            double f8 = (double) pitchFactor * pitch;
            double f16 = 0.5 * (double) pitchFactor * pitch;
            if (xmActive)
            {
                // The audible oscillator takes the other one as modulator;
                // with both audible only the 16' is modulated.
                if (! settings.scale16)
                    f8 *= std::exp2 ((double) lastOsc16 * xm * 0.35);
                // Both modulators are values from the previous sub-sample, since neither
                // oscillator has ticked yet. At xm 10 a modulator value of 1 shifts the pitch by
                // 3.5 octaves.
                if (settings.scale16 || ! settings.scale8)
                    f16 *= std::exp2 ((double) lastOsc8 * xm * 0.35);
            }
            if (run16)
                osc16.setFrequency (f16);
            if (run8)
                osc8.setFrequency (f8);
        }

        // An oscillator switched off in the mix still ticks when it is needed as a modulator.
        const float s16 = run16 ? osc16.tick (false, 0.0, nullptr, nullptr) : 0.0f;
        if (run16)
            lastOsc16 = s16;
        const float s8 = run8 ? osc8.tick (false, 0.0, nullptr, nullptr) : 0.0f;
        if (run8)
            lastOsc8 = s8;

        float mix = (settings.scale16 ? s16 : 0.0f) + (settings.scale8 ? s8 : 0.0f);
        if (! settings.scale16 && ! settings.scale8)
            mix = (s8 + s16) * 0.5f;

        // A little even-order bend before the soft clip.
        const float x = mix * 0.72f;
        // The squared term makes the halves unequal: x = 1.44 gives about 1.519, x = -1.44 about
        // -1.361.
        const float y = x + 0.038f * x * x;
        pending.input[k] = 1.15f * rationalTanh (y);

        if (fmActive)
        {
            // Uses the 8' value just ticked, up to 3.5 octaves either way at fm 10 for values
            // within -1..1.
            const float modulated = cutoff * std::exp2 (fm / 10.0f * 3.5f * lastOsc8);
            filter.set (std::clamp (modulated, 20.0f, 22000.0f), resonance, thermal);
            pending.output[k] = filter.process (pending.input[k], VoiceFilter::lowPass24, thermal);
        }
    }

    if (fmActive)
    {
        // The filter has already run, so the sample is completed here; returning true would make
        // the owner filter it a second time.
        ready = finishSample();
        return false;
    }
    return true;
}

float BrassVoice::finishSample() noexcept
{
    float out = decimator.process (pending.output[0], pending.output[1]) * pending.envelope * velocity;

    // A bad value (a non-finite velocity or setting) must not stay in the
    // decimator or the de-click path and silence later notes.
    if (! std::isfinite (out))
    {
        filter.reset();
        decimator.reset();
        declickOffset = 0.0f;
        declickPending = false;
        lastOut = 0.0f;
        return 0.0f;
    }

    // 5. A restarted voice joins its previous output and lets the step decay.
    if (declickPending)
    {
        // Measured after envelope and velocity, so a level change is bridged too: 0.3 before and
        // 0.1 now leaves an offset of 0.2.
        declickOffset = lastOut - out;
        declickPending = false;
    }
    out = declick::apply (out, declickOffset, declickCoeff);
    // Stored with the de-click included, so a restart during the decay joins what was actually
    // output.
    lastOut = out;
    return out;
}
