/*
 * Plays a polyphonic saw string sound: voices are summed to mono, shaped by a two-band tone
 * control and widened by the ensemble. prepare comes before rendering; noteOn then picks a voice,
 * releaseNote starts its release, and updateVoices carries changed settings to voices already
 * playing. Samples come either one at a time through renderOne or in spans through renderSpan,
 * which runs the envelopes first and the rest in lanes. Both paths share the voices, the vibrato
 * phase and finishSample, so a change to the per-voice arithmetic of one has to be matched in the
 * other.
 */
#include "dsp/strings/StringsSection.h"

#include "dsp/core/CircuitAge.h"
#include "dsp/core/FastMath.h"
#include "dsp/core/SectionHelpers.h"
#include "dsp/strings/StringsVoiceLaneKernel.h"
#include "dsp/lanes/KernelChoice.h"
#include "dsp/core/Temperament.h"
#include "dsp/settings/SettingsConversions.h"

#include <algorithm>
#include <cmath>

namespace
{
// Per-voice envelope-time tolerances, scaled by the circuit age.
constexpr float attackTolerance[4] = { 0.08f, 0.02f, -0.06f, 0.02f };
constexpr float releaseTolerance[3] = { 0.09f, -0.07f, 0.01f };

} // namespace

// Skips the exp2 for a numerator within 0.0001 of zero, where the ratio is practically 1. A NaN
// fails the comparison too and gives 1.
double StringsVoice::power2 (double numerator, double denominator) noexcept
{
    return std::abs (numerator) > 0.0001 ? std::exp2 (numerator / denominator) : 1.0;
}

//==============================================================================
void StringsVoice::prepare (double newSampleRate, int index) noexcept
{
    sampleRate = SettingsConversions::usableRate (newSampleRate);
    for (auto* osc : { &osc16, &osc8, &osc4 })
        osc->prepare (sampleRate);
    envelope.sampleRate = sampleRate;
    envelope.updateCoefficients();
    voiceIndex = index;

    // Spread the free-running phases so that voices never start in step.
    const double base = index / 16.0;
    // Voice 4 starts at 0.25, 0.58 and 0.92. startNote leaves the phases alone, so they run on
    // from note to note.
    osc16.phase = base - std::floor (base);
    osc8.phase = (base + 0.33) - std::floor (base + 0.33);
    osc4.phase = (base + 0.67) - std::floor (base + 0.67);
}

// Cuts the voice off at once, with no release. note and channel keep their values, so a note
// number alone does not mean that the voice plays.
void StringsVoice::reset() noexcept
{
    gate = false;
    envelope.level = 0.0f;
    envelope.stage = Adsr::idle;
    balanceLowPassState = balanceHighPassState = 0.0f;
}

void StringsVoice::applyEnvelopeSettings (const StringsSettings& settings) noexcept
{
    // Knob 10 gives 4.505 s before the tolerance, knob 0 gives 5 ms. The outer floor keeps a low
    // knob or scale from giving a zero or negative time.
    const float attack = std::max ((settings.attack / 10.0f * 4.5f + 0.005f) * attackScale, 0.0002f);
    const float decay = std::max (settings.decay / 10.0f * 5.0f + 0.02f, 0.002f);
    const float sustain = std::clamp (settings.sustain / 10.0f, 0.0f, 1.0f);
    const float releaseTime = std::max ((settings.release / 10.0f * 6.0f + 0.02f) * releaseScale, 0.002f);
    envelope.setParameters (attack, decay, sustain, releaseTime);
}

