/*
 * Translates between the numbers a preset stores and the numbers the plug-in's parameters take, in
 * both directions. A constant table ties a parameter ID to an accessor for one preset field, to a
 * conversion and, in some rows, to the accessor of a main field that stands in when the first has
 * no value. A caller walks the table from begin() to end(), reaches the field through the row's
 * accessor and hands the number and the row's conversion to toParameter or fromParameter. Those
 * two keep no state and never touch a preset. A conversion's meaning is split between their
 * switches, so change both together.
 */
#include "presets/PresetParameters.h"

#include "dsp/settings/SettingsConversions.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace PresetParameters
{
namespace
{
using C = Conversion;
using PresetAttributes::Field;

// The lambda captures nothing, so it can sit in a constexpr table and works on whichever Preset it
// is given. It takes a non-const Preset&, so even reading through a row needs a mutable preset.
// The argument may be a path: synth.vco1On becomes p.synth.vco1On. These helper macros are
// undefined again right after the table.
#define TYV_FIELD(member) [] (Preset& p) noexcept -> Field { return p.member; }
// For a field that stands on its own: no main field is named, so the row's last member keeps its
// default.
#define TYV_MAP(id, member, conversion) { id, TYV_FIELD (member), conversion }
// For a field that may be without a value. The second accessor reaches into the same Preset, not
// into another parameter, so the place of the main parameter's row does not matter:
// SYNTH_VCO2_VCF_CUTOFF stands well before SYNTH_VCF_CUTOFF. A row holds one conversion for both
// fields, so they should share a unit, as synth.vco2EgAttack and synth.egAttack do.
#define TYV_MAP_OR(id, member, conversion, mainMember) { id, TYV_FIELD (member), conversion, TYV_FIELD (mainMember) }

// The conversion has to match the unit and range of the field, because nothing here checks the
// pairing. Synth and brass envelopes have different spans: a decay of 1.0807 seconds is knob 5
// under synthDecay but about 5.38 under brassDecay, while the strings envelope is stored as knob
// values already and uses plain. Being constexpr, the table is ready before any static object's
// constructor runs.
constexpr Mapping mappings[] = {
    // Synth section.
    TYV_MAP ("SYNTH_VCO1_ON", synth.vco1On, C::flag),
    TYV_MAP ("SYNTH_VCO1_SCALE", synth.vco1Scale, C::whole),
    TYV_MAP ("SYNTH_VCO1_WAVE", synth.vco1Wave, C::whole),
    TYV_MAP ("SYNTH_VCO1_PW", synth.vco1PulseWidth, C::tenfold),
    TYV_MAP ("SYNTH_VCO1_PWM_SPEED", synth.vco1PwmSpeed, C::plain),
    TYV_MAP ("SYNTH_VCO1_DETUNE", synth.vco1Detune, C::fivefold),
    TYV_MAP ("SYNTH_VCO1_NOISE_COLOR", synth.noiseColor, C::tenfold),
    TYV_MAP ("SYNTH_VCO2_ON", synth.vco2On, C::flag),
    TYV_MAP ("SYNTH_VCO2_SCALE", synth.vco2Scale, C::wholeUpTo2),
    TYV_MAP ("SYNTH_VCO2_WAVE", synth.vco2Wave, C::whole),
    TYV_MAP ("SYNTH_VCO2_PW", synth.vco2PulseWidth, C::tenfold),
    TYV_MAP ("SYNTH_VCO2_PWM_SPEED", synth.vco2PwmSpeed, C::plain),
    TYV_MAP ("SYNTH_VCO2_DETUNE", synth.vco2Detune, C::fivefold),
    TYV_MAP ("SYNTH_VCO2_CROSS_MOD", synth.vco2CrossMod, C::plain),
    TYV_MAP ("SYNTH_VCO2_FILTER_FM", synth.vco2FilterFm, C::plain),
    TYV_MAP ("SYNTH_DETUNE_MEMORY", synth.detuneMemory, C::flag),
    TYV_MAP ("SYNTH_HARD_SYNC", synth.hardSync, C::flag),
    TYV_MAP_OR ("SYNTH_VCO2_VCF_CUTOFF", synth.vco2VcfCutoff, C::plain, synth.vcfCutoff),
    TYV_MAP_OR ("SYNTH_VCO2_VCF_RESO", synth.vco2VcfResonance, C::plain, synth.vcfResonance),
    TYV_MAP_OR ("SYNTH_VCO2_HPF_CUTOFF", synth.vco2HpfCutoff, C::plain, synth.hpfCutoff),
    TYV_MAP_OR ("SYNTH_VCO2_VCF_MODE", synth.vco2VcfMode, C::whole, synth.vcfMode),
    TYV_MAP_OR ("SYNTH_VCO2_VCF_KBD_TRACK", synth.vco2VcfKbdTrack, C::whole, synth.vcfKbdTrack),
    TYV_MAP_OR ("SYNTH_VCO2_VCF_EG_INT", synth.vco2VcfEgIntensity, C::plain, synth.vcfEgIntensity),
    TYV_MAP_OR ("SYNTH_VCO2_VEL_TO_FILTER", synth.vco2VelocityToFilter, C::plain, synth.velocityToFilter),
    TYV_MAP_OR ("SYNTH_VCO2_VCA_EG_MODE", synth.vco2VcaEgMode, C::whole, synth.vcaEgMode),
    TYV_MAP_OR ("SYNTH_VCO2_EG_ATTACK", synth.vco2EgAttack, C::synthAttack, synth.egAttack),
    TYV_MAP_OR ("SYNTH_VCO2_EG_DECAY", synth.vco2EgDecay, C::synthDecay, synth.egDecay),
    TYV_MAP_OR ("SYNTH_VCO2_EG_SUSTAIN", synth.vco2EgSustain, C::tenfold, synth.egSustain),
    TYV_MAP_OR ("SYNTH_VCO2_EG_RELEASE", synth.vco2EgRelease, C::synthDecay, synth.egRelease),
    TYV_MAP_OR ("SYNTH_VCO2_SOLO_RELEASE", synth.vco2SoloRelease, C::flag, synth.soloRelease),
    TYV_MAP ("SYNTH_VCO2_LFO_ON", synth.vco2LfoOn, C::flag),
    TYV_MAP ("SYNTH_VCO3_ON", synth.vco3On, C::flag),
    TYV_MAP ("SYNTH_VCO3_SCALE", synth.vco3Scale, C::whole),
    TYV_MAP ("SYNTH_VCO3_WAVE", synth.vco3Wave, C::whole),
    TYV_MAP ("SYNTH_VCO3_PW", synth.vco3PulseWidth, C::tenfold),
    TYV_MAP ("SYNTH_VCO3_PWM_SPEED", synth.vco3PwmSpeed, C::plain),
    TYV_MAP ("SYNTH_VCO3_DETUNE", synth.vco3Detune, C::fivefold),
    TYV_MAP ("SYNTH_VCO3_CROSS_MOD", synth.vco3CrossMod, C::plain),
    TYV_MAP ("SYNTH_VCO3_FILTER_FM", synth.vco3FilterFm, C::plain),
    TYV_MAP_OR ("SYNTH_VCO3_VCF_CUTOFF", synth.vco3VcfCutoff, C::plain, synth.vcfCutoff),
    TYV_MAP_OR ("SYNTH_VCO3_VCF_RESO", synth.vco3VcfResonance, C::plain, synth.vcfResonance),
    TYV_MAP_OR ("SYNTH_VCO3_HPF_CUTOFF", synth.vco3HpfCutoff, C::plain, synth.hpfCutoff),
    TYV_MAP_OR ("SYNTH_VCO3_VCF_MODE", synth.vco3VcfMode, C::whole, synth.vcfMode),
    TYV_MAP_OR ("SYNTH_VCO3_VCF_KBD_TRACK", synth.vco3VcfKbdTrack, C::whole, synth.vcfKbdTrack),
    TYV_MAP_OR ("SYNTH_VCO3_VCF_EG_INT", synth.vco3VcfEgIntensity, C::plain, synth.vcfEgIntensity),
    TYV_MAP_OR ("SYNTH_VCO3_VEL_TO_FILTER", synth.vco3VelocityToFilter, C::plain, synth.velocityToFilter),
    TYV_MAP_OR ("SYNTH_VCO3_VCA_EG_MODE", synth.vco3VcaEgMode, C::whole, synth.vcaEgMode),
    TYV_MAP_OR ("SYNTH_VCO3_EG_ATTACK", synth.vco3EgAttack, C::synthAttack, synth.egAttack),
    TYV_MAP_OR ("SYNTH_VCO3_EG_DECAY", synth.vco3EgDecay, C::synthDecay, synth.egDecay),
    TYV_MAP_OR ("SYNTH_VCO3_EG_SUSTAIN", synth.vco3EgSustain, C::tenfold, synth.egSustain),
    TYV_MAP_OR ("SYNTH_VCO3_EG_RELEASE", synth.vco3EgRelease, C::synthDecay, synth.egRelease),
    TYV_MAP_OR ("SYNTH_VCO3_SOLO_RELEASE", synth.vco3SoloRelease, C::flag, synth.soloRelease),
    TYV_MAP ("SYNTH_VCO3_LFO_ON", synth.vco3LfoOn, C::flag),
    TYV_MAP ("SYNTH_SUB_LEVEL", synth.subLevel, C::plain),
    TYV_MAP ("SYNTH_SUB_OCT", synth.subOctave, C::whole),
    TYV_MAP ("SYNTH_SUB_WAVE", synth.subWave, C::whole),
    TYV_MAP ("SYNTH_ANALOG_DRIFT", synth.analogDrift, C::plain),
    TYV_MAP ("CIRCUIT_AGE", synth.circuitAge, C::whole),
    TYV_MAP ("TEMPERAMENT", synth.temperament, C::whole),
    TYV_MAP ("SYNTH_UNISON_MODE", synth.unisonMode, C::whole),
    TYV_MAP ("SYNTH_UNISON_DETUNE", synth.unisonDetune, C::plain),
    TYV_MAP ("SYNTH_UNISON_SPREAD", synth.unisonSpread, C::plain),
    TYV_MAP ("SYNTH_PORTA_TIME", synth.portamentoTime, C::plain),
    TYV_MAP ("SYNTH_VEL_TO_FILTER", synth.velocityToFilter, C::notBelowZero),
    TYV_MAP ("SYNTH_CROSS_MOD", synth.crossMod, C::plain),
    TYV_MAP ("SYNTH_FILTER_FM", synth.filterFm, C::plain),
    TYV_MAP ("SYNTH_VCO1_WAVEFOLD", synth.warpAmount, C::plain),
    TYV_MAP ("SYNTH_WARP_MODE", synth.warpMode, C::whole),
    TYV_MAP ("SYNTH_JUNO_CHORUS", synth.chorusMode, C::whole),
    TYV_MAP ("SYNTH_HAMMER_STRIKE", synth.hammerStrike, C::plain),
    TYV_MAP ("SYNTH_TINE_BARK", synth.tineBark, C::plain),
    TYV_MAP ("SYNTH_KEY_ENGINE", synth.keyEngine, C::whole),
    TYV_MAP ("SYNTH_KEY_TONE", synth.keyTone, C::plain),
    TYV_MAP ("SYNTH_KEY_DECAY", synth.keyDecay, C::plain),
    TYV_MAP ("SYNTH_KEY_UNISON", synth.keyUnison, C::plain),
    TYV_MAP ("SYNTH_VCF_CUTOFF", synth.vcfCutoff, C::plain),
    TYV_MAP ("SYNTH_VCF_RESO", synth.vcfResonance, C::plain),
    TYV_MAP ("SYNTH_VCF_MODE", synth.vcfMode, C::whole),
    TYV_MAP ("SYNTH_VCF_KBD_TRACK", synth.vcfKbdTrack, C::whole),
    TYV_MAP ("SYNTH_VCF_EG_INT", synth.vcfEgIntensity, C::plain),
    TYV_MAP ("SYNTH_CUTOFF_FINE", synth.cutoffFine, C::plain),
    TYV_MAP ("SYNTH_VCF_DRIVE", synth.vcfDrive, C::plain),
    TYV_MAP ("SYNTH_VOICE_OVERSAMPLING", synth.voiceOversampling, C::voiceOversampling),
    TYV_MAP ("SYNTH_VCA_CROSSOVER", synth.vcaCrossover, C::plain),
    TYV_MAP ("SYNTH_VCF_THERMAL", synth.vcfThermal, C::plain),
    TYV_MAP ("SYNTH_VCA_EG_MODE", synth.vcaEgMode, C::whole),
    TYV_MAP ("SYNTH_EG_ATTACK", synth.egAttack, C::synthAttack),
    TYV_MAP ("SYNTH_EG_DECAY", synth.egDecay, C::synthDecay),
    TYV_MAP ("SYNTH_EG_SUSTAIN", synth.egSustain, C::tenfold),
    TYV_MAP ("SYNTH_EG_RELEASE", synth.egRelease, C::synthDecay),
    TYV_MAP ("SYNTH_SOLO_RELEASE", synth.soloRelease, C::flag),
    TYV_MAP ("SYNTH_VCO1_LFO_ON", synth.vco1LfoOn, C::flag),
    TYV_MAP ("SYNTH_ASSIGN_MODE", synth.assignMode, C::whole),
    TYV_MAP ("SYNTH_SPLIT", synth.split, C::whole),
    TYV_MAP ("SYNTH_VOLUME", synth.volume, C::plain),
    TYV_MAP ("SYNTH_LEGATO", synth.legato, C::flag),
    TYV_MAP ("SYNTH_OUTPUT", synth.output, C::flag),

    // LFO 1 and LFO 2.
    TYV_MAP ("LFO_ON", synth.lfo1On, C::flag),
    TYV_MAP ("LFO_RETRIGGER", synth.lfo1Retrigger, C::flag),
    TYV_MAP ("LFO_WAVE", synth.lfo1Wave, C::whole),
    TYV_MAP ("LFO_TARGET", synth.lfo1Target, C::whole),
    TYV_MAP ("LFO_SPEED", synth.lfo1Speed, C::plain),
    TYV_MAP ("LFO_SYNC", synth.lfo1Sync, C::flag),
    TYV_MAP ("LFO_SYNC_RATE", synth.lfo1SyncRate, C::whole),
    TYV_MAP ("LFO_DEPTH", synth.lfo1Depth, C::plain),
    TYV_MAP ("LFO_DELAY", synth.lfo1Delay, C::plain),
    TYV_MAP ("LFO_FADE_TIME", synth.lfo1FadeTime, C::plain),
    TYV_MAP ("LFO2_ON", synth.lfo2On, C::flag),
    TYV_MAP ("LFO2_RETRIGGER", synth.lfo2Retrigger, C::flag),
    TYV_MAP ("LFO2_WAVE", synth.lfo2Wave, C::whole),
    TYV_MAP ("LFO2_TARGET", synth.lfo2Target, C::whole),
    TYV_MAP ("LFO2_SPEED", synth.lfo2Speed, C::plain),
    TYV_MAP ("LFO2_SYNC", synth.lfo2Sync, C::flag),
    TYV_MAP ("LFO2_SYNC_RATE", synth.lfo2SyncRate, C::whole),
    TYV_MAP ("LFO2_DEPTH", synth.lfo2Depth, C::plain),
    TYV_MAP ("LFO2_DELAY", synth.lfo2Delay, C::plain),
    TYV_MAP ("LFO2_FADE_TIME", synth.lfo2FadeTime, C::plain),

    // Oscillator LFO routes: without a value, on when the oscillator's LFO is.
    TYV_MAP_OR ("SYNTH_VCO1_LFO_ROUTE", synth.vco1LfoRoute, C::whole, synth.vco1LfoOn),
    TYV_MAP_OR ("SYNTH_VCO2_LFO_ROUTE", synth.vco2LfoRoute, C::whole, synth.vco2LfoOn),
    TYV_MAP_OR ("SYNTH_VCO3_LFO_ROUTE", synth.vco3LfoRoute, C::whole, synth.vco3LfoOn),

    // Delay vibrato, joystick and master.
    TYV_MAP ("DELAY_VIBRATO_ON", delayVibratoOn, C::flag),
    TYV_MAP ("DELAY_VIBRATO_INT", delayVibratoIntensity, C::plain),
    TYV_MAP ("JOYSTICK_INTENSITY", joystickIntensity, C::plain),
    TYV_MAP ("JOYSTICK_SPEED", joystickSpeed, C::plain),
    TYV_MAP ("JOYSTICK_BOUNCE", joystickBounce, C::flag),
    TYV_MAP ("TOTAL_TUNE", totalTune, C::plain),
    TYV_MAP ("TOTAL_VOLUME", totalVolume, C::plain),

    // Brass section.
    TYV_MAP ("BRASS_SCALE_16", brass.scale16, C::flag),
    TYV_MAP ("BRASS_SCALE_8", brass.scale8, C::flag),
    TYV_MAP ("BRASS_VCF_CUTOFF", brass.vcfCutoff, C::plain),
    TYV_MAP ("BRASS_VCF_RESO", brass.vcfResonance, C::plain),
    TYV_MAP ("BRASS_VCF_EG_INT", brass.vcfEgIntensity, C::plain),
    TYV_MAP ("BRASS_EG_ATTACK", brass.egAttack, C::brassAttack),
    TYV_MAP ("BRASS_EG_DECAY", brass.egDecay, C::brassDecay),
    TYV_MAP ("BRASS_EG_SUSTAIN", brass.egSustain, C::tenfold),
    TYV_MAP ("BRASS_EG_RELEASE", brass.egRelease, C::brassDecay),
    TYV_MAP ("BRASS_MULTI_TRIGGER", brass.multiTrigger, C::flag),
    TYV_MAP ("BRASS_TRIG_SELECT", brass.triggerSelect, C::flag),
    TYV_MAP ("BRASS_SILENCE_NOTE", brass.silenceNoteCount, C::silenceNote),
    TYV_MAP ("BRASS_SPLIT", brass.split, C::whole),
    TYV_MAP ("BRASS_VOLUME", brass.volume, C::plain),
    TYV_MAP ("BRASS_CROSS_MOD", brass.crossMod, C::plain),
    TYV_MAP ("BRASS_FILTER_FM", brass.filterFm, C::plain),
    TYV_MAP ("BRASS_CHORUS", brass.chorusMode, C::whole),
    TYV_MAP ("BRASS_OUTPUT", brass.output, C::flag),

    // Strings section.
    TYV_MAP ("STRINGS_SCALE_16", strings.scale16, C::flag),
    TYV_MAP ("STRINGS_SCALE_8", strings.scale8, C::flag),
    TYV_MAP ("STRINGS_SCALE_4", strings.scale4, C::flag),
    TYV_MAP ("STRINGS_ATTACK", strings.attack, C::plain),
    TYV_MAP ("STRINGS_DECAY", strings.decay, C::plain),
    TYV_MAP ("STRINGS_SUSTAIN", strings.sustain, C::plain),
    TYV_MAP ("STRINGS_RELEASE", strings.release, C::plain),
    TYV_MAP ("STRINGS_EQ_HIGH", strings.eqHigh, C::plain),
    TYV_MAP ("STRINGS_EQ_LOW", strings.eqLow, C::plain),
    TYV_MAP ("STRINGS_VIBRATO_ON", strings.vibratoOff, C::invertedFlag),
    TYV_MAP ("STRINGS_VIB_DELAY", strings.vibratoDelay, C::plain),
    TYV_MAP ("STRINGS_VIB_SPEED", strings.vibratoSpeed, C::plain),
    TYV_MAP ("STRINGS_VIB_INT", strings.vibratoIntensity, C::plain),
    TYV_MAP ("STRINGS_ENSEMBLE_ON", strings.ensembleOff, C::invertedFlag),
    TYV_MAP ("STRINGS_KBD_BALANCE", strings.kbdBalance, C::plain),
    TYV_MAP ("STRINGS_SPLIT", strings.split, C::whole),
    TYV_MAP ("STRINGS_VOLUME", strings.volume, C::plain),
    TYV_MAP ("STRINGS_OUTPUT", strings.output, C::flag),

    // Flanger.
    TYV_MAP ("FLANGER_SPEED", flangerSpeed, C::plain),
    TYV_MAP ("FLANGER_INTENSITY", flangerIntensity, C::plain),
    TYV_MAP ("FLANGER_FEEDBACK", flangerFeedback, C::plain),
    TYV_MAP ("FLANGER_MANUAL", flangerManual, C::plain),
    TYV_MAP ("FLANGER_ROUTE_SYNTHE", flangerRouteSynth, C::flag),
    TYV_MAP ("FLANGER_ROUTE_BRASS", flangerRouteBrass, C::flag),
    TYV_MAP ("FLANGER_ROUTE_STRINGS", flangerRouteStrings, C::flag),

    // Arpeggiator.
    TYV_MAP ("ARP_ON", arpOn, C::flag),
    TYV_MAP ("ARP_LATCH", arpLatch, C::flag),
    TYV_MAP ("ARP_SYNC", arpSync, C::flag),
    TYV_MAP ("ARP_RATE_SYNC", arpRateSync, C::whole),
    TYV_MAP ("ARP_RATE_FREE", arpRateFree, C::plain),
    TYV_MAP ("ARP_MODE", arpMode, C::whole),
    TYV_MAP ("ARP_OCTAVE", arpOctave, C::whole),
    TYV_MAP ("ARP_GATE", arpGate, C::plain),
    TYV_MAP ("ARP_SWING", arpSwing, C::plain),
    TYV_MAP ("ARP_RATCHET", arpRatchet, C::plain),
    TYV_MAP ("ARP_ROUTE_SYNTHE", arpRouteSynth, C::flag),
    TYV_MAP ("ARP_ROUTE_BRASS", arpRouteBrass, C::flag),
    TYV_MAP ("ARP_ROUTE_STRINGS", arpRouteStrings, C::flag),

    // Delay, reverb and transpose.
    TYV_MAP ("DELAY_TIME", delayTime, C::delayTime),
    TYV_MAP ("DELAY_FEEDBACK", delayFeedback, C::plain),
    TYV_MAP ("DELAY_DAMP", delayDamp, C::plain),
    TYV_MAP ("DELAY_MIX", delayMix, C::plain),
    TYV_MAP ("DELAY_PINGPONG", delayPingPong, C::flag),
    TYV_MAP ("REVERB_SIZE", reverbSize, C::plain),
    TYV_MAP ("REVERB_DAMP", reverbDamp, C::plain),
    TYV_MAP ("REVERB_MIX", reverbMix, C::plain),
    TYV_MAP ("MASTER_TRANSPOSE", masterTranspose, C::whole),

    // Aftertouch and MPE.
    TYV_MAP ("AT_VCF_CUTOFF", atVcfCutoff, C::plain),
    TYV_MAP ("AT_VIBRATO", atVibrato, C::plain),
    TYV_MAP ("AT_CROSS_MOD", atCrossMod, C::plain),
    TYV_MAP ("AT_BOWING", atBowing, C::plain),
    TYV_MAP ("MPE_TIMBRE_CUTOFF", mpeTimbreCutoff, C::plain),
    TYV_MAP ("MPE_ENABLED", mpeEnabled, C::flag),
};

#undef TYV_MAP_OR
#undef TYV_MAP
#undef TYV_FIELD

// Stored seconds to the 0..10 knob: 10 x ((seconds - offset) / span)^0.4,
// the inverse of the knob curve (v / 10)^2.5 x span + offset.
float knobFromSeconds (float seconds, float offset, float span) noexcept
{
    // The offset is the time at knob 0, so a stored time equal to it leaves nothing here and gives
    // 0.
    const float above = seconds - offset;
    // Times shorter than the offset are held at 0, since std::pow of a negative base with the
    // exponent 0.4 is NaN. There is no upper limit: more than offset + span seconds gives a knob
    // above 10. With offset 0.02 and span 6, 1.0807 seconds leaves 1.0607, divided by 6 is 0.1768,
    // to the power 0.4 is 0.5, so the knob is 5.
    return 10.0f * std::pow ((above > 0.0f ? above : 0.0f) / span, 0.4f);
}
} // namespace

// The table is private to this translation unit, so other code reaches it through this pair. The
// pointers stay valid for the whole run because the array has static storage.
const Mapping* begin() noexcept { return std::begin (mappings); }
// Points one past the last row, so it may be compared with but not dereferenced. New rows are
// picked up without a count to update.
const Mapping* end() noexcept { return std::end (mappings); }

// Turns a stored field value into the parameter's value. Only some conversions limit the result;
// the others pass an out-of-range field on, so a caller that needs the parameter's own range has
// to enforce it.
float toParameter (Conversion conversion, double fieldValue) noexcept
{
    // Narrowing first puts the value in the same precision as the constants below: a stored 0.001
    // becomes exactly 0.001f, so synthAttack gives exactly 0 rather than a tiny remainder.
    const auto x = (float) fieldValue;
    // NaN and infinity go back unchanged so that they stay recognisable. In the switch they would
    // turn into ordinary values: NaN differs from 0, so flag would answer 1, and wholeUpTo2 would
    // turn infinity into 2.
    if (! std::isfinite (x))
        return x;

    // There is no default case, which lets compilers warn when a new Conversion value has not been
    // handled here.
    switch (conversion)
    {
        // Any non-zero number counts as on, including 0.5 and negatives.
        case C::flag:              return x != 0.0f ? 1.0f : 0.0f;
        // For fields that store "off" behind a parameter that means "on": strings.vibratoOff set
        // to 1 gives STRINGS_VIBRATO_ON the value 0.
        case C::invertedFlag:      return x != 0.0f ? 0.0f : 1.0f;
        // Not rounded in this direction: a field of 1.4 stays 1.4. Rounding is left to
        // fromParameter.
        case C::whole:             return x;
        // Limits without rounding, so 3 becomes 2 and 1.5 stays 1.5.
        case C::wholeUpTo2:        return std::clamp (x, 0.0f, 2.0f);
        case C::plain:             return x;
        // A stored fraction becomes a 0 to 10 knob, for example a sustain of 0.7 becomes 7.
        case C::tenfold:           return x * 10.0f;
        case C::fivefold:          return x * 5.0f;
        // The offset comes before the span here, while envelopeCurveSeconds in fromParameter is
        // given the span first. Both pairs must hold the same numbers or a time would shift each
        // time it is converted there and back. Here 0.001 seconds gives 0 and 4.501 gives 10.
        case C::synthAttack:       return knobFromSeconds (x, 0.001f, 4.5f);
        case C::synthDecay:        return knobFromSeconds (x, 0.02f, 6.0f);
        // Brass has its own attack range: 0.004 seconds gives 0 and 4.004 gives 10.
        case C::brassAttack:       return knobFromSeconds (x, 0.004f, 4.0f);
        case C::brassDecay:        return knobFromSeconds (x, 0.02f, 5.0f);
        // Maps a note count to a switch position: 2, 4, 6 and 8 become 0, 1, 2 and 3. Any other
        // count, such as 5, also lands on position 0. The exact comparisons work because these
        // small whole numbers have exact float values.
        case C::silenceNote:       return x == 8.0f ? 3.0f : x == 6.0f ? 2.0f : x == 4.0f ? 1.0f : 0.0f;
        // Stored 0 maps to 2, the highest position, and has to be tested first, because the clamp
        // alone would turn it into 0. Stored 1 becomes 0, and 2 or more becomes 1.
        case C::voiceOversampling: return x == 0.0f ? 2.0f : std::clamp (x - 1.0f, 0.0f, 1.0f);
        // A negative field becomes 0, so such a preset loads as if the amount were not set.
        case C::notBelowZero:      return x > 0.0f ? x : 0.0f;
        // Accepts two scales: a field above 2 is divided by 1000 and anything else is taken as it
        // stands, so 350 and 0.35 both give 0.35. Exactly 2 stays 2.
        case C::delayTime:         return x > 2.0f ? x / 1000.0f : x;
    }
    // Reached only by a Conversion value without a case above; it then behaves like plain.
    return x;
}

// Turns a parameter's value into the number to store in the preset field. It only returns that
// number; writing it through the row's accessor is up to the caller. Where toParameter limits or
// merges values, the trip from field to parameter and back need not return the original number.
double fromParameter (Conversion conversion, float v) noexcept
{
    namespace conv = SettingsConversions;

    switch (conversion)
    {
        case C::flag:              return conv::flag (v) ? 1.0 : 0.0;
        // Swaps the two results of the flag case, so a parameter that is on stores 0 in the field
        // that means "off".
        case C::invertedFlag:      return conv::flag (v) ? 0.0 : 1.0;
        case C::whole:             return conv::nearestInt (v);
        // The bounds 0 and 2 are the ones toParameter clamps to; keep them equal.
        case C::wholeUpTo2:        return conv::nearestIntClamped (v, 0, 2);
        case C::plain:             return v;
        // The division is done in float and then widened, so 7 is stored as about 0.69999999
        // rather than the double 0.7. Narrowing in toParameter brings back the same float.
        case C::tenfold:           return v / 10.0f;
        case C::fivefold:          return v / 5.0f;
        // Span first, then offset, with the same numbers as the matching case in toParameter. By
        // the curve noted at knobFromSeconds, knob 10 is 4.501 seconds and knob 0 is 0.001.
        case C::synthAttack:       return conv::envelopeCurveSeconds (v, 4.5f, 0.001f);
        case C::synthDecay:        return conv::envelopeCurveSeconds (v, 6.0f, 0.02f);
        case C::brassAttack:       return conv::envelopeCurveSeconds (v, 4.0f, 0.004f);
        case C::brassDecay:        return conv::envelopeCurveSeconds (v, 5.0f, 0.02f);
        case C::silenceNote:
            // Rounds before choosing, so a position that is slightly off a whole number, as a host
            // may deliver, still finds its count.
            switch (conv::nearestInt (v))
            {
                case 0:  return 2;
                case 1:  return 4;
                case 2:  return 6;
                // Position 3, and also any position outside 0 to 3. This is the opposite end from
                // toParameter, where an unknown count falls to position 0.
                default: return 8;
            }
        case C::voiceOversampling: return conv::voiceOversamplingIndex (v);
        // No limit in this direction: a negative parameter value would be stored as it is, and be
        // raised to 0 only when toParameter reads it.
        case C::notBelowZero:      return v;
        // Stores the larger of the two scales toParameter accepts: 0.35 is stored as 350, which is
        // above 2 and so is divided back to 0.35.
        case C::delayTime:         return v * 1000.0f;
    }
    // Like the last return in toParameter, this passes on the value for a conversion that has no
    // case.
    return v;
}
} // namespace PresetParameters
