#pragma once

#include "dsp/core/BbdChorus.h"
#include "dsp/core/Lfo.h"
#include "dsp/synth/SynthVoice.h"
#include "dsp/settings/SettingsBlocks.h"

#include <cstdint>

// The synth part of the instrument: sixteen voices with the parts spread of
// an analog polysynth, their allocation and stealing, the unison modes, mono
// and legato play over a stack of held keys, the stereo sum, the volume and
// the section chorus. The two global LFOs here only drive what the editor
// shows; the sound is modulated by each voice's own LFO copies.
//
// Everything but prepare runs on the audio thread and allocates nothing. The
// owner drives it per sample (renderSample), once per block (updateVoices)
// and with note events in between.
struct SynthSection
{
    static constexpr int numVoices = 16;
    static constexpr int stackCapacity = 32;

    SynthVoice voices[numVoices];
    int32_t nextVoiceIndex = 0;  // the voice tried first for a new note
    uint64_t noteCounter = 0;    // counts note-ons; a voice keeps it as its noteStamp
    int32_t heldCount = 0;       // keys down, as far as the section has seen them
    int32_t heldStack[stackCapacity] {}; // mono modes: held keys in order of their note-ons, newest last
    int32_t stackCount = 0;
    BbdChorus chorus;            // SYNTH_JUNO_CHORUS
    Lfo lfo1, lfo2;              // global copies, for the display only
    float filterRouteDisplay = 0.0f; // -0.6..0.6
    float pitchRouteDisplay = 0.0f;  // -0.6..0.6
    int32_t renderCounter = 0;   // schedules the display refresh

    // Per-voice set-up for a rate (44100 when not positive): rates,
    // de-click, tolerance rows and seeds, the chorus lines and the global
    // LFOs. Builds the shared tables here rather than on the audio thread.
    // Allocates.
    void prepare (double sampleRate);

    // The prepare-time clear that follows prepare: every voice cleared,
    // the counters, stack, chorus, global LFOs and display values zeroed.
    void clear() noexcept;

    // All notes off / all sound off: every voice silent, no key held.
    // The note counter and the next voice to try keep their values.
    void reset() noexcept;

    // The engine-wide reset: reset() and the note counter back to 0.
    void resetAll() noexcept;

    // velocity 0..1; channel 1..16.
    void noteOn (int note, float velocity, const SynthSettings& settings, int channel) noexcept;

    // A channel below 0 releases the note on any channel.
    void noteOff (int note, const SynthSettings& settings, int channel) noexcept;

    // The voice for a new note: a free one from nextVoiceIndex on, else the
    // one the steal rule gives up most easily.
    int allocateVoice (int note) const noexcept;

    // The per-block settings refresh of every sounding voice.
    void updateVoices (const SynthSettings& settings) noexcept;

    // One stereo sample of the section, always finite. Renders its voices one
    // by one: the reference that renderBlock is held to.
    void renderSample (const SynthSettings& settings, float pitchFactor, float semitoneOffset, float* outL,
                       float* outR, double bpm, double ppqPosition, bool hostPlaying) noexcept;

    // n samples of the section, as n calls of renderSample with one settings
    // block would give them, with the analog voices rendered side by side.
    // pitchFactor and semitoneOffset hold a value per sample; volume, when
    // given, holds the section volume per sample (else the settings' one).
    // The voices take the settings' cutoffs and drive at least every 16
    // samples.
    void renderBlock (const SynthSettings& settings, const float* pitchFactor, const float* semitoneOffset,
                      const float* volume, float* outL, float* outR, int n, double bpm, double ppqPosition,
                      bool hostPlaying) noexcept;

    // Any voice sounding.
    bool hasActiveVoice() const noexcept;

    // Whether renderSample plays anything with these settings; otherwise
    // the voices stand still.
    static bool renders (const SynthSettings& settings) noexcept { return settings.output; }

    // Voices whose key is up fall silent at once: for a section that is not
    // rendered, whose released notes would otherwise wait, frozen, to ring
    // out whenever it comes back.
    void stopReleasedVoices() noexcept;

    // SYNTH_UNISON_MODE: how many voices a note takes and whether the mode
    // plays mono on voices 0..n-1.
    static int unisonVoiceCount (int mode) noexcept;
    static bool isMonoMode (int mode) noexcept;

    // Detune and pan of copy k of a note played on n voices.
    struct UnisonCopy
    {
        float detuneCents;
        float gainL;
        float gainR;
    };
    static UnisonCopy unisonCopy (int k, int n, const SynthSettings& settings) noexcept;

private:
    // excludeMask: voices the note has already taken for its other copies.
    int allocateVoice (int note, uint32_t excludeMask) const noexcept;
    void playMono (int note, float velocity, const SynthSettings& settings, int channel, int n) noexcept;
    void playPoly (int note, float velocity, const SynthSettings& settings, int channel, int n) noexcept;
    void removeFromStack (int note) noexcept;
    void refreshDisplay (const SynthSettings& settings) noexcept;
    // The filters of the voices waiting between beginSample and finishSample.
    void runVoiceFilters (const bool* waiting) noexcept;
    // The global LFOs and the display for a number of samples.
    void advanceDisplay (const SynthSettings& settings, double bpm, double ppqPosition, bool hostPlaying,
                         int samples) noexcept;
    // Up to 16 samples of renderBlock.
    void renderSpan (const SynthSettings& settings, const float* pitchFactor, const float* semitoneOffset,
                     const float* volume, float* outL, float* outR, int n) noexcept;
};
