#pragma once

#include "dsp/core/Adsr.h"
#include "dsp/core/FilterCoefficients.h"
#include "dsp/core/HalfbandDecimator.h"
#include "dsp/synth/KeyEngine.h"
#include "dsp/core/Lfo.h"
#include "dsp/oscillators/Oscillator.h"
#include "dsp/synth/SynthVoiceControl.h"
#include "dsp/filters/VoiceFilter.h"
#include "dsp/oscillators/WaveWarp.h"
#include "dsp/settings/SettingsBlocks.h"

#include <cstdint>
#include <limits>

// SYNTH_VEL_CURVE: 0 "SOFT" v^1.45, 2 "HARD" v^0.65, otherwise linear; the
// velocity is clamped to 0..1 first.
float velocityCurve (float velocity, int curve) noexcept;

// One voice of the synth section. The analog path runs three oscillators and
// a sub-oscillator through per-oscillator filters and envelopes, oversampled
// 1x, 2x or 4x; the key-engine path plays the modal tine or grand piano
// instead. Both end in the same de-click. The voice reads only the settings
// block its owner passes; owners write the public fields directly where
// they need to (pressure, pitch offset, timbre, the tolerance row).
struct SynthVoice
{
    double sampleRate = 44100.0; // base rate of renderSample
    Oscillator vco1, vco2, vco3, subOsc;
    VoiceFilter filter1, filter2, filter3;
    HighPassBiquad highPass1, highPass2, highPass3;
    HalfbandDecimator decimator2x;
    HalfbandDecimator decimator4xFirst, decimator4xSecond;
    AdaaTanh outputSaturator;
    int32_t oversamplingIndex = 1; // 0, 1, 2 for 1x, 2x, 4x
    Adsr filterEnv1, filterEnv2, filterEnv3;
    Adsr ampEnv1, ampEnv2, ampEnv3; // always in gate mode
    Lfo lfo1, lfo2;
    WarpState warpState;
    HammerStrike strike;
    KeyEngine keyEngine;
    int32_t keyEngineModel = 0; // KeyModel, fixed at note start

    // The voice slot's tolerance row (see SynthVoiceTolerance.h).
    float pitchOffsetCents = 0.0f;
    float cutoffTolerance = 1.0f, resonanceTolerance = 1.0f;
    float attackTolerance = 1.0f, decayTolerance = 1.0f;
    float pulseWidthOffset = 0.0f;
    float panPosition = 0.0f; // -1..1
    float driftRate = 0.05f;

    float lastVco1 = 0.0f, lastVco2 = 0.0f, lastVco3 = 0.0f; // modulation sources, one sub-sample old
    float lastOut = 0.0f;
    float declickOffset = 0.0f;
    float sideOut = 0.0f; // stereo side signal of the key engine, 0 on the analog path
    float sideDeclickOffset = 0.0f;
    float declickCoeff = 0.993f;
    bool declickPending = false;
    float driftNoise1 = 0.0f, driftNoise2 = 0.0f;
    uint32_t driftSeed = 0x082a1c35u;
    double glideFrequency = -1.0; // not above 0: jump to the target
    int32_t subCycle = 0;
    int32_t note = -1;
    int32_t channel = 1;
    float velocity = 0.0f; // after the velocity curve
    uint64_t noteStamp = 0;
    bool gate = false;
    float pressure = 0.0f;    // aftertouch 0..1
    float pitchOffset = 0.0f; // semitones, per-channel bend
    float timbre = 0.0f;      // 0..1
    float vibratoPhase = 0.0f;
    float detuneCents = 0.0f;
    float gainL = 0.7071f, gainR = 0.7071f;
    float unisonGain = 1.0f;
    float attackScale = 1.0f, decayScale = 1.0f;
    float ageFactor = 1.0f;
    double scaleRatio1 = 1.0, scaleRatio2 = 1.0, scaleRatio3 = 1.0;
    double detuneRatio1 = 1.0, detuneRatio2 = 1.0, detuneRatio3 = 1.0;
    float glideCoeff = 1.0f;
    float tuningOffset = 0.0f; // semitones, from the temperament
    float pulseWidth1 = 0.5f, pulseWidth2 = 0.5f, pulseWidth3 = 0.5f;
    float cutoffScale = 1.0f, resonanceScale = 1.0f;
    float driftCoeff = 0.00384f;
    double targetFrequency = 440.0;
    // The note's semitones from A4 at the last pitch refresh and 2^(them / 12):
    // a held note refreshes with the same semitones, whose power is kept
    // rather than worked out again. NaN until the first refresh.
    double refreshSemitones = std::numeric_limits<double>::quiet_NaN(), refreshKeyRatio = 1.0;
    float driveGain = 0.65f;
    float driveMakeup = 1.0f;
    float subLevel = 0.0f;
    float oscNorm = 1.0f;
    float squareAmount = 0.012f;
    float crossoverAmount = 0.0f;
    bool bark = false; // the pickup bark, set with the velocity
    float barkAmount = 0.0f, barkGain = 1.0f, barkNorm = 1.0f;
    float baseCutoff1 = 1000.0f, baseCutoff2 = 1000.0f, baseCutoff3 = 1000.0f;
    // The knob values the base cutoffs and the drive were last derived from.
    // NaN until the first derivation.
    float cutoffKnob1 = std::numeric_limits<float>::quiet_NaN(), cutoffKnob2 = std::numeric_limits<float>::quiet_NaN();
    float cutoffKnob3 = std::numeric_limits<float>::quiet_NaN(), driveKnob = std::numeric_limits<float>::quiet_NaN();
    bool sharedFilter = true;
    bool active = false;
    int32_t sampleCounter = 0;

