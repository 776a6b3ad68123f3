#include "dsp/synth/SynthVoice.h"

#include "dsp/core/Declick.h"
#include "dsp/core/Limit.h"
#include "dsp/synth/SynthVoiceModulation.h"
#include "dsp/core/RationalTanh.h"
#include "dsp/synth/SynthVoicePaths.h"
#include "dsp/core/VoiceNoise.h"

#include <algorithm>
#include <cmath>

using namespace synthvoice;
using dspmath::limit;

namespace
{
constexpr double twoPi = 6.283185307179586;

// The counter only matters modulo 32; keeping it small lets it run forever.
constexpr int32_t counterMask = 0x3fffffff;

constexpr float silenceLevel = 0.00003f;

// Where the crossover notch's exponential no longer moves a float factor of 1.
constexpr float crossoverReach = -40.0f;

float pulseWidthUnderCrossMod (float depth, float modulator, float width) noexcept
{
    return limit (limit (depth / 10.0f * 0.35f * modulator + width, 0.04f, 0.96f), 0.02f, 0.98f);
}

bool isPulseShape (int wave) noexcept
{
    return wave == oscPulse || wave == oscPwm;
}

} // namespace

float SynthVoice::renderSample (const SynthSettings& settings, float pitchFactor, float semitones) noexcept
{
    float ready = 0.0f;
    if (! beginSample (settings, pitchFactor, semitones, ready))
        return ready;
    if (pendingOscillators.waiting) // an owner's voice played on its own
    {
        saturateOscillatorsAlone();
        finishOscillators();
    }
    runPendingFilters();
    return finishSample();
}

bool SynthVoice::beginSample (const SynthSettings& settings, float pitchFactor, float semitones, float& ready) noexcept
{
    return beginSampleWith (settings, nullptr, pitchFactor, semitones, ready);
}

bool SynthVoice::beginSample (const SynthSettings& settings, const synthvoice::AnalogSettings& paths,
                              float pitchFactor, float semitones, float& ready) noexcept
{
    return beginSampleWith (settings, &paths, pitchFactor, semitones, ready);
}

bool SynthVoice::beginSampleWith (const SynthSettings& settings, const synthvoice::AnalogSettings* paths,
                                  float pitchFactor, float semitones, float& ready) noexcept
{
    ready = 0.0f;
    if (! active)
        return false;

    // Broken modulation inputs must not reach the oscillators' phases.
    if (! (pitchFactor > 0.0f && std::isfinite (pitchFactor)))
        pitchFactor = 1.0f;
    if (! std::isfinite (semitones))
        semitones = 0.0f;

    if (keyEngineModel != KeyModel::analog)
    {
        if (! keyEngine.active)
            reset();
        else
            ready = renderKeyEngine (settings, pitchFactor, semitones);
        return false;
    }

    if (paths != nullptr)
        return beginAnalogSample (settings, *paths, pitchFactor, semitones);
    return beginAnalogSample (settings, analogReading.of (settings), pitchFactor, semitones);
}

float SynthVoice::renderKeyEngine (const SynthSettings& settings, float pitchFactor, float semitones) noexcept
{
    const LfoSettings lfoSettings1 = settings.lfo1(), lfoSettings2 = settings.lfo2();
    lfo1.tick (lfoSettings1, tempo, -1.0, false);
    lfo2.tick (lfoSettings2, tempo, -1.0, false);

    // The key engine follows VCO1's LFO route; a filter target has nothing to move.
    LfoAmounts mod;
    const int route = lfoRoute (settings.vco1LfoRoute, settings.vco1LfoOn);
    if (route == 1)
        mod = lfoAmounts (lfo1, lfoSettings1);
    else if (route == 2)
        mod = lfoAmounts (lfo2, lfoSettings2);

    lastSemitoneOffset = semitones;
    const double semis = (double) semitones + pitchOffset + mod.pitch + detuneCents * 0.01;
    const double ratio = (double) pitchFactor * std::exp2 (semis / 12.0);
    float y = keyEngine.process (ratio);
    sampleCounter = (sampleCounter + 1) & counterMask;

    y *= mod.gain;
    float side = mod.gain * keyEngine.side;

    if (declickPending)
    {
        declickOffset = lastOut - y;
        sideDeclickOffset = sideOut - side;
        declickPending = false;
    }
    y = declick::apply (y, declickOffset, declickCoeff);
    side = declick::apply (side, sideDeclickOffset, declickCoeff);

    if (! std::isfinite (y) || ! std::isfinite (side))
    {
        y = side = 0.0f;
        declickOffset = sideDeclickOffset = 0.0f;
    }

    sideOut = side;
    lastOut = y;

    // The engine has let go of its last mode: the voice is free again.
    if (! keyEngine.active)
        reset();

    return y;
}

