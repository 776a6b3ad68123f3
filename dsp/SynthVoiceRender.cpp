/*
 * Produces one output sample of a synth voice per call, in three steps that must run in order.
 * beginSample advances envelopes, LFOs, pitch and oscillators and leaves the filter inputs in
 * pending; runPendingFilters turns those inputs into outputs; finishSample applies gain and
 * distortion, returns to the base rate and smooths the join to earlier sound. The last two steps
 * may only follow a beginSample that returned true. On false the sample is already complete in
 * ready, which is how idle voices and key-engine voices leave early.
 */
#include "dsp/SynthVoice.h"

#include "dsp/Declick.h"
#include "dsp/Limit.h"
#include "dsp/RationalTanh.h"
#include "dsp/SynthVoicePaths.h"
#include "dsp/VoiceNoise.h"

#include <algorithm>
#include <cmath>

using namespace synthvoice;
using dspmath::limit;

namespace
{
constexpr double twoPi = 6.283185307179586;

// The counter only matters modulo 32; keeping it small lets it run forever.
constexpr int32_t counterMask = 0x3fffffff;

// About -90 dB: a released voice whose six envelopes all lie below this is reset.
constexpr float silenceLevel = 0.00003f;

// What one LFO does to an oscillator path: semitones, octaves of cutoff, gain.
struct LfoAmounts
{
    float pitch = 0.0f;
    float filter = 0.0f;
    float gain = 1.0f;
};

// An LFO that is off returns the neutral defaults, so callers can add and multiply without a test.
// With depth 5 and output 1 the result is 1 semitone for target 0 or 2 octaves for target 1; other
// targets leave both at 0. The gain comes from amplitudeFactor whatever the target is.
LfoAmounts lfoAmounts (const Lfo& lfo, const LfoSettings& s) noexcept
{
    LfoAmounts a;
    if (! s.on)
        return a;
    const float depth = s.depth / 10.0f;
    if (s.target == 0)
        a.pitch = depth * lfo.output * 2.0f;
    else if (s.target == 1)
        a.filter = depth * lfo.output * 4.0f;
    a.gain = lfo.amplitudeFactor (s);
    return a;
}

// Depth 10 moves the width by 0.35 per unit of modulator: width 0.5 with modulator 1 gives 0.85,
// while width 0.7 would give 1.05 and is held at 0.96, so the pulse keeps both its edges.
float pulseWidthUnderCrossMod (float depth, float modulator, float width) noexcept
{
    return limit (limit (depth / 10.0f * 0.35f * modulator + width, 0.04f, 0.96f), 0.02f, 0.98f);
}

// The two shapes whose width, besides their frequency, follows cross-modulation.
bool isPulseShape (int wave) noexcept
{
    return wave == oscPulse || wave == oscPwm;
}

// The cutoff of one path in octaves above its base: envelope, keyboard,
// velocity, (filter 1 only) aftertouch and timbre, LFO, filter FM and drift.
struct FilterRefresh
{
    const SynthVoice& voice;
    const SynthSettings& settings;
    float thermal;

    // Adds up all sources in octaves, then turns the sum into one cutoff factor, so their order
    // does not matter: a sum of 1 doubles the base cutoff and -1 halves it. The modulator is
    // ignored unless fmLive is set.
    void apply (VoiceFilter& filter, float baseCutoff, const VcoPath& p, bool mainPath, float envelope,
                float lfoOctaves, bool fmLive, float modulator) const noexcept
    {
        float e = p.egIntensity * envelope;

        // Note 60 is neutral. Note 72 adds 1 octave with full tracking and 0.5 with half; lower
        // notes subtract.
        const float keyOctaves = ((float) voice.note - 60.0f) / 12.0f;
        if (p.kbdTrack == 1) // "HALF"
            e += keyOctaves * 0.5f;
        else if (p.kbdTrack > 0)
            e += keyOctaves;

        // Full amount (10) at velocity 1 opens the filter by 3.3 octaves.
        if (p.velocityToFilter > 0.001f)
            e += p.velocityToFilter / 10.0f * 3.3f * voice.velocity;

        if (mainPath)
        {
            if (settings.atVcfCutoff > 0.001f && voice.pressure > 0.001f)
                e += settings.atVcfCutoff / 10.0f * 4.0f * voice.pressure;
            if (settings.mpeTimbreCutoff > 0.001f && voice.timbre > 0.001f)
                e += settings.mpeTimbreCutoff / 10.0f * 3.5f * voice.timbre;
        }

        if (lfoOctaves != 0.0f)
            e += lfoOctaves;
        if (fmLive)
            e += p.filterFm / 10.0f * 3.5f * modulator;

        // At analogDrift 10, a driftNoise2 of 1 shifts the cutoff by 0.22 octave.
        const float drift = settings.analogDrift / 10.0f;
        if (drift > 0.001f)
            e += drift * 0.22f * voice.driftNoise2;

        // A sum this close to zero gives a factor of practically 1, so the exponential is skipped.
        const float sweep = std::abs (e) > 0.0001f ? std::exp2 (e) : 1.0f;
        const float cutoff = baseCutoff * sweep * voice.cutoffScale * settings.sagCutoffFactor;
        // Limited after the voice's own scale, so that scale cannot push the resonance out of
        // 0..1.
        const float resonance = limit (p.resonance / 10.0f * voice.resonanceScale, 0.0f, 1.0f);
        filter.set (cutoff, resonance, thermal);
    }
};
} // namespace