void StringsVoice::startNote (int newNote, float newVelocity, const StringsSettings& settings, int newChannel) noexcept
{
    channel = newChannel;
    note = newNote;
    velocity = newVelocity;
    gate = true;
    pressure = 0.0f;
    pitchOffset = 0.0f;
    // The double remainder keeps a negative note in 0..6. Note 60 gives 4 and a start phase of
    // 0.56, so neighbouring keys of a chord do not wobble in step under pressure.
    pressureVibratoPhase = (float) (((newNote % 7) + 7) % 7) * 0.14f;

    const float k = circuitAgeFactor (settings.circuitAge);
    const int slot = voiceIndex >= 0 ? voiceIndex : 0;
    // The scales have to be set before applyEnvelopeSettings reads them. They stay fixed for the
    // note, so a later change of circuitAge reaches the envelope times only with the next note on
    // this voice.
    attackScale = 1.0f + k * attackTolerance[slot % 4];
    releaseScale = 1.0f + k * releaseTolerance[slot % 3];

    applyEnvelopeSettings (settings);
    envelope.start();

    const double t = temperamentOffset (newNote, settings.temperament);
    baseFrequency = 440.0 * std::exp2 ((t + newNote - 69) / 12.0);

    for (auto* osc : { &osc16, &osc8, &osc4 })
    {
        osc->type = oscSaw;
        osc->shape = 0;
    }
    updateKeyboardBalance (settings);
    vibratoClock = 0.0f;
}

void StringsVoice::release() noexcept
{
    gate = false;
    envelope.noteOff();
}

// Derives a level and at most one filter from the note's distance to key 60. Settings from 4.95 to
// 5.05 count as centred: level 1, both filters off. Running at note start and from updateVoices
// keeps the pow calls out of the sample loop.
void StringsVoice::updateKeyboardBalance (const StringsSettings& settings) noexcept
{
    if (note < 0)
        return;

    const float n = (float) (note - 60);
    const float balance = settings.kbdBalance;
    balanceLowPassOn = balanceHighPassOn = false;
    balanceLevel = 1.0f;

    if (balance < 4.95f)
    {
        // Low keys favoured: higher keys fall in level and lose their top.
        const float b = (5.0f - balance) / 5.0f;
        balanceLevel = n <= 0.0f ? 1.0f + 0.15f * b
                                 : std::pow (10.0f, -b * std::clamp (0.9f * n, 0.0f, 28.0f) / 20.0f);
        if (n > -10.0f)
        {
            // With balance 0, note 72 gets 18000 x 0.5^2.57, about 3040 Hz, and a level 10.8 dB
            // down. Keys at n = -10 or below skip the filter, as the corner would be 18 kHz or
            // higher.
            const float fc = std::clamp (18000.0f * std::pow (0.5f, (n + 10.0f) / 12.0f * b * 1.4f), 1200.0f, 20000.0f);
            balanceLowPassCoefficient = onePoleHz (fc, sampleRate);
            balanceLowPassOn = true;
        }
    }
    else if (balance > 5.05f)
    {
        // High keys favoured: lower keys fall in level and lose their bottom.
        const float b = (balance - 5.0f) / 5.0f;
        balanceLevel = n >= 0.0f ? 1.0f + 0.15f * b
                                 : std::pow (10.0f, -b * std::clamp (-0.9f * n, 0.0f, 28.0f) / 20.0f);
        if (n < 10.0f)
        {
            const float fc = std::clamp ((10.0f - n) / 12.0f * b * 160.0f + 20.0f, 20.0f, 500.0f);
            balanceHighPassCoefficient = onePoleHz (fc, sampleRate);
            balanceHighPassOn = true;
        }
    }
}

float StringsVoice::renderSample (const StringsSettings& settings, float pitchFactor, float semitoneOffset,
                                  double vibrato) noexcept
{
    return renderSampleAt (settings, pitchFactor, power2 (semitoneOffset, 12.0), vibrato);
}

