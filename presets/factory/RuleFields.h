#pragma once

#include "presets/PresetAttributes.h"

// The preset fields the finishing rules read and write, each found the way the
// rules' store tables need it: a constant function from a preset to its field.
// Each is named after the parameter applying the preset writes from it.
namespace ruleFields
{
using PresetAttributes::Field;
using PresetAttributes::Locate;

#define TYV_RULE_FIELD(name, member) \
    inline constexpr Locate name = [] (Preset& p) noexcept -> Field { return p.member; };

TYV_RULE_FIELD (vco1Wave, synth.vco1Wave)              // SYNTH_VCO1_WAVE
TYV_RULE_FIELD (vco2On, synth.vco2On)                  // SYNTH_VCO2_ON
TYV_RULE_FIELD (vco2Wave, synth.vco2Wave)              // SYNTH_VCO2_WAVE
TYV_RULE_FIELD (vco2Resonance, synth.vco2VcfResonance) // SYNTH_VCO2_VCF_RESO
TYV_RULE_FIELD (vco3On, synth.vco3On)                  // SYNTH_VCO3_ON
TYV_RULE_FIELD (vco3Scale, synth.vco3Scale)            // SYNTH_VCO3_SCALE
TYV_RULE_FIELD (vco3Wave, synth.vco3Wave)              // SYNTH_VCO3_WAVE
TYV_RULE_FIELD (vco3Detune, synth.vco3Detune)          // SYNTH_VCO3_DETUNE
TYV_RULE_FIELD (vco1LfoOn, synth.vco1LfoOn)            // SYNTH_VCO1_LFO_ON
TYV_RULE_FIELD (vco2LfoOn, synth.vco2LfoOn)            // SYNTH_VCO2_LFO_ON
TYV_RULE_FIELD (subLevel, synth.subLevel)              // SYNTH_SUB_LEVEL
TYV_RULE_FIELD (subOctave, synth.subOctave)            // SYNTH_SUB_OCT
TYV_RULE_FIELD (subWave, synth.subWave)                // SYNTH_SUB_WAVE
TYV_RULE_FIELD (analogDrift, synth.analogDrift)        // SYNTH_ANALOG_DRIFT
TYV_RULE_FIELD (circuitAge, synth.circuitAge)          // CIRCUIT_AGE
TYV_RULE_FIELD (temperament, synth.temperament)        // TEMPERAMENT
TYV_RULE_FIELD (unisonMode, synth.unisonMode)          // SYNTH_UNISON_MODE
TYV_RULE_FIELD (unisonDetune, synth.unisonDetune)      // SYNTH_UNISON_DETUNE
TYV_RULE_FIELD (unisonSpread, synth.unisonSpread)      // SYNTH_UNISON_SPREAD
TYV_RULE_FIELD (velToFilter, synth.velocityToFilter)   // SYNTH_VEL_TO_FILTER
TYV_RULE_FIELD (crossMod, synth.crossMod)              // SYNTH_CROSS_MOD
TYV_RULE_FIELD (filterFm, synth.filterFm)              // SYNTH_FILTER_FM
TYV_RULE_FIELD (wavefold, synth.warpAmount)            // SYNTH_VCO1_WAVEFOLD
TYV_RULE_FIELD (warpMode, synth.warpMode)              // SYNTH_WARP_MODE
TYV_RULE_FIELD (vcfResonance, synth.vcfResonance)      // SYNTH_VCF_RESO
TYV_RULE_FIELD (vcfMode, synth.vcfMode)                // SYNTH_VCF_MODE
TYV_RULE_FIELD (vcfKbdTrack, synth.vcfKbdTrack)        // SYNTH_VCF_KBD_TRACK
TYV_RULE_FIELD (vcfDrive, synth.vcfDrive)              // SYNTH_VCF_DRIVE
TYV_RULE_FIELD (hpfCutoff, synth.hpfCutoff)            // the section's high-pass in Hz, which VCO2 and VCO3 inherit
TYV_RULE_FIELD (egAttack, synth.egAttack)              // SYNTH_EG_ATTACK, seconds
TYV_RULE_FIELD (reverbSize, reverbSize)                // REVERB_SIZE
TYV_RULE_FIELD (reverbDamp, reverbDamp)                // REVERB_DAMP
TYV_RULE_FIELD (reverbMix, reverbMix)                  // REVERB_MIX
TYV_RULE_FIELD (delayTime, delayTime)                  // DELAY_TIME, milliseconds
TYV_RULE_FIELD (delayFeedback, delayFeedback)          // DELAY_FEEDBACK
TYV_RULE_FIELD (delayDamp, delayDamp)                  // DELAY_DAMP
TYV_RULE_FIELD (delayMix, delayMix)                    // DELAY_MIX
TYV_RULE_FIELD (delayPingPong, delayPingPong)          // DELAY_PINGPONG
TYV_RULE_FIELD (arpRatchet, arpRatchet)                // ARP_RATCHET
TYV_RULE_FIELD (stringsOutput, strings.output)         // STRINGS_OUTPUT
TYV_RULE_FIELD (stringsVolume, strings.volume)         // STRINGS_VOLUME
TYV_RULE_FIELD (stringsScale16, strings.scale16)       // STRINGS_SCALE_16
TYV_RULE_FIELD (stringsScale8, strings.scale8)         // STRINGS_SCALE_8
TYV_RULE_FIELD (ensembleOff, strings.ensembleOff)      // STRINGS_ENSEMBLE_ON, stored the other way round

// The synth block's own velocity curve. Applying a preset leaves
// SYNTH_VEL_CURVE to the player and preset files do not carry it, so what the
// rules store here stays with the built preset only.
TYV_RULE_FIELD (blockVelocityCurve, synth.velocityCurve)

#undef TYV_RULE_FIELD
} // namespace ruleFields