// Reads no sagCutoffFactor: AnalogReading keeps a reading across changes of it.
synthvoice::AnalogSettings::AnalogSettings (const SynthSettings& s) noexcept
    : paths { vcoPath (s, 1), vcoPath (s, 2), vcoPath (s, 3) }, lfo1 (s.lfo1()), lfo2 (s.lfo2())
{
    crossMod2 = limit (s.vco2CrossMod, 0.0f, 10.0f);
    crossMod3 = limit (s.vco3CrossMod, 0.0f, 10.0f);
    fmOn[0] = s.filterFm > 0.001f;
    fmOn[1] = s.vco2FilterFm > 0.001f;
    fmOn[2] = s.vco3FilterFm > 0.001f;
    subOn = s.subLevel > 0.01f;
    thermal = limit (s.vcfThermal / 10.0f, 0.0f, 1.0f);
    drift = s.analogDrift / 10.0f;
    warp = s.warpAmount > 0.001f;
    warpMode = std::clamp (s.warpMode, 0, 2);
    subDivision = s.subOctave == 1 ? 4 : 2; // "-2 OCT" or one octave down
    lfoReachesAPath = false;
    for (const VcoPath& p : paths)
        lfoReachesAPath = lfoReachesAPath || (p.route == 1 && lfo1.on) || (p.route == 2 && lfo2.on);
}

bool SynthVoice::beginAnalogSample (const SynthSettings& settings, const synthvoice::AnalogSettings& paths,
                                    float pitchFactor, float semitones) noexcept
{
    // 1. Nothing left to play: a released voice clears itself for its next note.
    if (envelopesIdle())
    {
        if (! gate)
            reset();
        return false;
    }

    sideOut = 0.0f;
    // What followOversampling asks besides the factor holds here: the voice
    // sounds, on the analog path.
    const int wantedOversampling = std::clamp (settings.voiceOversampling, 0, 2);
    if (wantedOversampling != oversamplingIndex)
        switchOversampling (wantedOversampling, settings);

    // 2. Envelopes and LFOs run at the base rate.
    const float f[3] = { filterEnv1.tick(), filterEnv2.tick(), filterEnv3.tick() };
    float a[3] = { ampEnv1.tick(), ampEnv2.tick(), ampEnv3.tick() };

    // Kept in the voice: a fresh record would be cleared in every sample,
    // and the control writes every field this sample reads.
    synthvoice::AnalogControl& c = control;
    if (! controlSample (settings, paths, pitchFactor, semitones, f, a, envelopesIdle(), c, true))
        return false;
    return analogSampleAfterControl (settings, paths, c);
}

void SynthVoice::refreshFilters (const SynthSettings& settings, const synthvoice::AnalogSettings& paths,
                                 const synthvoice::AnalogControl& c) noexcept
{
    const float modulators[3] = { lastVco2, lastVco3, lastVco1 };
    for (int n = 0; n < (sharedFilter ? 1 : 3); ++n)
    {
        const bool fmLive = synthvoice::filterFmLive (paths, n, modulators[n]);
        if (fmLive || c.refreshDue[n])
            filter (n).set (filterCutoff (n, settings, c.octaves[n], c.driftOctaves, fmLive, modulators[n]),
                            c.resonance[n], paths.thermal);
    }
}

