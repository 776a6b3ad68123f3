#include "dsp/synth/SynthVoice.h"

#include "dsp/core/CircuitAge.h"
#include "dsp/core/Declick.h"
#include "dsp/core/Limit.h"
#include "dsp/synth/SynthVoicePaths.h"
#include "dsp/synth/SynthVoiceTolerance.h"
#include "dsp/core/Temperament.h"
#include "dsp/core/VoicePan.h"
#include "dsp/oscillators/WavetableBank.h"
#include "dsp/settings/SettingsConversions.h"

#include <algorithm>
#include <cmath>

using namespace synthvoice;
using SettingsConversions::usableRate;
using dspmath::limit;

namespace
{
constexpr double pi = 3.141592653589793;

// Enough constant input for the decimators' slowest allpass to settle.
constexpr int decimatorSettlingSamples = 192;

// Release times reach held and releasing notes at once; the attack and
// decay scales stay those of the note start. A voice cut without a tail
// keeps its quick release (the note start clears it).
void setFilterEnvelope (Adsr& env, const VcoPath& p, float attackScale, float decayScale) noexcept
{
    env.setParameters (p.attack * attackScale, p.decay * decayScale, p.sustain, p.release * decayScale);
}

void setAmpEnvelope (Adsr& env, const VcoPath& p, float decayScale) noexcept
{
    env.setParameters (0.0012f, 0.01f, 1.0f, p.release * decayScale);
}
} // namespace

float velocityCurve (float velocity, int curve) noexcept
{
    const float v = velocity > 0.0f ? std::min (velocity, 1.0f) : 0.0f;
    if (curve == 0)
        return std::pow (v, 1.45f);
    if (curve == 2)
        return std::pow (v, 0.65f);
    return v;
}

SynthVoice::SynthVoice() noexcept
{
    ampEnv1.gateMode = ampEnv2.gateMode = ampEnv3.gateMode = true;
}

void SynthVoice::prepare (double newSampleRate) noexcept
{
    sampleRate = usableRate (newSampleRate);
    setOversampling (oversamplingIndex);
    declickCoeff = declick::coefficient (sampleRate);

    // Both tables are built by their first user; make sure that is not the audio thread.
    WarpTable::instance();
    WavetableBank::get();
}

void SynthVoice::applyVoiceSlot (int slot) noexcept
{
    const int i = std::clamp (slot, 0, numVoiceSlots - 1);
    const VoiceTolerance& t = voiceTolerances[i];
    pitchOffsetCents = t.pitchOffsetCents;
    cutoffTolerance = t.cutoff;
    resonanceTolerance = t.resonance;
    attackTolerance = t.attack;
    decayTolerance = t.decay;
    pulseWidthOffset = t.pulseWidthOffset;
    panPosition = t.panPosition;
    driftRate = t.driftRate;

    lfo1.reseed (voiceLfo1Seed (i));
    lfo2.reseed (voiceLfo2Seed (i));
    driftSeed = voiceDriftSeed (i);
}

void SynthVoice::setOversampling (int index) noexcept
{
    oversamplingIndex = std::clamp (index, 0, 2);
    const int factor = 1 << oversamplingIndex;
    const double rate = usableRate (sampleRate);
    const double runningRate = rate * factor;

    // The oscillators' drift noise moves at the same pace in seconds at any
    // factor: every 8th sample of the base rate. Updated every 8th tick of the
    // oversampled rate it wandered 2 or 4 times as fast, a noise skirt round
    // every harmonic that made 4x sound worse than 2x.
    for (Oscillator* osc : { &vco1, &vco2, &vco3, &subOsc })
    {
        osc->prepare (runningRate);
        osc->driftInterval = 8 * factor;
    }

    for (VoiceFilter* f : { &filter1, &filter2, &filter3 })
    {
        f->prepare (rate);
        f->setOversampling ((float) factor);
    }

    for (HighPassBiquad* h : { &highPass1, &highPass2, &highPass3 })
        h->prepare (runningRate);

    // The noise colour's corner depends on the oscillator rate.
    vco1.noiseColourCache = -1.0f;

    for (Adsr* env : { &filterEnv1, &filterEnv2, &filterEnv3, &ampEnv1, &ampEnv2, &ampEnv3 })
    {
        env->sampleRate = rate;
        env->updateCoefficients();
    }
    ampEnv1.gateMode = ampEnv2.gateMode = ampEnv3.gateMode = true;

    lfo1.prepare (rate);
    lfo2.prepare (rate);

    decimator2x.reset();
    decimator4xFirst.reset();
    decimator4xSecond.reset();
    outputSaturator.reset();
}