    // The host tempo the voice's tempo-synced LFOs run at; the owner passes
    // the host's (a voice used alone keeps 120 BPM). The voice LFOs follow
    // the tempo but never lock to the host position.
    double tempo = 120.0;

    // The semitone offset of the last pitch refresh, so that a note started
    // between two refreshes begins at the pitch the others are playing at.
    float lastSemitoneOffset = 0.0f;
    // Set at a note start or move: the next sample takes the current
    // semitone offset and sets every filter, whatever the refresh cadence.
    bool noteRefreshPending = false;

    SynthVoice() noexcept;

    // A voice used on its own: the rate (44100 when not positive), the
    // oversampling it has and the de-click time. Builds the shared tables
    // if nobody has yet.
    void prepare (double newSampleRate) noexcept;

    // Gives the voice slot's tolerance row and its LFO and drift seeds.
    void applyVoiceSlot (int slot) noexcept;

    // 0, 1, 2 for 1x, 2x, 4x (clamped). Also valid in the middle of a note.
    void setOversampling (int index) noexcept;

    void startNote (int newNote, float newVelocity, const SynthSettings& settings, uint64_t stamp,
                    float unisonDetuneCents, float unisonGainL, float unisonGainR, float newUnisonGain,
                    int newChannel) noexcept;

    // Legato move of a sounding voice to another note: nothing restarts;
    // a velocity of 0 keeps the current one.
    void retrigger (int newNote, const SynthSettings& settings, float newVelocity) noexcept;

    // A mono group falling back to a key still held: like retrigger, but the
    // velocity stays.
    void returnToNote (int newNote, const SynthSettings& settings) noexcept;

    // Key release. Without tail-off every envelope releases within a few ms.
    void stopNote (bool allowTailOff) noexcept;

    // Everything that depends only on the settings; once per block while
    // the voice sounds.
    void updateParameters (const SynthSettings& settings) noexcept;

    // The settings the engine smooths per sample that the voice derives
    // values from (the cutoffs and the drive): the owner calls this at least
    // every 16 samples, so that a knob move reaches the filters as a ramp.
    void followSmoothedSettings (const SynthSettings& settings) noexcept;

    // One mono sample at the base rate. pitchFactor is a frequency ratio
    // applied every sample; semitoneOffset joins the note at the pitch refresh.
    float renderSample (const SynthSettings& settings, float pitchFactor, float semitoneOffset) noexcept;

    // n samples of renderSample, in spans that run through the side-by-side
    // renderer (the same samples, within its rounding). pitchFactor and
    // semitoneOffset hold a value per sample.
    void renderBlock (const SynthSettings& settings, const float* pitchFactor, const float* semitoneOffset, float* out,
                      int n) noexcept;

    // The key-engine path of renderSample.
    float renderKeyEngine (const SynthSettings& settings, float pitchFactor, float semitoneOffset) noexcept;