bool SynthVoice::analogSampleAfterControl (const SynthSettings& settings, const synthvoice::AnalogSettings& paths,
                                           const synthvoice::AnalogControl& c) noexcept
{
    // 3. Filter coefficients: every 8 samples, every sample under live
    //    filter FM, and on the first sample of a note or after a rate change.
    refreshFilters (settings, paths, c);

    // Per-sample constants of the oversampled loop.
    const int factor = 1 << oversamplingIndex;

    PendingFilters& job = pending;
    job.samples = factor;
    job.shared = sharedFilter;
    job.thermal = paths.thermal;
    job.mode[0] = settings.vcfMode;
    job.mode[1] = paths.paths[1].vcfMode;
    job.mode[2] = paths.paths[2].vcfMode;
    synthvoice::filterPathsThatRun (settings, paths.subOn, sharedFilter, job.run);
    for (int n = 0; n < 3; ++n)
    {
        job.gain[n] = c.gain[n];
        job.highPass[n] = paths.paths[n].hpfCutoff > 16.0f;
    }
    job.level = oscNorm * velocity;
    job.strike = settings.hammerStrike > 0.001f;

    oscillatorsAfterControl (settings, paths, c, factor);
    return true;
}

bool SynthVoice::analogSampleLikeLast (const SynthSettings& settings, const synthvoice::AnalogSettings& paths,
                                       const synthvoice::AnalogControl& c) noexcept
{
    for (int n = 0; n < 3; ++n)
        pending.gain[n] = c.gain[n];
    oscillatorsAfterControl (settings, paths, c, 1);
    return true;
}

[[gnu::always_inline]] inline void SynthVoice::oscillatorsAfterControl (const SynthSettings& settings,
                                                                        const synthvoice::AnalogSettings& paths,
                                                                        const synthvoice::AnalogControl& c,
                                                                        int factor) noexcept
{
    // Cross-modulation moves the widths sample by sample; without it they
    // go back to the set ones.
    vco1.pulseWidth = pulseWidth1;
    if (c.runs[1])
        vco2.pulseWidth = pulseWidth2;
    if (c.runs[2])
        vco3.pulseWidth = pulseWidth3;

    const float x1 = c.crossMod[0], x2 = c.crossMod[1], x3 = c.crossMod[2];
    if (x1 <= 0.001f)
        vco1.setFrequency (c.hz[0]);
    if (x2 <= 0.001f && c.runs[1])
        vco2.setFrequency (c.hz[1]);
    if (x3 <= 0.001f && c.runs[2])
        vco3.setFrequency (c.hz[2]);

    for (int k = 0; k < factor; ++k)
    {
        if (x1 > 0.001f)
        {
            vco1.setFrequency (c.hz[0] * (double) std::exp2 (x1 / 10.0f * 3.5f * lastVco2));
            if (isPulseShape (paths.paths[0].wave))
                vco1.pulseWidth = pulseWidthUnderCrossMod (x1, lastVco2, pulseWidth1);
        }
        if (x2 > 0.001f)
        {
            vco2.setFrequency (c.hz[1] * (double) std::exp2 (x2 / 10.0f * 3.5f * lastVco3));
            if (isPulseShape (paths.paths[1].wave))
                vco2.pulseWidth = pulseWidthUnderCrossMod (x2, lastVco3, pulseWidth2);
        }
        if (x3 > 0.001f)
        {
            vco3.setFrequency (c.hz[2] * (double) std::exp2 (x3 / 10.0f * 3.5f * lastVco1));
            if (isPulseShape (paths.paths[2].wave))
                vco3.pulseWidth = pulseWidthUnderCrossMod (x3, lastVco1, pulseWidth3);
        }

        tickOscillatorsToSaturators (settings, paths, c);
        if (ownerSaturatesOscillators && factor == 1)
            return; // the owner saturates them and calls finishOscillators
        saturateOscillatorsAlone();
        finishOscillatorSubSample (k);
    }
}