// Turns vibrato, aftertouch and ageing into one frequency factor. It advances the delay clock and
// the pressure phase by one sample, so it must run once per sample for a voice.
double StringsVoice::deviationRatio (const StringsSettings& settings, double vibrato) noexcept
{
    // Pitch deviation in cents: the shared vibrato, held off after the note
    // starts and then faded in.
    double cents = 0.0;
    if (! settings.vibratoOff && settings.vibratoIntensity > 0.001f)
    {
        double fade = 1.0;
        if (settings.vibratoDelay > 0.05f)
        {
            vibratoClock += (float) (1.0 / sampleRate);
            const double delay = settings.vibratoDelay / 10.0 * 1.8;
            // Knob 5 holds the vibrato off for 0.9 s and reaches full depth 0.35 s later, at 1.25
            // s.
            fade = vibratoClock < delay ? 0.0 : std::min ((vibratoClock - delay) / 0.35, 1.0);
        }
        cents = settings.vibratoIntensity / 10.0 * 70.0 * fade * vibrato;
    }

    // Aftertouch adds a vibrato of its own.
    if (pressure > 0.001f && settings.atVibrato > 0.001f)
    {
        pressureVibratoPhase += (float) (5.2 / sampleRate);
        if (pressureVibratoPhase >= 1.0f)
            pressureVibratoPhase -= 1.0f;
        cents += fastmath::sinTwoPi (pressureVibratoPhase) * settings.atVibrato / 10.0 * 45.0 * pressure;
    }

    // Each voice sits a little off pitch on an aged instrument.
    cents += (voiceIndex * 0.18 - 1.35) * circuitAgeFactor (settings.circuitAge);

    // Without vibrato or pressure the deviation stays put from sample to sample.
    if (cents != ratioCents)
    {
        ratioCents = cents;
        centsRatio = power2 (cents, 1200.0);
    }
    return centsRatio;
}

float StringsVoice::renderSampleAt (const StringsSettings& settings, float pitchFactor, double semitoneRatio,
                                    double vibrato) noexcept
{
    if (envelope.isIdle())
        return 0.0f;
    const float e = envelope.tick();
    // This tick may be the one that ends the envelope; the oscillators then stay still for the
    // sample.
    if (envelope.isIdle())
        return 0.0f;

    const double f = semitoneRatio * baseFrequency * pitchFactor * power2 (pitchOffset, 12.0)
                     * deviationRatio (settings, vibrato);

    float sum = 0.0f;
    int count = 0;
    if (settings.scale16)
    {
        // osc16 sounds an octave below the note and osc4 an octave above. An oscillator whose
        // scale is off is not ticked and keeps its phase.
        osc16.setFrequency (0.5 * f);
        sum += osc16.tick (false, 0.0, nullptr, nullptr);
        ++count;
    }
    if (settings.scale8)
    {
        osc8.setFrequency (f);
        sum += osc8.tick (false, 0.0, nullptr, nullptr);
        ++count;
    }
    if (settings.scale4)
    {
        osc4.setFrequency (2.0 * f);
        sum += osc4.tick (false, 0.0, nullptr, nullptr);
        ++count;
    }
    // Averages the active oscillators, so that switching one in does not raise the level by its
    // full amount; three of them divide by 2.55. With none active the result is 0 rather than a
    // division by zero.
    float x = count > 0 ? sum / ((float) count * 0.85f) : 0.0f;

    if (balanceLowPassOn)
    {
        balanceLowPassState += (x - balanceLowPassState) * balanceLowPassCoefficient;
        x = balanceLowPassState;
    }
    if (balanceHighPassOn)
    {
        balanceHighPassState += (x - balanceHighPassState) * balanceHighPassCoefficient;
        x = x - balanceHighPassState;
    }

    return x * e * velocity * balanceLevel;
}

//==============================================================================
void StringsSection::prepare (double newSampleRate)
{
    sampleRate = SettingsConversions::usableRate (newSampleRate);
    for (int i = 0; i < numVoices; ++i)
        voices[i].prepare (sampleRate, i);

    ensemble.prepare (sampleRate);
    lowSplitCoefficient = onePoleHz (180.0, sampleRate);
    highSplitCoefficient = onePoleHz (3500.0, sampleRate);
    clear();
}

// Silences the voices and the ensemble but leaves the vibrato phase and the shelf states, which
// clear puts back as well.
void StringsSection::reset() noexcept
{
    for (auto& v : voices)
        v.reset();
    ensemble.clear();
}

void StringsSection::clear() noexcept
{
    reset();
    for (auto& v : voices)
    {
        v.note = -1;
        v.vibratoClock = 0.0f;
    }
    vibratoPhase = 0.0;
    lowShelfState = highShelfState = 0.0f;
}

// A repeated key takes a voice by the same search, without looking for the one already playing it.
// With every voice held, voice 0 is taken over.
void StringsSection::noteOn (int note, float velocity, const StringsSettings& settings, int channel) noexcept
{
    if (! keySplitAccepts (settings.split, note))
        return;

    // The first idle voice, else the first released one, else voice 0.
    int index = -1;
    for (int i = 0; i < numVoices && index < 0; ++i)
        if (! voices[i].isSounding())
            index = i;
    for (int i = 0; i < numVoices && index < 0; ++i)
        if (! voices[i].gate)
            index = i;
    if (index < 0)
        index = 0;

    voices[index].startNote (note, velocity, settings, channel);
}