    // renderSample in three steps, so that an owner of many voices can run
    // all their filters side by side (VoiceFilter::processSideBySide):
    // beginSample runs everything before the filters; when it returns false
    // the sample is final and in `ready`. Otherwise the filter inputs wait in
    // `pending`, the owner runs the filters of pending.run (or calls
    // runPendingFilters) into pending.output, and finishSample returns the
    // sample. The three steps give exactly what renderSample gives.
    bool beginSample (const SynthSettings& settings, float pitchFactor, float semitoneOffset, float& ready) noexcept;
    // The same, for an owner that keeps the analog path's reading of one
    // settings block (AnalogSettings (settings)) across many samples rather
    // than deriving it again in every one.
    bool beginSample (const SynthSettings& settings, const synthvoice::AnalogSettings& paths, float pitchFactor,
                      float semitoneOffset, float& ready) noexcept;
    void runPendingFilters() noexcept;
    void runPendingFilter (int index) noexcept; // filter1 .. filter3 as 0 .. 2
    float finishSample() noexcept;
    // finishSample in two halves around the output saturator, so that an
    // owner of many voices can run their saturators side by side:
    // saturatorInput fills what the saturator takes in each sub-sample and
    // returns their count (pending.samples); finishSaturated takes what
    // outputSaturator gave for them and returns the sample.
    int saturatorInput (float (&x)[4]) noexcept;
    float finishSaturated (const float (&y)[4]) noexcept;

    // The control of one analog base-rate sample after its envelopes (f,
    // a: their values, a is shaped in place; idleAfterTick: all six went
    // idle), up to its oscillators. False when the sample is silent: the
    // voice has stopped (and reset itself when released; with
    // !resetWhenSilent it only goes inactive, for a caller that still
    // renders the samples before this one to reset it afterwards).
    bool analogControl (const SynthSettings& settings, const synthvoice::AnalogSettings& paths, float pitchFactor,
                        float semitones, const float f[3], float a[3], bool idleAfterTick,
                        synthvoice::AnalogControl& c, bool resetWhenSilent = true) noexcept;

    // The pitch refresh analogControl runs every 32 samples: the drift
    // noise moves on, and the target frequency follows it and the semitone
    // offset given. Out of line, so that a side-by-side control that runs
    // the rest of the sample itself rounds as the voice does.
    void refreshPitch (const SynthSettings& settings, float semitones) noexcept;

    // The rest of an analog sample after its control c (as analogControl
    // gave it, or an owner that runs the control a span at a time): filter
    // refreshes, pulse widths, frequencies, and the oscillators, up to where
    // beginSample leaves them. Always true: the sample waits for its filters.
    bool analogSampleAfterControl (const SynthSettings& settings, const synthvoice::AnalogSettings& paths,
                                   const synthvoice::AnalogControl& c) noexcept;

    // analogSampleAfterControl for a sample that follows one it ran on
    // (at the base rate) and refreshes no filter, without filter FM: its
    // filter job stays the last sample's but for the gains, which c brings.
    // Only c's frequencies, cross-modulation, runs, sync and gains are read.
    bool analogSampleLikeLast (const SynthSettings& settings, const synthvoice::AnalogSettings& paths,
                               const synthvoice::AnalogControl& c) noexcept;

    // The filter refreshes of analogSampleAfterControl alone: by c's
    // cadence, and under live filter FM.
    void refreshFilters (const SynthSettings& settings, const synthvoice::AnalogSettings& paths,
                         const synthvoice::AnalogControl& c) noexcept;

    // A sounding analog voice takes the oversampling its settings ask for
    // (renderSample does so at every sample).
    void followOversampling (const SynthSettings& settings) noexcept;

    // Filter n's cutoff in Hz for a refresh: octaves and drift as the
    // control gave them, with the filter FM when live.
    float filterCutoff (int n, const SynthSettings& settings, float octaves, float driftOctaves, bool fmLive,
                        float modulator) const noexcept;

    // A non-finite output: the filter chain starts again from silence and
    // the next sample refreshes everything.
    void recoverFromBrokenOutput() noexcept;

    // One base-rate sample's filter work between beginSample and finishSample.
    struct PendingFilters
    {
        int samples = 0;                // sub-samples: the oversampling factor
        bool run[3] {};                 // filter1 .. filter3 take part
        int mode[3] {};
        float thermal = 0.0f;
        float input[3][4] {};
        float output[3][4] {};
        bool shared = true;             // everything went through filter1
        bool highPass[3] {};
        float gain[3] {};               // envelope and LFO level of each path
        float level = 0.0f;             // oscillator normalisation and velocity
        bool strike = false;
    };
    PendingFilters pending;