// Inlined into its one caller: it runs for every sample of every voice.
[[gnu::always_inline]] inline void SynthVoice::tickOscillatorsToSaturators (const SynthSettings& settings,
                                                                            const synthvoice::AnalogSettings& paths,
                                                                            const synthvoice::AnalogControl& c) noexcept
{
    PendingOscillators& o = pendingOscillators;
    o.waiting = true;
    o.warp = paths.warp;
    o.warpMode = paths.warpMode;
    o.warpAmount = settings.warpAmount;
    o.sub = paths.subOn;
    o.on[0] = settings.vco1On;
    o.on[1] = settings.vco2On;
    o.on[2] = settings.vco3On;
    for (int n = 0; n < 4; ++n)
    {
        o.rest[n] = Oscillator::Rest::done;
        o.value[n] = 0.0f;
    }

    // Only the oscillators' phases link them within a sub-sample (VCO1's
    // wrap syncs VCO2 and steps the sub-oscillator), so each can go up to
    // its saturator before any other's output is known.
    bool wrapped = false;
    double wrapFraction = 0.0;
    const double phaseBefore = vco1.phase;
    const double incrementBefore = vco1.phaseIncrement;
    if (c.runs[0])
        o.rest[0] = vco1.beginTick (false, 0.0, &wrapped, &wrapFraction, o.value[0]);

    const bool sync = c.sync;
    if (c.runs[1])
        o.rest[1] = vco2.beginTick (sync && wrapped, sync ? wrapFraction : 0.0, nullptr, nullptr, o.value[1]);
    if (c.runs[2])
        o.rest[2] = vco3.beginTick (false, 0.0, nullptr, nullptr, o.value[2]);

    // The sub-oscillator is phase-locked one or two octaves below VCO1,
    // so it follows VCO1's sync and cross-modulation.
    if (paths.subOn)
    {
        const int subDivision = paths.subDivision;
        if (subCycle >= subDivision)
            subCycle %= subDivision;
        // The division is by 2 or 4, so the product with its reciprocal
        // is the same number, without the wait for a division.
        const double perCycle = subDivision == 4 ? 0.25 : 0.5;
        const double p = ((double) subCycle + phaseBefore) * perCycle;
        subOsc.phase = p - std::floor (p);
        subOsc.phaseIncrement = std::max (0.0, incrementBefore * perCycle);
        o.rest[3] = subOsc.beginTick (false, 0.0, nullptr, nullptr, o.value[3]);
        if (wrapped)
            subCycle = (subCycle + 1) % subDivision;
    }
}

void SynthVoice::saturateOscillatorsAlone() noexcept
{
    PendingOscillators& o = pendingOscillators;
    for (int n = 0; n < 4; ++n)
        if (o.rest[n] == Oscillator::Rest::saturate)
            o.value[n] = oscillator (n).saturator.process (o.value[n]);
}

void SynthVoice::finishOscillators() noexcept
{
    finishOscillatorSubSample (0);
}

[[gnu::always_inline]] inline void SynthVoice::finishOscillatorSubSample (int k) noexcept
{
    PendingOscillators& o = pendingOscillators;
    o.waiting = false;
    float h = vco1.finishTick (o.rest[0], o.value[0]);
    if (o.warp)
        h = waveWarp (warpState, h, o.warpAmount, o.warpMode);
    const float l = vco2.finishTick (o.rest[1], o.value[1]);
    const float m = vco3.finishTick (o.rest[2], o.value[2]);
    lastVco1 = h;
    lastVco2 = l;
    lastVco3 = m;
    const float s = o.sub ? subOsc.finishTick (o.rest[3], o.value[3]) * subLevel * 1.35f : 0.0f;

    // What each running filter takes in this sub-sample.
    PendingFilters& job = pending;
    if (sharedFilter)
    {
        job.input[0][k] = s + (o.on[0] ? h : 0.0f) + (o.on[1] ? 0.95f * l : 0.0f) + (o.on[2] ? 0.95f * m : 0.0f);
    }
    else
    {
        job.input[0][k] = s + (o.on[0] ? h : 0.0f);
        job.input[1][k] = 0.95f * l;
        job.input[2][k] = 0.95f * m;
    }
}

