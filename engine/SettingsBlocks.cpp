/*
 * Replaces the inherit markers in the second and third oscillators' filter and envelope settings
 * with the main section's values, which must be filled in first. A field below its limit is
 * overwritten in place, so the marker is gone afterwards and a later change to the main value
 * reaches that field only if the marker is written again.
 */
#include "engine/SettingsBlocks.h"

namespace
{
// Ordered comparisons, so a NaN is never taken for a marker.
template <typename T>
void inherit (T& field, T mainValue, T belowMeansInherit)
{
    if (field < belowMeansInherit)
        field = mainValue;
}

// The members are references, so resolve can take the group by value and still write the caller's
// fields. They are bound by position, and two neighbours of the same type can be swapped without a
// compile error.
struct VoiceGroup
{
    float& cutoff;
    float& resonance;
    float& hpf;
    int& mode;
    int& kbdTrack;
    float& egIntensity;
    float& velocityToFilter;
    int& vcaEgMode;
    float& attack;
    float& decay;
    float& sustain;
    float& release;
};

void resolve (const SynthSettings& s, VoiceGroup g)
{
    inherit (g.cutoff, s.vcfCutoff, 0.0f);
    inherit (g.resonance, s.vcfResonance, 0.0f);
    inherit (g.hpf, s.hpfCutoff, 0.0f);
    inherit (g.mode, s.vcfMode, 0);
    inherit (g.kbdTrack, s.vcfKbdTrack, 0);
    // Negative values are kept here, so the limit lies far lower than for the others: -5 stays,
    // while -999 takes the main value.
    inherit (g.egIntensity, s.vcfEgIntensity, -900.0f);
    inherit (g.velocityToFilter, s.velocityToFilter, 0.0f);
    inherit (g.vcaEgMode, s.vcaEgMode, 0);
    inherit (g.attack, s.egAttack, 0.0f);
    inherit (g.decay, s.egDecay, 0.0f);
    inherit (g.sustain, s.egSustain, 0.0f);
    inherit (g.release, s.egRelease, 0.0f);
}
} // namespace

void SynthSettings::resolveInheritedVoiceSettings() noexcept
{
    resolve (*this, { vco2VcfCutoff, vco2VcfResonance, vco2HpfCutoff, vco2VcfMode, vco2VcfKbdTrack, vco2VcfEgIntensity,
                      vco2VelocityToFilter, vco2VcaEgMode, vco2EgAttack, vco2EgDecay, vco2EgSustain, vco2EgRelease });
    resolve (*this, { vco3VcfCutoff, vco3VcfResonance, vco3HpfCutoff, vco3VcfMode, vco3VcfKbdTrack, vco3VcfEgIntensity,
                      vco3VelocityToFilter, vco3VcaEgMode, vco3EgAttack, vco3EgDecay, vco3EgSustain, vco3EgRelease });
}