float SynthVoice::renderSample (const SynthSettings& settings, float pitchFactor, float semitones) noexcept
{
    float ready = 0.0f;
    if (! beginSample (settings, pitchFactor, semitones, ready))
        return ready;
    runPendingFilters();
    return finishSample();
}

// Returns true only for an analog voice that has filter work waiting in pending. On false, ready
// is the finished sample, 0 when the voice is silent.
bool SynthVoice::beginSample (const SynthSettings& settings, float pitchFactor, float semitones, float& ready) noexcept
{
    ready = 0.0f;
    if (! active)
        return false;

    // Broken modulation inputs must not reach the oscillators' phases.
    if (! (pitchFactor > 0.0f && std::isfinite (pitchFactor)))
        pitchFactor = 1.0f;
    if (! std::isfinite (semitones))
        semitones = 0.0f;

    // These voices use neither the filters nor finishSample, so the answer is false even when
    // ready holds sound.
    if (keyEngineModel != KeyModel::analog)
    {
        if (! keyEngine.active)
            reset();
        else
            ready = renderKeyEngine (settings, pitchFactor, semitones);
        return false;
    }

    return beginAnalogSample (settings, pitchFactor, semitones);
}

// Plays the key engine at a pitch ratio made from all the offsets, then applies LFO gain and the
// de-click to its main and side signals alike. The main signal is returned; the side signal is
// left in sideOut.
float SynthVoice::renderKeyEngine (const SynthSettings& settings, float pitchFactor, float semitones) noexcept
{
    // Both LFOs advance whichever is routed, so a change of route meets one that has kept running.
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
    // Everything here is in semitones, hence the 0.01 for cents: an offset of 2 with 50 cents of
    // detune makes 2.5, a ratio of about 1.155 before pitchFactor.
    const double semis = (double) semitones + pitchOffset + mod.pitch + detuneCents * 0.01;
    const double ratio = (double) pitchFactor * std::exp2 (semis / 12.0);
    float y = keyEngine.process (ratio);
    sampleCounter = (sampleCounter + 1) & counterMask;

    y *= mod.gain;
    // The side signal takes the same gain as the main one, so tremolo does not shift the balance
    // between them.
    float side = mod.gain * keyEngine.side;

    if (declickPending)
    {
        // The gap between the last output and the new signal: lastOut 0.3 and y 0.1 give 0.2. It
        // is measured after the LFO gain so that both values are at output level.
        declickOffset = lastOut - y;
        sideDeclickOffset = sideOut - side;
        declickPending = false;
    }
    y = declick::apply (y, declickOffset, declickCoeff);
    side = declick::apply (side, sideDeclickOffset, declickCoeff);

    if (! std::isfinite (y) || ! std::isfinite (side))
    {
        // The offsets are cleared along with the signals; a broken offset would otherwise spoil
        // the following samples too.
        y = side = 0.0f;
        declickOffset = sideDeclickOffset = 0.0f;
    }

    sideOut = side;
    lastOut = y;

    // The engine has let go of its last mode: the voice is free again.
    if (! keyEngine.active)
        reset();

    // The value was taken before any reset above, so the engine's last sample is still heard.
    return y;
}