void SynthVoice::followOversampling (const SynthSettings& settings) noexcept
{
    const int wanted = std::clamp (settings.voiceOversampling, 0, 2);
    if (wanted != oversamplingIndex && active && keyEngineModel == KeyModel::analog && ! envelopesIdle())
        switchOversampling (wanted, settings);
}

void SynthVoice::refreshPitch (const SynthSettings& settings, float semitones) noexcept
{
    driftSeed = voicenoise::xorshiftLeft (driftSeed);
    const float r = voicenoise::signedUnit (driftSeed);
    driftNoise1 += (r - driftNoise1) * driftCoeff;
    driftNoise2 += (driftNoise1 - driftNoise2) * driftCoeff;
    lastSemitoneOffset = semitones;
    refreshTargetFrequency (settings);
}

[[gnu::always_inline]] inline bool SynthVoice::controlSample (const SynthSettings& settings,
                                                              const synthvoice::AnalogSettings& paths,
                                                              float pitchFactor, float semitones, const float f[3],
                                                              float a[3], bool idleAfterTick,
                                                              synthvoice::AnalogControl& c,
                                                              bool resetWhenSilent) noexcept
{
    const float peak = std::max ({ f[0], f[1], f[2], a[0], a[1], a[2] });
    if (! gate && peak < silenceLevel)
    {
        // A caller that renders a span after its controls still needs the
        // signal path for the samples before this one; it resets at the end.
        if (resetWhenSilent)
            reset();
        else
            active = false;
        return false;
    }
    if (! active || idleAfterTick)
        return false;

    // A switched-off LFO only rests at 0, so the call is spared.
    if (paths.lfo1.on)
        lfo1.tick (paths.lfo1, tempo, -1.0, false);
    else
        lfo1.output = 0.0f;
    if (paths.lfo2.on)
        lfo2.tick (paths.lfo2, tempo, -1.0, false);
    else
        lfo2.output = 0.0f;
    LfoAmounts mod[3];
    if (paths.lfoReachesAPath)
    {
        const LfoAmounts lfoByRoute[3] = { LfoAmounts {}, lfoAmounts (lfo1, paths.lfo1),
                                           lfoAmounts (lfo2, paths.lfo2) };
        for (int n = 0; n < 3; ++n)
            mod[n] = lfoByRoute[paths.paths[n].route];
    }

    // Pitch and drift, every 32 samples.
    if ((sampleCounter & 31) == 0)
    {
        refreshPitch (settings, semitones);
    }
    else if (noteRefreshPending && semitones != lastSemitoneOffset)
    {
        // A note's first sample takes the offset the others play at now.
        lastSemitoneOffset = semitones;
        refreshTargetFrequency (settings);
    }
    sampleCounter = (sampleCounter + 1) & counterMask;

    // Portamento, a one-pole in Hz.
    if (! (glideFrequency > 0.0))
        glideFrequency = targetFrequency;
    if (settings.portamentoTime > 0.002f)
        glideFrequency += (targetFrequency - glideFrequency) * (double) glideCoeff;
    else
        glideFrequency = targetFrequency;

    // Aftertouch vibrato; its phase stands while there is no pressure.
    float bend = pitchOffset;
    if (pressure > 0.001f && settings.atVibrato > 0.001f)
    {
        vibratoPhase += (float) (5.5 / (sampleRate > 0.0 ? sampleRate : 44100.0));
        if (vibratoPhase >= 1.0f)
            vibratoPhase -= 1.0f;
        bend += std::sin ((float) twoPi * vibratoPhase) * settings.atVibrato / 10.0f * 1.5f * pressure;
    }

    const float lfoPitch[3] = { mod[0].pitch, mod[1].pitch, mod[2].pitch };
    const double ratio[3] = { scaleRatio1 * detuneRatio1, scaleRatio2 * detuneRatio2, scaleRatio3 * detuneRatio3 };
    const double base = (double) pitchFactor * glideFrequency;
    if (lfoPitch[0] == 0.0f && lfoPitch[1] == 0.0f && lfoPitch[2] == 0.0f && std::abs (bend) <= 0.00001f)
    {
        // Nothing bends the paths (the usual case): pathFrequencies would
        // leave each at the base times its ratio. Its stores, read back in
        // pairs, stall on the store-to-load forwarding in every sample.
        for (int n = 0; n < 3; ++n)
            c.hz[n] = base * ratio[n];
    }
    else
    {
        pathFrequencies (base, bend, lfoPitch, ratio, c.hz);
    }

    // Cross-modulation ring (VCO2 -> VCO1, VCO3 -> VCO2, VCO1 -> VCO3) and who has to run.
    const float x1 = limit (pressure * settings.atCrossMod + settings.crossMod, 0.0f, 10.0f);
    c.crossMod[0] = x1;
    c.crossMod[1] = paths.crossMod2;
    c.crossMod[2] = paths.crossMod3;
    c.runs[1] = settings.vco2On || x1 > 0.001f || paths.fmOn[0];
    c.runs[2] = settings.vco3On || paths.crossMod2 > 0.001f || paths.fmOn[1];
    c.sync = settings.hardSync && c.runs[1];
    c.runs[0] = settings.vco1On || c.sync || paths.subOn || paths.crossMod3 > 0.001f || paths.fmOn[2];

    // Filter refreshes by the cadence and at a note start; filter FM adds
    // more once the modulators are known. The cutoff is summed in octaves:
    // envelope, keyboard, velocity, (filter 1 only) aftertouch and timbre,
    // LFO, then filter FM and drift.
    const bool onCadence = (sampleCounter & 7) == 1;
    const bool firstSample = noteRefreshPending;
    noteRefreshPending = false;
    const bool due = onCadence || firstSample;
    c.driftOctaves = synthvoice::driftOctaves (paths.drift, driftNoise2);

    for (int n = 0; n < (sharedFilter ? 1 : 3); ++n)
    {
        c.refreshDue[n] = n == 0 ? due : (c.runs[n] && due);
        if (! (c.refreshDue[n] || paths.fmOn[n]))
            continue;

        const VcoPath& p = paths.paths[n];
        float e = p.egIntensity * f[n];
        // Worked out here rather than once for all paths: most samples
        // refresh no filter and need no quotient.
        if (p.kbdTrack > 0)
        {
            const float keyOctaves = ((float) note - 60.0f) / 12.0f;
            e += p.kbdTrack == 1 ? keyOctaves * 0.5f : keyOctaves; // 1 "HALF"
        }
        if (p.velocityToFilter > 0.001f)
            e += p.velocityToFilter / 10.0f * 3.3f * velocity;
        if (n == 0)
        {
            if (settings.atVcfCutoff > 0.001f && pressure > 0.001f)
                e += settings.atVcfCutoff / 10.0f * 4.0f * pressure;
            if (settings.mpeTimbreCutoff > 0.001f && timbre > 0.001f)
                e += settings.mpeTimbreCutoff / 10.0f * 3.5f * timbre;
        }
        if (mod[n].filter != 0.0f)
            e += mod[n].filter;
        c.octaves[n] = e;
        c.resonance[n] = limit (p.resonance / 10.0f * resonanceScale, 0.0f, 1.0f);
    }

    // "Envelope" amplitude follows a shaped copy of the filter envelope;
    // "Gate" keeps the 1.5 ms gate.
    for (int n = 0; n < 3; ++n)
    {
        if (paths.paths[n].vcaEgMode != 1)
            a[n] = (0.72f * f[n] + 0.28f) * f[n];
        c.gain[n] = a[n] * mod[n].gain;
    }
    return true;
}