void StringsSection::releaseNote (int note, int channel) noexcept
{
    releaseKey (
        voices, note, channel, [] (const StringsVoice& v) { return v.isSounding(); }, [] (StringsVoice& v) { v.release(); });
}

void StringsSection::updateVoices (const StringsSettings& settings) noexcept
{
    for (auto& v : voices)
    {
        if (! v.isSounding())
            continue;
        v.applyEnvelopeSettings (settings);
        v.updateKeyboardBalance (settings);
    }
}

void StringsSection::renderSample (const StringsSettings& settings, float pitchFactor, float semitoneOffset,
                                   float* outL, float* outR) noexcept
{
    *outL = *outR = 0.0f;
    if (! renders (settings))
        return;
    renderOne (settings, pitchFactor, semitoneOffset, settings.volume, outL, outR);
}

void StringsSection::renderBlock (const StringsSettings& settings, const float* pitchFactor,
                                  const float* semitoneOffset, const float* volume, float* outL, float* outR,
                                  int n) noexcept
{
    for (int i = 0; i < n; ++i)
        outL[i] = outR[i] = 0.0f;
    if (! renders (settings))
        return;
    float volumes[stringslanes::maxSpan];
    // The span buffers live on the stack at a fixed size, so longer blocks go through in pieces.
    // The voices and the section carry the state from one piece to the next.
    for (int done = 0; done < n; done += stringslanes::maxSpan)
    {
        const int span = std::min (n - done, stringslanes::maxSpan);
        for (int i = 0; i < span; ++i)
            volumes[i] = volume != nullptr ? volume[done + i] : settings.volume;
        renderSpan (settings, pitchFactor + done, semitoneOffset + done, volumes, outL + done, outR + done, span);
    }
}

double StringsSection::nextVibrato (const StringsSettings& settings) noexcept
{
    // Called once per output sample, not per voice, so that all voices share one phase. The
    // negated test makes a NaN intensity read as off. Speed 5 gives 6.25 Hz.
    if (settings.vibratoOff || ! (settings.vibratoIntensity > 0.001f))
        return 0.0;
    advancePhase (vibratoPhase, (settings.vibratoSpeed / 10.0 * 11.5 + 0.5) / sampleRate); // 0.5 .. 12 Hz
    return fastmath::sinTwoPi (vibratoPhase);
}

void StringsSection::renderOne (const StringsSettings& settings, float pitchFactor, float semitoneOffset,
                                float volume, float* outL, float* outR) noexcept
{
    const double vibrato = nextVibrato (settings);
    const double semitoneRatio = StringsVoice::power2 (semitoneOffset, 12.0);
    float sum = 0.0f;
    bool any = false;
    for (auto& v : voices)
    {
        if (! v.isSounding())
            continue;
        sum += v.renderSampleAt (settings, pitchFactor, semitoneRatio, vibrato);
        // Also set when the voice went idle in this very sample, so that its last, silent sample
        // still runs through the tone control and ensemble.
        any = true;
    }
    if (any)
        finishSample (settings, sum, volume, outL, outR);
}