void SynthVoice::switchOversampling (int index, const SynthSettings& settings) noexcept
{
    // Mid-note: everything tied to the running rate is set again at once.
    // The filter states are signal levels at any rate, so they carry on.
    const VoiceFilter filtersBefore[3] = { filter1, filter2, filter3 };
    const HighPassBiquad highPassesBefore[3] = { highPass1, highPass2, highPass3 };
    setOversampling (index);
    HighPassBiquad* const highPasses[3] = { &highPass1, &highPass2, &highPass3 };
    for (int n = 0; n < 3; ++n)
    {
        filter (n).takeSignalState (filtersBefore[n]);
        highPasses[n]->z1 = highPassesBefore[n].z1;
        highPasses[n]->z2 = highPassesBefore[n].z2;
    }

    // The decimators the new factor uses settle on the level just played
    // instead of rising from silence; the de-click fades what is left.
    for (int i = 0; i < decimatorSettlingSamples; ++i)
    {
        if (oversamplingIndex == 1)
        {
            decimator2x.process (lastOut, lastOut);
        }
        else if (oversamplingIndex == 2)
        {
            decimator4xFirst.process (lastOut, lastOut);
            decimator4xSecond.process (lastOut, lastOut);
        }
    }
    declickPending = true;

    applyRateDependentSettings (settings);
    noteRefreshPending = true;
}

void SynthVoice::startNote (int newNote, float newVelocity, const SynthSettings& settings, uint64_t stamp,
                            float unisonDetuneCents, float unisonGainL, float unisonGainR, float newUnisonGain,
                            int newChannel) noexcept
{
    channel = newChannel;
    declickPending = true;
    active = true;
    note = newNote;
    velocity = velocityCurve (newVelocity, settings.velocityCurve);
    noteStamp = stamp;
    gate = true;
    pressure = pitchOffset = timbre = 0.0f;
    vibratoPhase = (float) (((note % 8) + 8) % 8) * 0.125f;
    sampleCounter = 0;
    detuneCents = unisonDetuneCents;

    // A plain note places itself by its voice slot, unless there is no spread.
    if (unisonDetuneCents == 0.0f && newUnisonGain == 1.0f)
    {
        if (! (settings.unisonSpread > 0.001f))
        {
            gainL = gainR = voicepan::centre;
        }
        else
        {
            const float spread = limit (settings.unisonSpread / 10.0f, 0.0f, 1.0f);
            voicepan::place (note, limit (spread * 0.5f * panPosition, -0.65f, 0.65f), gainL, gainR);
        }
    }
    else
    {
        gainL = unisonGainL;
        gainR = unisonGainR;
    }
    unisonGain = newUnisonGain;

    if (! (settings.portamentoTime >= 0.002f))
        glideFrequency = -1.0;

    if (settings.assignMode == 1 || note < 53 || settings.subLevel > 0.01f)
    {
        vco1.phase = 0.0;
        subOsc.phase = 0.0;
        subCycle = 0;
    }

    const float age = circuitAgeFactor (settings.circuitAge);
    const float drift = settings.analogDrift / 10.0f;
    const float a = std::max (1.0f + (attackTolerance - 1.0f) * age, 0.1f);
    attackScale = a * (1.0f + 0.12f * drift * (a - 1.0f));
    decayScale = std::max (1.0f + (decayTolerance - 1.0f) * age, 0.1f);

    // Levels are kept, so a stolen voice rises from where it stands.
    Adsr* const filterEnvs[3] = { &filterEnv1, &filterEnv2, &filterEnv3 };
    Adsr* const ampEnvs[3] = { &ampEnv1, &ampEnv2, &ampEnv3 };
    for (int n = 0; n < 3; ++n)
    {
        const VcoPath p = vcoPath (settings, n + 1);
        setFilterEnvelope (*filterEnvs[n], p, attackScale, decayScale);
        filterEnvs[n]->start();
        ampEnvs[n]->gateMode = true;
        setAmpEnvelope (*ampEnvs[n], p, decayScale);
        ampEnvs[n]->start();
    }

    lfo1.restart (settings.lfo1Retrigger);
    lfo2.restart (settings.lfo2Retrigger);
    sampleCounter = 1;

    keyEngineModel = std::clamp (settings.keyEngine, 0, 2);

    // The strike's rate must be the one the render will run at.
    if (keyEngineModel == KeyModel::analog && std::clamp (settings.voiceOversampling, 0, 2) != oversamplingIndex)
        setOversampling (settings.voiceOversampling);

    // The note sounds at its own pitch from its first sample, and the
    // strike is tuned to it.
    refreshTargetFrequency (settings);
    noteRefreshPending = true;

    if (settings.hammerStrike > 0.001f)
    {
        const double f = targetFrequency > 10.0 ? targetFrequency : 440.0 * std::exp2 ((note - 69) / 12.0);
        const bool bright = settings.vco1Wave == 12 || settings.vco1Wave == 13 || settings.tineBark > 2.0f;
        strike.trigger (velocity, (float) f, settings.hammerStrike, bright, usableRate (sampleRate) * (1 << oversamplingIndex));
    }

    if (keyEngineModel != KeyModel::analog)
        strikeKeyEngine (settings);
    else
        keyEngine.clear();

    updateParameters (settings);
}