bool SynthVoice::analogControl (const SynthSettings& settings, const synthvoice::AnalogSettings& paths,
                                float pitchFactor, float semitones, const float f[3], float a[3],
                                bool idleAfterTick, synthvoice::AnalogControl& c, bool resetWhenSilent) noexcept
{
    return controlSample (settings, paths, pitchFactor, semitones, f, a, idleAfterTick, c, resetWhenSilent);
}

float SynthVoice::filterCutoff (int n, const SynthSettings& settings, float octaves, float driftOctaves, bool fmLive,
                                float modulator) const noexcept
{
    const float e = synthvoice::cutoffOctaves (n, settings, octaves, driftOctaves, fmLive, modulator);
    const float sweep = synthvoice::sweepMovesCutoff (e) ? std::exp2 (e) : 1.0f;
    const float base = n == 0 ? baseCutoff1 : (n == 1 ? baseCutoff2 : baseCutoff3);
    return synthvoice::sweptCutoff (base, sweep, cutoffScale, settings);
}

void SynthVoice::recoverFromBrokenOutput() noexcept
{
    clearFilterChain();
    noteRefreshPending = true;
    declickOffset = 0.0f;
}

void SynthVoice::runPendingFilters() noexcept
{
    for (int n = 0; n < 3; ++n)
        if (pending.run[n])
            runPendingFilter (n);
}