// Runs everything up to the filters: control values once at the base rate, then the oscillators 1,
// 2 or 4 times. Returns false, with nothing new in pending to finish, when the voice is silent.
bool SynthVoice::beginAnalogSample (const SynthSettings& settings, float pitchFactor, float semitones) noexcept
{
    // 1. Nothing left to play: a released voice clears itself for its next note.
    if (envelopesIdle())
    {
        // While the key is held the voice stays silent but keeps its state; only a released one is
        // cleared.
        if (! gate)
            reset();
        return false;
    }

    // This path has no side signal, so an older value must not linger here.
    sideOut = 0.0f;
    // Index 0, 1 or 2 stands for 1, 2 or 4 passes per sample. A change is made before any
    // oscillator runs, so the whole sample uses one rate.
    const int wantedOversampling = std::clamp (settings.voiceOversampling, 0, 2);
    if (wantedOversampling != oversamplingIndex)
    {
        switchOversampling (wantedOversampling, settings);
    }

    // 2. Envelopes and LFOs run at the base rate.
    const float f[3] = { filterEnv1.tick(), filterEnv2.tick(), filterEnv3.tick() };
    float a[3] = { ampEnv1.tick(), ampEnv2.tick(), ampEnv3.tick() };

    // The filter envelopes count as well, because step 8 can make them the amplitude.
    const float peak = std::max ({ f[0], f[1], f[2], a[0], a[1], a[2] });
    if (! gate && peak < silenceLevel)
    {
        reset();
        return false;
    }
    if (! isActive())
        return false;

    const LfoSettings lfoSettings1 = settings.lfo1(), lfoSettings2 = settings.lfo2();
    lfo1.tick (lfoSettings1, tempo, -1.0, false);
    lfo2.tick (lfoSettings2, tempo, -1.0, false);
    // Indexed by a path's route: 0 is the neutral entry, 1 and 2 are the LFOs, so a route must
    // stay within 0..2.
    const LfoAmounts lfoByRoute[3] = { LfoAmounts {}, lfoAmounts (lfo1, lfoSettings1), lfoAmounts (lfo2, lfoSettings2) };

    const VcoPath paths[3] = { vcoPath (settings, 1), vcoPath (settings, 2), vcoPath (settings, 3) };
    LfoAmounts mod[3];
    for (int n = 0; n < 3; ++n)
        mod[n] = lfoByRoute[paths[n].route];

    // 3. Pitch and drift, every 32 samples.
    if ((sampleCounter & 31) == 0)
    {
        driftSeed = voicenoise::xorshiftLeft (driftSeed);
        const float r = voicenoise::signedUnit (driftSeed);
        // Two smoothers in a row turn the random steps into a wander. driftNoise2, the smoother of
        // the two, is what moves the filter cutoff.
        driftNoise1 += (r - driftNoise1) * driftCoeff;
        driftNoise2 += (driftNoise1 - driftNoise2) * driftCoeff;
        // The offset is taken over only here and at a note's start, so a change during a note can
        // wait up to 32 samples.
        lastSemitoneOffset = semitones;
        refreshTargetFrequency (settings);
    }
    else if (noteRefreshPending && semitones != lastSemitoneOffset)
    {
        // A note's first sample takes the offset the others play at now.
        lastSemitoneOffset = semitones;
        refreshTargetFrequency (settings);
    }
    sampleCounter = (sampleCounter + 1) & counterMask;

    // 4. Portamento, a one-pole in Hz.
    if (! (glideFrequency > 0.0))
        glideFrequency = targetFrequency;
    // Each sample covers the same fraction of the distance left: from 220 to 440 Hz with
    // glideCoeff 0.01 the first step is 2.2 Hz. At or below 0.002 the pitch jumps at once.
    if (settings.portamentoTime > 0.002f)
        glideFrequency += (targetFrequency - glideFrequency) * (double) glideCoeff;
    else
        glideFrequency = targetFrequency;

    // 5. Aftertouch vibrato; its phase stands while there is no pressure.
    float bend = pitchOffset;
    if (pressure > 0.001f && settings.atVibrato > 0.001f)
    {
        // The vibrato runs at 5.5 Hz; the substitute rate avoids dividing by zero before a sample
        // rate is set.
        vibratoPhase += (float) (5.5 / (sampleRate > 0.0 ? sampleRate : 44100.0));
        if (vibratoPhase >= 1.0f)
            vibratoPhase -= 1.0f;
        // The peak is 1.5 semitones either way at atVibrato 10 and full pressure.
        bend += std::sin ((float) twoPi * vibratoPhase) * settings.atVibrato / 10.0f * 1.5f * pressure;
    }

    const double base = (double) pitchFactor * glideFrequency;
    double hz[3];
    for (int n = 0; n < 3; ++n)
    {
        const float e = bend + mod[n].pitch;
        // Equal offsets give equal frequencies, so the previous exponential is reused. The detune
        // ratios must therefore be multiplied in a later loop, or this copy would carry the
        // neighbour's detune.
        if (n > 0 && e == bend + mod[n - 1].pitch)
            hz[n] = hz[n - 1];
        else
            hz[n] = std::abs (e) <= 0.00001f ? base : base * std::exp2 ((double) e / 12.0);
    }
    const double ratio[3] = { scaleRatio1 * detuneRatio1, scaleRatio2 * detuneRatio2, scaleRatio3 * detuneRatio3 };
    for (int n = 0; n < 3; ++n)
        hz[n] *= ratio[n];

    // 6. Cross-modulation ring (VCO2 -> VCO1, VCO3 -> VCO2, VCO1 -> VCO3) and who has to run.
    const float x1 = limit (pressure * settings.atCrossMod + settings.crossMod, 0.0f, 10.0f);
    const float x2 = limit (settings.vco2CrossMod, 0.0f, 10.0f);
    const float x3 = limit (settings.vco3CrossMod, 0.0f, 10.0f);
    // Each filter is modulated by the next oscillator round the ring: filter 1 by VCO2, filter 2
    // by VCO3, filter 3 by VCO1.
    const bool fmOn[3] = { settings.filterFm > 0.001f, settings.vco2FilterFm > 0.001f, settings.vco3FilterFm > 0.001f };
    const bool subOn = settings.subLevel > 0.01f;
    // An oscillator that is switched off still runs when something reads it, here VCO1's
    // cross-modulation or filter 1's FM.
    const bool vco2Runs = settings.vco2On || x1 > 0.001f || fmOn[0];
    const bool vco3Runs = settings.vco3On || x2 > 0.001f || fmOn[1];
    const bool sync = settings.hardSync && vco2Runs;
    // VCO1 is also needed as sync master and as the phase reference of the sub-oscillator.
    const bool vco1Runs = settings.vco1On || sync || subOn || x3 > 0.001f || fmOn[2];

    // Cross-modulation moves the widths sample by sample; without it they
    // go back to the set ones.
    vco1.pulseWidth = pulseWidth1;
    if (vco2Runs)
        vco2.pulseWidth = pulseWidth2;
    if (vco3Runs)
        vco3.pulseWidth = pulseWidth3;

    // 7. Filter coefficients: every 8 samples, every sample under filter FM,
    //    and on the first sample of a note or after a rate change.
    const float thermal = limit (settings.vcfThermal / 10.0f, 0.0f, 1.0f);
    const FilterRefresh refresh { *this, settings, thermal };
    // The counter has already advanced, so the test is for 1: a sample that began at a multiple of
    // 8 passes, which includes those that have just renewed the drift.
    const bool onCadence = (sampleCounter & 7) == 1;
    const bool firstSample = noteRefreshPending;
    noteRefreshPending = false;

    // The oscillators run further down, so filter FM uses their output from the previous sample.
    const bool fmLive1 = fmOn[0] && lastVco2 != 0.0f;
    if (fmLive1 || onCadence || firstSample)
        refresh.apply (filter1, baseCutoff1, paths[0], true, f[0], mod[0].filter, fmLive1, lastVco2);
    // With a shared filter only filter 1 runs, so the other two need no coefficients.
    if (! sharedFilter)
    {
        const bool fmLive2 = fmOn[1] && lastVco3 != 0.0f;
        if (fmLive2 || (vco2Runs && (onCadence || firstSample)))
            refresh.apply (filter2, baseCutoff2, paths[1], false, f[1], mod[1].filter, fmLive2, lastVco3);
        const bool fmLive3 = fmOn[2] && lastVco1 != 0.0f;
        if (fmLive3 || (vco3Runs && (onCadence || firstSample)))
            refresh.apply (filter3, baseCutoff3, paths[2], false, f[2], mod[2].filter, fmLive3, lastVco1);
    }

    // 8. "Envelope" amplitude follows a shaped copy of the filter envelope;
    //    "Gate" keeps the 1.5 ms gate.
    for (int n = 0; n < 3; ++n)
        if (paths[n].vcaEgMode != 1)
            a[n] = (0.72f * f[n] + 0.28f) * f[n];

    // Without cross-modulation the frequency holds for all passes and is set once; otherwise the
    // loop below sets it on each pass.
    if (x1 <= 0.001f)
        vco1.setFrequency (hz[0]);
    if (x2 <= 0.001f && vco2Runs)
        vco2.setFrequency (hz[1]);
    if (x3 <= 0.001f && vco3Runs)
        vco3.setFrequency (hz[2]);

    // Per-sample constants of the oversampled loop.
    const int factor = 1 << oversamplingIndex;
    const bool warp = settings.warpAmount > 0.001f;
    const int warpMode = std::clamp (settings.warpMode, 0, 2);
    const int subDivision = settings.subOctave == 1 ? 4 : 2; // "-2 OCT" or one octave down
    // The sub-oscillator is heard through path 1, so that path must run for it even with VCO1
    // switched off.
    const bool runPath1 = settings.vco1On || subOn;

    // The later steps receive no settings, so whatever they need from them is copied here.
    PendingFilters& job = pending;
    job.samples = factor;
    job.shared = sharedFilter;
    job.thermal = thermal;
    job.mode[0] = settings.vcfMode;
    job.mode[1] = paths[1].vcfMode;
    job.mode[2] = paths[2].vcfMode;
    job.run[0] = sharedFilter || runPath1;
    job.run[1] = ! sharedFilter && settings.vco2On;
    job.run[2] = ! sharedFilter && settings.vco3On;
    // With a shared filter only this gain is used: path 1's envelope and LFO then shape the whole
    // mix.
    job.gain[0] = a[0] * mod[0].gain;
    job.gain[1] = a[1] * mod[1].gain;
    job.gain[2] = a[2] * mod[2].gain;
    job.highPass[0] = settings.hpfCutoff > 16.0f;
    job.highPass[1] = paths[1].hpfCutoff > 16.0f;
    job.highPass[2] = paths[2].hpfCutoff > 16.0f;
    job.level = oscNorm * velocity;
    job.strike = settings.hammerStrike > 0.001f;

    for (int k = 0; k < factor; ++k)
    {
        if (x1 > 0.001f)
        {
            // The modulator counts in octaves: depth 10 and a modulator of 1 raise the pitch by
            // 3.5 octaves, about 11.3 times. The result is always positive, so modulation never
            // reverses the phase.
            vco1.setFrequency (hz[0] * (double) std::exp2 (x1 / 10.0f * 3.5f * lastVco2));
            if (isPulseShape (paths[0].wave))
                vco1.pulseWidth = pulseWidthUnderCrossMod (x1, lastVco2, pulseWidth1);
        }
        if (x2 > 0.001f)
        {
            vco2.setFrequency (hz[1] * (double) std::exp2 (x2 / 10.0f * 3.5f * lastVco3));
            if (isPulseShape (paths[1].wave))
                vco2.pulseWidth = pulseWidthUnderCrossMod (x2, lastVco3, pulseWidth2);
        }
        if (x3 > 0.001f)
        {
            vco3.setFrequency (hz[2] * (double) std::exp2 (x3 / 10.0f * 3.5f * lastVco1));
            if (isPulseShape (paths[2].wave))
                vco3.pulseWidth = pulseWidthUnderCrossMod (x3, lastVco1, pulseWidth3);
        }

        float h = 0.0f;
        bool wrapped = false;
        double wrapFraction = 0.0;
        // Kept from before the tick, because the tick may wrap the phase while subCycle still
        // counts the old cycle. The sub-oscillator needs the two to match.
        const double phaseBefore = vco1.phase;
        const double incrementBefore = vco1.phaseIncrement;
        if (vco1Runs)
            h = vco1.tick (false, 0.0, &wrapped, &wrapFraction);
        // Warping comes before h is stored, so VCO3's cross-modulation and filter 3's FM hear the
        // warped wave as well.
        if (warp)
            h = waveWarp (warpState, h, settings.warpAmount, warpMode);

        const float l = vco2Runs ? vco2.tick (sync && wrapped, sync ? wrapFraction : 0.0, nullptr, nullptr) : 0.0f;
        const float m = vco3Runs ? vco3.tick (false, 0.0, nullptr, nullptr) : 0.0f;
        // Read by the next pass's cross-modulation and the next sample's filter FM. This delay of
        // one pass is what lets the three oscillators modulate each other in a circle.
        lastVco1 = h;
        lastVco2 = l;
        lastVco3 = m;

        // The sub-oscillator is phase-locked one or two octaves below VCO1,
        // so it follows VCO1's sync and cross-modulation.
        float o = 0.0f;
        if (subOn)
        {
            // Going from two octaves down to one can leave a count of 2 or 3, which is folded
            // back: 3 becomes 1.
            if (subCycle >= subDivision)
                subCycle %= subDivision;
            // The phase is derived afresh on each pass, so it cannot slip against VCO1: two
            // octaves down, cycle 3 and phase 0.5 give 3.5 / 4 = 0.875.
            const double p = ((double) subCycle + phaseBefore) / subDivision;
            subOsc.phase = p - std::floor (p);
            subOsc.phaseIncrement = std::max (0.0, incrementBefore / subDivision);
            o = subOsc.tick (false, 0.0, nullptr, nullptr) * subLevel * 1.35f;
            if (wrapped)
                subCycle = (subCycle + 1) % subDivision;
        }

        // What each running filter takes in this sub-sample.
        if (sharedFilter)
        {
            job.input[0][k] = o + (settings.vco1On ? h : 0.0f) + (settings.vco2On ? 0.95f * l : 0.0f)
                              + (settings.vco3On ? 0.95f * m : 0.0f);
        }
        else
        {
            job.input[0][k] = o + (settings.vco1On ? h : 0.0f);
            // VCO2 may be running only as a modulator; run[1] is then false and this input is
            // never filtered or heard.
            job.input[1][k] = 0.95f * l;
            job.input[2][k] = 0.95f * m;
        }
    }

    return true;
}