void SynthVoice::strikeKeyEngine (const SynthSettings& settings) noexcept
{
    const double t = temperamentOffset (note, settings.temperament);
    const double rate = sampleRate > 1000.0 ? sampleRate : 44100.0;
    keyEngine.startNote (keyEngineModel, 440.0 * std::exp2 ((t + note - 69.0) / 12.0), settings.hammerStrike,
                         settings.tineBark, settings.keyTone, settings.keyDecay, settings.keyUnison,
                         std::clamp (velocity, 0.0f, 1.0f), note, rate);
}

void SynthVoice::retrigger (int newNote, const SynthSettings& settings, float newVelocity) noexcept
{
    if (newVelocity > 0.0f)
        velocity = velocityCurve (newVelocity, settings.velocityCurve);
    returnToNote (newNote, settings);
}

void SynthVoice::returnToNote (int newNote, const SynthSettings& settings) noexcept
{
    note = newNote;
    gate = true;

    // A struck key has no pitch to glide: its modes belong to the old key,
    // so a move to another key strikes that key, joined by the de-click.
    if (keyEngineModel != KeyModel::analog)
    {
        strikeKeyEngine (settings);
        active = true;
        declickPending = true;
    }

    if (! (settings.portamentoTime >= 0.002f))
        glideFrequency = -1.0;
    sampleCounter = 1;
    updateParameters (settings);
    refreshTargetFrequency (settings);
    noteRefreshPending = true;
}

void SynthVoice::stopNote (bool allowTailOff) noexcept
{
    gate = false;

    if (keyEngineModel != KeyModel::analog)
        keyEngine.damp();

    for (Adsr* env : { &filterEnv1, &filterEnv2, &filterEnv3, &ampEnv1, &ampEnv2, &ampEnv3 })
    {
        if (env->isIdle())
            continue;
        if (allowTailOff)
            env->noteOff();
        else
            env->hardStop();
    }
}