void SynthVoice::runPendingFilter (int index) noexcept
{
    VoiceFilter& f = filter (index);
    for (int k = 0; k < pending.samples; ++k)
        pending.output[index][k] = f.process (pending.input[index][k], pending.mode[index], pending.thermal);
}

float SynthVoice::finishSample() noexcept
{
    float x[4], y[4];
    const int factor = saturatorInput (x);
    for (int k = 0; k < factor; ++k)
        y[k] = outputSaturator.process (x[k]);
    return finishSaturated (y);
}

int SynthVoice::saturatorInput (float (&x)[4]) noexcept
{
    const PendingFilters& job = pending;
    const int factor = job.samples;

    for (int k = 0; k < factor; ++k)
    {
        float w;
        if (job.shared)
        {
            float y = job.output[0][k];
            if (job.highPass[0])
                y = highPass1.process (y);
            w = y * job.gain[0];
        }
        else
        {
            float t = 0.0f, u = 0.0f, v = 0.0f;
            if (job.run[0])
            {
                t = job.output[0][k];
                if (job.highPass[0])
                    t = highPass1.process (t);
            }
            if (job.run[1])
            {
                u = job.output[1][k];
                if (job.highPass[1])
                    u = highPass2.process (u);
            }
            if (job.run[2])
            {
                v = job.output[2][k];
                if (job.highPass[2])
                    v = highPass3.process (v);
            }
            w = t * job.gain[0] + u * job.gain[1] + v * job.gain[2];
        }

        w *= job.level;

        // The strike's levels already carry the velocity.
        if (job.strike)
            w += strike.tick();

        if (bark)
        {
            const float g = barkGain * w;
            const float bent = std::abs (g) * (0.2f * barkAmount * g) + g;
            w = rationalTanh (bent) * barkNorm;
        }

        // Drive, a class-B style notch around zero, and what the output
        // saturator takes.
        w *= driveGain;
        if (crossoverAmount > 0.0001f)
        {
            // Beyond the notch the exponential is below 1e-17 and the factor
            // rounds to exactly 1.
            const float z = -280.0f * w * w;
            if (z > crossoverReach)
                w *= 1.0f - crossoverAmount * std::exp (z);
        }

        x[k] = w + squareAmount * w * std::abs (w);
    }
    return factor;
}

float SynthVoice::finishSaturated (const float (&y)[4]) noexcept
{
    const int factor = pending.samples;
    float samples[4];
    for (int k = 0; k < factor; ++k)
        samples[k] = y[k] * 1.15f * driveMakeup;

    // 9. Back to the base rate.
    float r;
    if (factor == 1)
    {
        r = samples[0];
    }
    else if (factor == 2)
    {
        r = decimator2x.process (samples[0], samples[1]);
    }
    else
    {
        const float p = decimator4xFirst.process (samples[0], samples[1]);
        const float q = decimator4xFirst.process (samples[2], samples[3]);
        r = decimator4xSecond.process (p, q);
    }

    // 10. De-click the join to whatever the voice played before.
    if (declickPending)
    {
        declickOffset = lastOut - r;
        declickPending = false;
    }
    r = declick::apply (r, declickOffset, declickCoeff);

    // A state broken beyond the filters' own repair starts again from silence.
    if (! std::isfinite (r))
    {
        recoverFromBrokenOutput();
        r = 0.0f;
    }

    lastOut = r;
    return r;
}
