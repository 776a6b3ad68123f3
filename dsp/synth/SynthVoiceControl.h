#pragma once

#include "dsp/synth/SynthVoicePaths.h"
#include "dsp/settings/SettingsBlocks.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

// The per-sample control of the synth voice's analog path, split from its
// audio work: what one base-rate sample decides after the envelopes and
// before the oscillators (pitch, cross-modulation, which oscillators run,
// path gains, filter refreshes). The voice renders one sample at a time
// through it, and the side-by-side renderer runs it for each voice of a group
// before running their oscillators, filters and output stages together.
namespace synthvoice
{
// The settings as the analog path reads them, derived once for every run of
// samples that shares one settings block.
struct AnalogSettings
{
    VcoPath paths[3];
    LfoSettings lfo1, lfo2;
    float crossMod2 = 0.0f, crossMod3 = 0.0f; // VCO2's and VCO3's depths, 0..10
    bool fmOn[3] {};                           // filter FM switched on per path
    bool subOn = false;
    float thermal = 0.0f;                      // 0..1
    float drift = 0.0f;                        // analog drift 0..1
    int warpMode = 0;
    bool warp = false;
    int subDivision = 2;                       // VCO1 cycles per sub cycle
    // Some path follows an LFO that is switched on. Without one every path's
    // LFO share is none (no pitch, no cutoff, gain 1) for the whole run, and
    // the control spares itself the lookups. Setting it is always right, only
    // slower: the control then works the shares out as if one could move.
    bool lfoReachesAPath = true;

    explicit AnalogSettings (const SynthSettings& s) noexcept;
};

// The analog reading of the settings last read, kept while they stay as
// they were: the processor refreshes its settings once per block, while the
// voices read them once per span of 16 samples, so most reads find the same
// record. The key is the whole record bit for bit but the supply sag's
// cutoff factor, which the reading does not take and the processor moves
// every other sag tick; so no field the reading takes can change unseen,
// whatever the record grows. A change elsewhere in it, or in its padding,
// only costs a new reading. No allocation, no lock: only the owner's audio
// thread calls it.
class AnalogReading
{
public:
    AnalogReading() noexcept : reading (SynthSettings {}) { std::memset (source, 0, sizeof (source)); }

    // The reading of s, built only when s differs from the record the kept
    // one was built from; what it refers to holds until a call with a
    // different record.
    const AnalogSettings& of (const SynthSettings& s) noexcept
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (&s);
        if (! built || std::memcmp (source, bytes, sagAt) != 0
            || std::memcmp (source + afterSag, bytes + afterSag, sizeof (SynthSettings) - afterSag) != 0)
        {
            std::memcpy (source, bytes, sizeof (SynthSettings));
            reading = AnalogSettings (s);
            built = true;
        }
        return reading;
    }

private:
    static_assert (std::is_trivially_copyable<SynthSettings>::value, "the settings record compares as plain memory");
    static constexpr std::size_t sagAt = offsetof (SynthSettings, sagCutoffFactor);
    static constexpr std::size_t afterSag = sagAt + sizeof (float);

    unsigned char source[sizeof (SynthSettings)];
    AnalogSettings reading;
    bool built = false;
};
// One base-rate sample of one voice after its envelopes, up to its
// oscillators.
struct AnalogControl
{
    double hz[3] {};        // oscillator frequencies before cross-modulation
    float crossMod[3] {};   // depths 0..10, VCO2 -> VCO1, VCO3 -> VCO2, VCO1 -> VCO3
    bool runs[3] {};        // VCO1 .. VCO3 tick this sample
    bool sync = false;      // VCO2 restarts with VCO1
    float gain[3] {};       // envelope and LFO level of each path
    bool refreshDue[3] {};  // a filter refresh by the cadence or a note start
    float octaves[3] {};    // each filter's cutoff in octaves, before filter FM and drift
    float resonance[3] {};
    float driftOctaves = 0.0f; // the drift's share of every cutoff (0 without drift)
};

// Filter FM is live on path n when it is switched on and its modulator's
// last sub-sample is not exactly 0: VCO2 for path 0, VCO3 for 1, VCO1 for 2.
inline bool filterFmLive (const AnalogSettings& a, int n, float modulator) noexcept
{
    return a.fmOn[n] && modulator != 0.0f;
}
} // namespace synthvoice