void SynthVoice::refreshTargetFrequency (const SynthSettings& settings) noexcept
{
    ageFactor = circuitAgeFactor (settings.circuitAge);
    tuningOffset = note >= 0 ? temperamentOffset (note, settings.temperament) : 0.0f;

    const float d = settings.analogDrift / 10.0f;
    const float cents = ageFactor * pitchOffsetCents * (1.6f * d + 0.4f) + (16.0f * d + 1.2f) * driftNoise2
                        + detuneCents;
    const double semis = (double) note - 69.0 + (double) tuningOffset + (double) lastSemitoneOffset;
    if (! (semis == refreshSemitones))
    {
        refreshSemitones = semis;
        refreshKeyRatio = std::exp2 (semis / 12.0);
    }
    const double f = 440.0 * refreshKeyRatio * std::exp2 ((double) cents / 1200.0);

    // A broken setting keeps the last good pitch.
    if (f > 0.0 && std::isfinite (f))
        targetFrequency = f;
}

void SynthVoice::applySubShape (const SynthSettings& settings) noexcept
{
    if (settings.subWave == 1) // "SIN"
    {
        subOsc.shape = subOsc.type = oscSine;
    }
    else
    {
        subOsc.shape = subOsc.type = oscPulse;
        subOsc.pulseWidth = settings.subWave == 2 ? 0.25f : 0.5f; // "PLS 25%" or "SQR"
    }
}

