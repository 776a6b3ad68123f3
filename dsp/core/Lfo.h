#pragma once

#include "dsp/settings/SettingsBlocks.h"

#include <cstdint>
#include <random>

// The low-frequency oscillator: six shapes, free or tempo-synced rate, host
// position lock, delay and fade-in. The sample-and-hold shape draws from its
// own generator, which restarts and resets leave alone, so the random sequence
// continues across notes.
struct Lfo
{
    double sampleRate = 44100.0;
    double phase = 0.0;       // 0..1
    double elapsed = 0.0;     // seconds since the last restart
    double randomClock = 0.0; // 0..1, never reset by a restart or host lock
    float fadeGain = 0.0f;
    float output = 0.0f;      // the last value
    float randomValue = 0.0f;
    std::mt19937 generator { 0xdeadbeefu };

    static constexpr int numSyncRates = 17;

    // Length of one cycle in beats for a sync-rate index ("4/1" .. "1/32");
    // an index outside the list means one beat.
    static double syncRateBeats (int index) noexcept;

    // 44100 when the rate is not positive.
    void prepare (double newSampleRate) noexcept;

    // The owner's reset: phase, elapsed, randomClock, fadeGain and output to 0.
    void reset() noexcept;

    // A note start: delay and fade begin again; the phase only with retrigger.
    void restart (bool retrigger) noexcept;

    void reseed (uint32_t seed) noexcept { generator.seed (seed); }

    // One sample. bpm applies with tempo sync; with the host playing and a
    // position of 0 or more the phase locks to that position.
    float tick (const LfoSettings& settings, double bpm, double ppqPosition, bool hostPlaying) noexcept;

    // samples ticks with the same arguments, as one call: the state and the
    // output they would leave. None leaves all as it is (an LFO that is off
    // still outputs 0).
    float advance (const LfoSettings& settings, double bpm, double ppqPosition, bool hostPlaying,
                   int samples) noexcept;

    // The gain of a "VCA" target from the last output: 1 at the trough, 1 - depth/10 at the peak.
    float amplitudeFactor (const LfoSettings& settings) const noexcept;
};