// A path that does not run keeps stale values in its output, so finishSample has to check run
// before reading one.
void SynthVoice::runPendingFilters() noexcept
{
    for (int n = 0; n < 3; ++n)
        if (pending.run[n])
            runPendingFilter (n);
}

// The sub-samples go through in time order, since each result depends on the state the filter kept
// from the one before.
void SynthVoice::runPendingFilter (int index) noexcept
{
    VoiceFilter& f = filter (index);
    for (int k = 0; k < pending.samples; ++k)
        pending.output[index][k] = f.process (pending.input[index][k], pending.mode[index], pending.thermal);
}

// Advances the high-passes, strike, saturator and decimators by one sample's worth, so it must be
// called exactly once for each beginSample that returned true.
float SynthVoice::finishSample() noexcept
{
    const PendingFilters& job = pending;
    const int factor = job.samples;

    // Four is the largest factor, from oversampling index 2.
    float samples[4];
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
            const float x = barkGain * w;
            // Adds a square-law part that keeps the sign: with barkAmount 1, an x of 1 becomes 1.2
            // and -1 becomes -1.2, before the tanh rounds it off.
            const float y = std::abs (x) * (0.2f * barkAmount * x) + x;
            w = rationalTanh (y) * barkNorm;
        }

        // Drive, a class-B style notch around zero, and the output saturator.
        w *= driveGain;
        // At zero the gain falls to 1 - crossoverAmount, and it recovers quickly: with amount 1, a
        // w of 0.1 already passes about 94 %.
        if (crossoverAmount > 0.0001f)
            w *= 1.0f - crossoverAmount * std::exp (-280.0f * w * w);

        // Saturating at the raised rate lets the decimators below remove much of the added
        // harmonics before they can fold back.
        samples[k] = outputSaturator.process (w + squareAmount * w * std::abs (w)) * 1.15f * driveMakeup;
    }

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
        // Two halvings in a row. The first decimator takes both pairs, earlier pair first, because
        // it carries state between calls.
        const float p = decimator4xFirst.process (samples[0], samples[1]);
        const float q = decimator4xFirst.process (samples[2], samples[3]);
        r = decimator4xSecond.process (p, q);
    }

    // 10. De-click the join to whatever the voice played before.
    if (declickPending)
    {
        // Measured after decimation, so it compares two values at the base rate, as they leave the
        // voice.
        declickOffset = lastOut - r;
        declickPending = false;
    }
    r = declick::apply (r, declickOffset, declickCoeff);

    // A state broken beyond the filters' own repair starts again from silence.
    if (! std::isfinite (r))
    {
        clearFilterChain();
        // Makes the next sample recompute the filter coefficients at once instead of waiting for
        // the 8-sample cadence.
        noteRefreshPending = true;
        declickOffset = 0.0f;
        r = 0.0f;
    }

    // Stored after the repair, so the next de-click always starts from a finite value.
    lastOut = r;
    return r;
}