void SynthVoice::updateParameters (const SynthSettings& settings) noexcept
{
    const VcoPath paths[3] = { vcoPath (settings, 1), vcoPath (settings, 2), vcoPath (settings, 3) };

    ageFactor = circuitAgeFactor (settings.circuitAge);

    scaleRatio1 = footageRatio (paths[0].scale);
    scaleRatio2 = footageRatio (paths[1].scale);
    scaleRatio3 = footageRatio (paths[2].scale);

    // +-50 cents at the ends of the knob.
    detuneRatio1 = std::exp2 ((double) paths[0].detune * 50.0 / 1200.0);
    detuneRatio2 = std::exp2 ((double) paths[1].detune * 50.0 / 1200.0);
    detuneRatio3 = std::exp2 ((double) paths[2].detune * 50.0 / 1200.0);

    const double rate = usableRate (sampleRate);
    glideCoeff = settings.portamentoTime > 0.002f
                     ? (float) (1.0 - std::exp (-1.0 / (rate * (double) settings.portamentoTime)))
                     : 1.0f;

    tuningOffset = note >= 0 ? temperamentOffset (note, settings.temperament) : 0.0f;

    float* const widths[3] = { &pulseWidth1, &pulseWidth2, &pulseWidth3 };
    for (int n = 0; n < 3; ++n)
        *widths[n] = limit (0.5f - 0.45f * paths[n].pulseWidth + ageFactor * pulseWidthOffset, 0.05f, 0.95f);

    resonanceScale = std::max ((resonanceTolerance - 1.0f) * ageFactor + 1.0f, 0.2f);
    cutoffScale = std::max ((cutoffTolerance - 1.0f) * ageFactor + 1.0f, 0.1f);

    driftCoeff = std::min (32.0f * driftRate / 0.05f * 0.00012f, 1.0f);

    subLevel = settings.subLevel / 10.0f;

    const int switchedOn = (settings.vco1On ? 1 : 0) + (settings.vco2On ? 1 : 0) + (settings.vco3On ? 1 : 0);
    oscNorm = 1.0f / std::sqrt ((float) std::max (1, switchedOn));

    const float crossover = settings.vcaCrossover / 10.0f;
    squareAmount = settings.driveMode == 0 ? 0.012f + 0.01f * crossover : 0.04f + 0.03f * crossover;
    crossoverAmount = 0.045f * crossover;

    followSmoothedSettings (settings);

    // Paths set alike share filter 1; the comparison is on the raw fields,
    // where an open (negative) value counts as alike.
    auto matches = [&settings] (bool on, float cutoff, float reso, int mode, int kbd, float velToFilter,
                                int vcaMode, float egInt, float hpf, float fm, float att, float dec, float sus, float rel,
                                bool solo, int route, bool lfoOn) {
        if (! on)
            return true;
        auto alike = [] (auto value, auto main) { return value < 0 || value == main; };
        return alike (cutoff, settings.vcfCutoff) && alike (reso, settings.vcfResonance)
               && alike (mode, settings.vcfMode) && alike (kbd, settings.vcfKbdTrack)
               && alike (velToFilter, settings.velocityToFilter) && alike (vcaMode, settings.vcaEgMode)
               && (egInt < -900.0f || egInt == settings.vcfEgIntensity)
               && (hpf < 0.0f || hpf == settings.hpfCutoff || (hpf <= 16.0f && settings.hpfCutoff <= 16.0f))
               && fm <= 0.001f && alike (att, settings.egAttack) && alike (dec, settings.egDecay)
               && alike (sus, settings.egSustain) && alike (rel, settings.egRelease) && ! solo
               && route == settings.vco1LfoRoute && lfoOn == settings.vco1LfoOn;
    };
    const SynthSettings& s = settings;
    sharedFilter = matches (s.vco2On, s.vco2VcfCutoff, s.vco2VcfResonance, s.vco2VcfMode, s.vco2VcfKbdTrack,
                            s.vco2VelocityToFilter, s.vco2VcaEgMode, s.vco2VcfEgIntensity, s.vco2HpfCutoff,
                            s.vco2FilterFm, s.vco2EgAttack, s.vco2EgDecay, s.vco2EgSustain, s.vco2EgRelease,
                            s.vco2SoloRelease, s.vco2LfoRoute, s.vco2LfoOn)
                   && matches (s.vco3On, s.vco3VcfCutoff, s.vco3VcfResonance, s.vco3VcfMode, s.vco3VcfKbdTrack,
                               s.vco3VelocityToFilter, s.vco3VcaEgMode, s.vco3VcfEgIntensity, s.vco3HpfCutoff,
                               s.vco3FilterFm, s.vco3EgAttack, s.vco3EgDecay, s.vco3EgSustain, s.vco3EgRelease,
                               s.vco3SoloRelease, s.vco3LfoRoute, s.vco3LfoOn)
                   && s.filterFm <= 0.001f;

    Oscillator* const oscillators[3] = { &vco1, &vco2, &vco3 };
    for (int n = 0; n < 3; ++n)
    {
        Oscillator& osc = *oscillators[n];
        osc.shape = std::clamp (paths[n].wave, 0, 47);
        osc.type = std::min (osc.shape, (int32_t) oscSine);
        osc.pwmRate = limit (paths[n].pwmSpeed, 0.05f, 20.0f);
        osc.pwmDepth = limit (paths[n].pulseWidth, 0.0f, 1.0f);
    }

    applyRateDependentSettings (settings);

    // The sub only sounds with its level up, but keeping its shape current
    // spares the render a check every sample.
    applySubShape (settings);

    // Pickup bark: only hard playing drives the pickup into its bark. The
    // velocity changes only at a note start or move, and both come here.
    const float barkDrive = std::max (velocity - 0.22f, 0.0f) * 1.2820513f;
    bark = settings.tineBark > 0.01f && barkDrive > 0.001f;
    barkAmount = bark ? std::pow (barkDrive, 1.45f) * settings.tineBark / 10.0f : 0.0f;
    barkGain = 2.85f * barkAmount + 1.0f;
    barkNorm = 1.0f / ((barkGain - 1.0f) * 0.38f + 1.0f);

    Adsr* const filterEnvs[3] = { &filterEnv1, &filterEnv2, &filterEnv3 };
    Adsr* const ampEnvs[3] = { &ampEnv1, &ampEnv2, &ampEnv3 };
    for (int n = 0; n < 3; ++n)
    {
        if (! filterEnvs[n]->isIdle())
            setFilterEnvelope (*filterEnvs[n], paths[n], attackScale, decayScale);
        if (! ampEnvs[n]->isIdle())
            setAmpEnvelope (*ampEnvs[n], paths[n], decayScale);
    }
}

