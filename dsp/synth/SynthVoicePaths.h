#pragma once

#include "dsp/settings/SettingsBlocks.h"

#include <algorithm>
#include <cmath>

// How the synth voice reads its settings: the small maps from choices to
// numbers and one oscillator path's settings gathered in one place, with the
// VCO2 and VCO3 filter values falling back to the main filter's where a
// preset leaves them open.
namespace synthvoice
{
// Footage: "16'", "8'", "4'".
inline double footageRatio (int scale) noexcept
{
    switch (scale)
    {
        case 0: return 0.5;
        case 2: return 2.0;
        default: return 1.0;
    }
}

// 0 none, 1 LFO 1, 2 LFO 2; an unknown route follows the enable switch.
inline int lfoRoute (int route, bool lfoOn) noexcept
{
    if (route >= 0 && route <= 2)
        return route;
    return lfoOn ? 1 : 0;
}

inline float inherit (float value, float main) noexcept
{
    return value < 0.0f ? main : value;
}

inline int inherit (int value, int main) noexcept
{
    return value < 0 ? main : value;
}

// The EG intensity is bipolar, so its marker lies far below its range.
inline float inheritEgIntensity (float value, float main) noexcept
{
    return value < -900.0f ? main : value;
}

// Filter cutoff knob to Hz: 20 Hz at 0, 20 kHz at 10, up to about 80 kHz at 12.
inline float cutoffHz (float knob) noexcept
{
    float share = knob / 10.0f;
    if (! (share >= 0.0f)) // also a NaN
        share = 0.0f;
    if (share > 1.2f)
        share = 1.2f;
    return 20.0f * std::exp2 (share * 9.965784f);
}

// Everything one oscillator path reads. The filter fields carry the
// fallback; the high-pass, VCA mode and envelope times are taken as they are.
struct VcoPath
{
    bool on;
    int scale;
    int wave;
    float detune;         // -1..1
    float pulseWidth;     // 0..1 knob share
    float pwmSpeed;       // Hz
    float crossMod;       // 0..10
    float filterFm;       // 0..10
    int route;            // 0 none, 1 LFO 1, 2 LFO 2
    float cutoff;         // knob 0..10
    float resonance;      // knob 0..10
    int vcfMode;
    int kbdTrack;
    float egIntensity;    // -5..5
    float velocityToFilter;
    float hpfCutoff;      // Hz
    int vcaEgMode;        // 1 "Gate"
    float attack, decay, sustain, release;
};

inline VcoPath vcoPath (const SynthSettings& s, int n) noexcept
{
    if (n == 1)
        return { s.vco1On, s.vco1Scale, s.vco1Wave, s.vco1Detune, s.vco1PulseWidth, s.vco1PwmSpeed,
                 s.crossMod, s.filterFm, lfoRoute (s.vco1LfoRoute, s.vco1LfoOn), s.vcfCutoff, s.vcfResonance,
                 s.vcfMode, s.vcfKbdTrack, s.vcfEgIntensity, s.velocityToFilter, s.hpfCutoff, s.vcaEgMode,
                 s.egAttack, s.egDecay, s.egSustain, s.egRelease };

    if (n == 2)
        return { s.vco2On, s.vco2Scale, s.vco2Wave, s.vco2Detune, s.vco2PulseWidth, s.vco2PwmSpeed,
                 s.vco2CrossMod, s.vco2FilterFm, lfoRoute (s.vco2LfoRoute, s.vco2LfoOn),
                 inherit (s.vco2VcfCutoff, s.vcfCutoff), inherit (s.vco2VcfResonance, s.vcfResonance),
                 inherit (s.vco2VcfMode, s.vcfMode), inherit (s.vco2VcfKbdTrack, s.vcfKbdTrack),
                 inheritEgIntensity (s.vco2VcfEgIntensity, s.vcfEgIntensity),
                 inherit (s.vco2VelocityToFilter, s.velocityToFilter), s.vco2HpfCutoff, s.vco2VcaEgMode,
                 s.vco2EgAttack, s.vco2EgDecay, s.vco2EgSustain, s.vco2EgRelease };

    return { s.vco3On, s.vco3Scale, s.vco3Wave, s.vco3Detune, s.vco3PulseWidth, s.vco3PwmSpeed,
             s.vco3CrossMod, s.vco3FilterFm, lfoRoute (s.vco3LfoRoute, s.vco3LfoOn),
             inherit (s.vco3VcfCutoff, s.vcfCutoff), inherit (s.vco3VcfResonance, s.vcfResonance),
             inherit (s.vco3VcfMode, s.vcfMode), inherit (s.vco3VcfKbdTrack, s.vcfKbdTrack),
             inheritEgIntensity (s.vco3VcfEgIntensity, s.vcfEgIntensity),
             inherit (s.vco3VelocityToFilter, s.velocityToFilter), s.vco3HpfCutoff, s.vco3VcaEgMode,
             s.vco3EgAttack, s.vco3EgDecay, s.vco3EgSustain, s.vco3EgRelease };
}

// Which of the three filter paths run: a shared filter takes every
// oscillator on path 0; otherwise each switched-on oscillator (VCO1 with the
// sub) has its own.
inline void filterPathsThatRun (const SynthSettings& s, bool subOn, bool sharedFilter, bool runs[3]) noexcept
{
    runs[0] = sharedFilter || s.vco1On || subOn;
    runs[1] = ! sharedFilter && s.vco2On;
    runs[2] = ! sharedFilter && s.vco3On;
}
} // namespace synthvoice
