#pragma once

#include "dsp/core/Lfo.h"
#include "dsp/settings/SettingsBlocks.h"

#include <cmath>

// How the voice LFOs and the per-note bend reach an analog voice's
// oscillator paths: one piece of code for the voice's own control and for
// the side-by-side one, so that both round alike.
namespace synthvoice
{
// What one LFO does to an oscillator path: semitones, octaves of cutoff, gain.
struct LfoAmounts
{
    float pitch = 0.0f;
    float filter = 0.0f;
    float gain = 1.0f;
};

inline LfoAmounts lfoAmounts (const Lfo& lfo, const LfoSettings& s) noexcept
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

// The three oscillator frequencies from the glided base (with the pitch
// factor), the per-note bend and each path's LFO semitones and its footage
// and detune ratio. Paths that bend alike share one power of two.
inline void pathFrequencies (double base, float bend, const float lfoPitch[3], const double ratio[3],
                             double hz[3]) noexcept
{
    for (int n = 0; n < 3; ++n)
    {
        const float e = bend + lfoPitch[n];
        if (n > 0 && e == bend + lfoPitch[n - 1])
            hz[n] = hz[n - 1];
        else
            hz[n] = std::abs (e) <= 0.00001f ? base : base * std::exp2 ((double) e / 12.0);
    }
    for (int n = 0; n < 3; ++n)
        hz[n] *= ratio[n];
}

// The drift's share of a filter's cutoff in octaves, from the paths' drift
// depth and the voice's slow drift noise: one form for both controls.
inline float driftOctaves (float drift, float noise) noexcept
{
    return drift > 0.001f ? drift * 0.22f * noise : 0.0f;
}

// A filter's cutoff sweep in octaves: its modulated cutoff, filter FM while
// it is live and the drift. The cutoff is the base times 2^sweep where the
// sweep moves it at all (else the factor is exactly 1), times the scale and
// the sag, in that order.
// Octaves of cutoff per unit of filter n's FM source.
inline float filterFmOctaves (int n, const SynthSettings& settings) noexcept
{
    const float fm = n == 0 ? settings.filterFm : (n == 1 ? settings.vco2FilterFm : settings.vco3FilterFm);
    return fm / 10.0f * 3.5f;
}

inline bool driftMovesCutoff (const SynthSettings& settings) noexcept
{
    return settings.analogDrift / 10.0f > 0.001f;
}

inline float cutoffOctaves (int n, const SynthSettings& settings, float octaves, float driftOctaves, bool fmLive,
                            float modulator) noexcept
{
    float e = octaves;
    if (fmLive)
        e += filterFmOctaves (n, settings) * modulator;
    if (driftMovesCutoff (settings))
        e += driftOctaves;
    return e;
}

inline bool sweepMovesCutoff (float octaves) noexcept
{
    return std::abs (octaves) > 0.0001f;
}

inline float sweptCutoff (float base, float sweep, float scale, const SynthSettings& settings) noexcept
{
    return base * sweep * scale * settings.sagCutoffFactor;
}
} // namespace synthvoice