    // The control of the sample beginSample is working on.
    synthvoice::AnalogControl control;

    // The analog path's reading of the settings, rebuilt only when they change.
    synthvoice::AnalogReading analogReading;

    // The oscillators of one sub-sample between their two halves (see
    // Oscillator::beginTick), with what the rest of the sub-sample reads.
    struct PendingOscillators
    {
        bool waiting = false;                 // finishOscillators is owed
        Oscillator::Rest rest[4] {};          // vco1, vco2, vco3, subOsc
        float value[4] {};
        bool on[3] {};                        // VCO1 .. VCO3 reach the mix
        bool sub = false;                     // the sub-oscillator runs
        bool warp = false;
        int warpMode = 0;
        float warpAmount = 0.0f;
    };
    PendingOscillators pendingOscillators;
    // Set by an owner of many voices that runs the oscillators' saturators
    // side by side: then beginSample of a sample at 1x stops before them
    // (pendingOscillators.waiting), the owner gives every oscillator whose
    // rest is saturate the output of oscillator (n).saturator.process for
    // its value, and calls finishOscillators before the filters. The same
    // bits as a voice that saturates them itself.
    bool ownerSaturatesOscillators = false;
    void finishOscillators() noexcept;

    // vco1, vco2, vco3, subOsc as 0 .. 3.
    Oscillator& oscillator (int index) noexcept
    {
        return index == 0 ? vco1 : (index == 1 ? vco2 : (index == 2 ? vco3 : subOsc));
    }


    // filter1 .. filter3 as 0 .. 2.
    VoiceFilter& filter (int index) noexcept { return index == 0 ? filter1 : (index == 1 ? filter2 : filter3); }

    // Back to idle; keeps the note, oscillator phases, LFOs, glide, pan and tolerance row.
    void reset() noexcept;

    // Full clear at prepare time; leaves active and gate alone.
    void clear() noexcept;

    // Sounding: active, and the key engine or an envelope still running.
    bool isActive() const noexcept;

private:
    void refreshTargetFrequency (const SynthSettings& settings) noexcept;
    void strikeKeyEngine (const SynthSettings& settings) noexcept;
    bool beginSampleWith (const SynthSettings& settings, const synthvoice::AnalogSettings* paths, float pitchFactor,
                          float semitones, float& ready) noexcept;
    bool beginAnalogSample (const SynthSettings& settings, const synthvoice::AnalogSettings& paths, float pitchFactor,
                            float semitones) noexcept;
    // The body of analogControl, kept in its own source so that the voice's
    // own sample runs it without a call.
    inline bool controlSample (const SynthSettings& settings, const synthvoice::AnalogSettings& paths,
                               float pitchFactor, float semitones, const float f[3], float a[3], bool idleAfterTick,
                               synthvoice::AnalogControl& c, bool resetWhenSilent) noexcept;
    // Pulse widths, frequencies and the oscillators of a sample whose
    // filter job is set.
    void oscillatorsAfterControl (const SynthSettings& settings, const synthvoice::AnalogSettings& paths,
                                  const synthvoice::AnalogControl& c, int factor) noexcept;
    // The oscillator part of a sub-sample, in the three steps that let an
    // owner run the saturators in between.
    void tickOscillatorsToSaturators (const SynthSettings& settings, const synthvoice::AnalogSettings& paths,
                                      const synthvoice::AnalogControl& c) noexcept;
    void saturateOscillatorsAlone() noexcept;
    void finishOscillatorSubSample (int k) noexcept;
    void applySubShape (const SynthSettings& settings) noexcept;
    void applyRateDependentSettings (const SynthSettings& settings) noexcept;
    void switchOversampling (int index, const SynthSettings& settings) noexcept;
    void clearSignalPath() noexcept;
    void clearFilterChain() noexcept;
    bool envelopesIdle() const noexcept;
};

inline bool SynthVoice::envelopesIdle() const noexcept
{
    return filterEnv1.isIdle() && filterEnv2.isIdle() && filterEnv3.isIdle() && ampEnv1.isIdle()
           && ampEnv2.isIdle() && ampEnv3.isIdle();
}