void StringsSection::renderSpan (const StringsSettings& settings, const float* pitchFactor,
                                 const float* semitoneOffset, const float* volume, float* outL, float* outR,
                                 int n) noexcept
{
    using stringslanes::maxSpan;
    double vibrato[maxSpan], semitoneRatio[maxSpan];
    for (int j = 0; j < n; ++j)
    {
        vibrato[j] = nextVibrato (settings);
        semitoneRatio[j] = StringsVoice::power2 (semitoneOffset[j], 12.0);
    }

    // The envelopes depend on nothing else: they run first, and tell where
    // each voice stops; the voices that play a sample at least take a lane each.
    StringsVoice* playing[numVoices];
    int laneOf[numVoices], stopAt[numVoices];
    stringslanes::Envelopes lanes;
    const int count = runEnvelopesAhead (
        voices, [] (StringsVoice& v) -> Adsr& { return v.envelope; }, n, lanes, playing, laneOf, stopAt);

    float out[stringslanes::maxVoices][maxSpan];
    if (count > 0)
    {
        const stringslanes::Inputs inputs { pitchFactor, semitoneRatio, vibrato };
        if (lanes::wideKernelsInUse())
            stringslanes::renderWithAvx2 (playing, count, settings, lanes, inputs, n, out);
        else
            stringslanes::render (playing, count, settings, lanes, inputs, n, out);
    }

    // The sum in voice order; a voice whose envelope fell idle gives a
    // silent sample as it stops.
    for (int j = 0; j < n; ++j)
    {
        float sum = 0.0f;
        bool any = false;
        for (int i = 0; i < numVoices; ++i)
        {
            // With stopAt 5, samples 0 to 4 come from the lane, sample 5 adds zero but still
            // counts as playing, and from 6 on the voice is out, just as in renderOne.
            if (j > stopAt[i])
                continue;
            sum += j < stopAt[i] ? out[laneOf[i]][j] : 0.0f;
            any = true;
        }
        if (any)
            finishSample (settings, sum, volume[j], outL + j, outR + j);
    }
}

void stringslanes::render (StringsVoice* const* voices, int count, const StringsSettings& settings,
                           const Envelopes& envelopes, const Inputs& inputs, int n, float (*out)[maxSpan]) noexcept
{
    renderLanes (voices, count, settings, envelopes, inputs, n, out);
}

#if ! TYVESSA_HAS_AVX2_KERNELS
// Used when the build has no AVX2 kernels, so that the call in renderSpan still links; it runs the
// same renderLanes as render.
void stringslanes::renderWithAvx2 (StringsVoice* const* voices, int count, const StringsSettings& settings,
                                   const Envelopes& envelopes, const Inputs& inputs, int n,
                                   float (*out)[maxSpan]) noexcept
{
    renderLanes (voices, count, settings, envelopes, inputs, n, out);
}
#endif

void StringsSection::finishSample (const StringsSettings& settings, float sum, float volume, float* outL,
                                   float* outR) noexcept
{
    // Volume 10 gives a gain of 0.16, which leaves headroom for several voices at once.
    const float m = sum * volume / 10.0f * 0.16f;

    // Two-band tone control: a shelf below 180 Hz and one above 3.5 kHz,
    // each up to 12.5 dB either way.
    if (std::abs (settings.eqLow - lastEqLow) > 0.01f)
    {
        // The pow runs only once the setting has moved by more than 0.01. A setting of 5 gives
        // 12.5 dB, a gain of about 4.22; a NaN fails the comparison and leaves the last gain in
        // place.
        lastEqLow = settings.eqLow;
        lowGain = std::pow (10.0f, settings.eqLow * 2.5f / 20.0f);
    }
    if (std::abs (settings.eqHigh - lastEqHigh) > 0.01f)
    {
        lastEqHigh = settings.eqHigh;
        highGain = std::pow (10.0f, settings.eqHigh * 2.5f / 20.0f);
    }
    lowShelfState += (m - lowShelfState) * lowSplitCoefficient;
    // The low band is scaled and the remainder added back, so a gain of 1 returns m. The high
    // shelf then works on this result.
    const float x = lowShelfState * lowGain + (m - lowShelfState);
    highShelfState += (x - highShelfState) * highSplitCoefficient;
    float y = (x - highShelfState) * highGain + highShelfState;

    if (! std::isfinite (y))
    {
        // The one-poles would otherwise hold on to a non-finite value and mute the samples that
        // follow.
        lowShelfState = highShelfState = 0.0f;
        y = 0.0f;
    }

    ensemble.on = ! settings.ensembleOff;
    ensemble.process (y, y, outL, outR);
}

// Cuts off voices in their release without a fade; held ones play on.
void StringsSection::stopReleasedVoices() noexcept
{
    for (auto& v : voices)
        if (v.isSounding() && ! v.gate)
            v.reset();
}

bool StringsSection::hasSoundingVoice() const noexcept
{
    for (const auto& v : voices)
        if (v.isSounding())
            return true;
    return false;
}