void SynthVoice::followSmoothedSettings (const SynthSettings& settings) noexcept
{
    // Each value is converted only when it moved; a NaN is converted every
    // time and lands where the conversion puts it.
    const float cutoff1 = settings.vcfCutoff + settings.cutoffFine; // the fine control acts on filter 1 only
    const float cutoff2 = inherit (settings.vco2VcfCutoff, settings.vcfCutoff);
    const float cutoff3 = inherit (settings.vco3VcfCutoff, settings.vcfCutoff);
    if (! (cutoff1 == cutoffKnob1))
        baseCutoff1 = cutoffHz (cutoffKnob1 = cutoff1);
    if (! (cutoff2 == cutoffKnob2))
        baseCutoff2 = cutoffHz (cutoffKnob2 = cutoff2);
    if (! (cutoff3 == cutoffKnob3))
        baseCutoff3 = cutoffHz (cutoffKnob3 = cutoff3);

    if (! (settings.vcfDrive == driveKnob))
    {
        driveKnob = settings.vcfDrive;
        const float drive = settings.vcfDrive / 10.0f;
        driveGain = 1.85f * drive + 0.65f;
        driveMakeup = 1.0f / std::sqrt (std::max (0.85f * drive + 1.0f, 0.01f));
    }
}

void SynthVoice::applyRateDependentSettings (const SynthSettings& settings) noexcept
{
    // Noise colour: a one-pole from 20 kHz (0) down to 200 Hz (1).
    float colour = settings.noiseColor;
    if (colour > 1.0f)
        colour /= 10.0f;
    if (std::abs (colour - vco1.noiseColourCache) >= 0.001f)
    {
        vco1.noiseColourCache = colour;
        const double corner = 20000.0 * std::exp2 (-6.643856 * (double) limit (colour, 0.0f, 1.0f));
        vco1.noiseCoefficient = (float) std::clamp (1.0 - std::exp (-2.0 * pi * corner / vco1.sampleRate), 0.001, 1.0);
    }

    // A cutoff of 16 Hz or less leaves the high-pass out of the path.
    if (settings.hpfCutoff > 16.0f)
        highPass1.set (settings.hpfCutoff);
    if (settings.vco2HpfCutoff > 16.0f)
        highPass2.set (settings.vco2HpfCutoff);
    if (settings.vco3HpfCutoff > 16.0f)
        highPass3.set (settings.vco3HpfCutoff);
}

bool SynthVoice::isActive() const noexcept
{
    if (! active)
        return false;
    return keyEngineModel != KeyModel::analog ? keyEngine.active : ! envelopesIdle();
}

void SynthVoice::clearFilterChain() noexcept
{
    filter1.reset();
    filter2.reset();
    filter3.reset();
    highPass1.reset();
    highPass2.reset();
    highPass3.reset();
    decimator2x.reset();
    decimator4xFirst.reset();
    decimator4xSecond.reset();
    outputSaturator.reset();
}

void SynthVoice::clearSignalPath() noexcept
{
    clearFilterChain();
    warpState = WarpState {};
    strike = HammerStrike {};

    for (Adsr* env : { &filterEnv1, &filterEnv2, &filterEnv3, &ampEnv1, &ampEnv2, &ampEnv3 })
    {
        env->level = 0.0f;
        env->stage = Adsr::idle;
    }
}

void SynthVoice::reset() noexcept
{
    gate = false;
    clearSignalPath();
    keyEngine.reset();
    lastOut = declickOffset = sideOut = sideDeclickOffset = 0.0f;
    declickPending = false;
    noteRefreshPending = false;
    sampleCounter = 0;
    subCycle = 0;
    active = false;
}

void SynthVoice::clear() noexcept
{
    for (Oscillator* osc : { &vco1, &vco2, &vco3, &subOsc })
        osc->clear();

    clearSignalPath();

    for (Lfo* lfo : { &lfo1, &lfo2 })
    {
        lfo->reset();
        lfo->randomValue = 0.0f;
    }

    glideFrequency = -1.0;
    lastOut = declickOffset = sideOut = sideDeclickOffset = 0.0f;
    lastVco1 = lastVco2 = lastVco3 = 0.0f;
    declickPending = false;
    noteRefreshPending = false;
    note = -1;
    velocity = 0.0f;
    driftNoise1 = driftNoise2 = 0.0f;
    detuneCents = 0.0f;
    gainL = gainR = 0.7071f;
    unisonGain = 1.0f;
}
