#include "dsp/settings/SettingsBlocks.h"

namespace
{
// Ordered comparisons, so a NaN is never taken for a marker.
template <typename T>
void inherit (T& field, T mainValue, T belowMeansInherit)
{
    if (field < belowMeansInherit)
        field = mainValue;
}

// The solo release has no inherit marker.
void resolve (const SynthSettings& s, OscillatorGroupFields g)
{
    inherit (g.cutoff, s.vcfCutoff, 0.0f);
    inherit (g.resonance, s.vcfResonance, 0.0f);
    inherit (g.hpf, s.hpfCutoff, 0.0f);
    inherit (g.mode, s.vcfMode, 0);
    inherit (g.kbdTrack, s.vcfKbdTrack, 0);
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
    resolve (*this, vco2Group());
    resolve (*this, vco3Group());
}
