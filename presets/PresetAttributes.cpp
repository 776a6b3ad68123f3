/*
 * Ties the short attribute names of a stored preset to the fields of a Preset, in one ordered
 * constant table, and moves numeric fields in and out as doubles. A row's accessor, called with a
 * preset, yields a Field that points into that preset; number() then reads the value and
 * setNumber() writes it. Rows also carry what happens when the attribute is absent and which
 * bounds apply, so those rules sit beside the name they belong to. The order of the rows is part
 * of the behaviour, because some absent attributes copy a field that another row fills.
 */
#include "presets/PresetAttributes.h"

#include <cmath>
#include <iterator>

namespace PresetAttributes
{
// Gives int, bool and float fields one common type, so code walking the table needs no case for
// each. The first pointer that is set decides the kind. Passing the result to setNumber() on a
// field of the same kind restores the same value: a double holds any 32-bit int or float exactly,
// and a flag travels as 1 or 0.
double Field::number() const noexcept
{
    if (integer != nullptr)
        return *integer;
    if (flag != nullptr)
        return *flag ? 1.0 : 0.0;
    // Widening keeps the float's own value, not the decimal it was typed as: 0.1f comes out as
    // about 0.10000000149. Comparing the result with the double 0.1 therefore fails, while casting
    // it back to float gives 0.1f again.
    if (real != nullptr)
        return *real;
    // Reached by text fields such as name, category and tags, which have none of the three
    // pointers. A numeric field holding 0 gives the same answer, so the result cannot be used to
    // tell text from a number.
    return 0.0;
}

// Const because the Field itself does not change; the write goes through its pointer into the
// preset it was made from. That preset must therefore still be alive and in the same place. A text
// field matches no branch and is left as it was.
void Field::setNumber (double value) const noexcept
{
    // The fraction is cut toward zero, not rounded: 2.9 stores 2 and -1.9 stores -1. The value has
    // to fit an int before it gets here, since std::trunc limits nothing and casting a larger
    // double is undefined; that is why a row such as b12 carries intRange. Flags are not truncated
    // first, so 0.5 switches a flag on although it would store 0 in an int field.
    if (integer != nullptr)
        *integer = (int) std::trunc (value);
    else if (flag != nullptr)
        *flag = value != 0.0;
    else if (real != nullptr)
        *real = (float) value;
}

namespace
{
// Makes a lambda without captures, which converts to a plain function pointer, so the table can be
// constexpr and each row works on whichever Preset it is handed. The argument is pasted as text,
// which allows paths such as synth.vcfCutoff or fxSlots[2].params[0]. The Field return type
// converts the member, and the member's own type decides which pointer gets set. The slot macro
// below also turns its argument into part of the attribute name, so it needs a literal digit: 2
// gives both "fx_2_t" and fxSlots[2].
#define TYV_FIELD(member) [] (Preset& p) noexcept -> Field { return p.member; }

// The eight attributes of FX slot n.
#define TYV_FX_SLOT_ROWS(n)                                                          \
    { "fx_" #n "_t", TYV_FIELD (fxSlots[n].typeId), keep(), onlyWithin (0, 44) },   \
    { "fx_" #n "_on", TYV_FIELD (fxSlots[n].enabled) },                              \
    { "fx_" #n "_par", TYV_FIELD (fxSlots[n].parallel) },                            \
    { "fx_" #n "_p1", TYV_FIELD (fxSlots[n].params[0]) },                            \
    { "fx_" #n "_p2", TYV_FIELD (fxSlots[n].params[1]) },                            \
    { "fx_" #n "_p3", TYV_FIELD (fxSlots[n].params[2]) },                            \
    { "fx_" #n "_p4", TYV_FIELD (fxSlots[n].params[3]) },                            \
    { "fx_" #n "_p5", TYV_FIELD (fxSlots[n].params[4]) }

// A silence-note count is only ever compared, so any whole number will do;
// holding it to the int range keeps the truncation defined.
constexpr Bounds intRange = clampTo (INT_MIN, INT_MAX);

// Reading order matters only where a missing attribute copies another field:
// the main filter and envelope come before the VCO2 and VCO3 groups that
// inherit them, the LFO routes before the oscillators' LFO flags they follow,
// and the oscillators' high-pass before the main one.
constexpr Row rows[] = {
    { "name", TYV_FIELD (name), { Absent::Rule::nameFromN } },
    { "category", TYV_FIELD (category), absentText ("Keys") },
    { "tags", TYV_FIELD (tags), absentText ("Vintage") },

    { "s1", TYV_FIELD (synth.vco1Scale) },
    { "s2", TYV_FIELD (synth.vco1Wave) },
    { "s3", TYV_FIELD (synth.vco1PulseWidth) },
    { "s4", TYV_FIELD (synth.vco1PwmSpeed) },
    { "s5", TYV_FIELD (synth.noiseColor) },
    { "s6", TYV_FIELD (synth.vco2Scale) },
    { "s7", TYV_FIELD (synth.vco2Wave) },
    { "s8", TYV_FIELD (synth.vco2Detune) },
    { "s9", TYV_FIELD (synth.detuneMemory) },
    { "s10", TYV_FIELD (synth.vcfCutoff) },
    { "s11", TYV_FIELD (synth.vcfResonance) },
    { "s12", TYV_FIELD (synth.vcfKbdTrack) },
    { "s13", TYV_FIELD (synth.vcfEgIntensity) },
    { "s14", TYV_FIELD (synth.cutoffFine) },
    { "s15", TYV_FIELD (synth.velocityToFilter) },
    { "s_vdrv", TYV_FIELD (synth.vcfDrive), absentValue (2.5) },
    { "s16", TYV_FIELD (synth.vcaEgMode) },
    { "s17", TYV_FIELD (synth.egAttack) },
    { "s18", TYV_FIELD (synth.egDecay) },
    { "s19", TYV_FIELD (synth.egSustain) },
    { "s20", TYV_FIELD (synth.egRelease) },
    { "s21", TYV_FIELD (synth.soloRelease) },
    { "s22", TYV_FIELD (synth.assignMode) },
    { "s_legato", TYV_FIELD (synth.legato), absentValue (1) },
    { "s23", TYV_FIELD (synth.split) },
    { "s24", TYV_FIELD (synth.portamentoTime) },
    { "s25", TYV_FIELD (synth.volume) },
    { "s26", TYV_FIELD (synth.output) },
    { "s27", TYV_FIELD (synth.lfo1On) },
    { "s28", TYV_FIELD (synth.lfo1Wave) },
    { "s29", TYV_FIELD (synth.lfo1Target) },
    { "s30", TYV_FIELD (synth.lfo1Speed) },
    { "s31", TYV_FIELD (synth.lfo1Depth) },
    { "s32", TYV_FIELD (synth.lfo1Delay) },
    { "s33", TYV_FIELD (synth.lfo1FadeTime) },
    { "s_sw", TYV_FIELD (synth.subWave) },
    { "s_adr", TYV_FIELD (synth.analogDrift) },
    { "s_cag", TYV_FIELD (synth.circuitAge) },
    { "s_tmp", TYV_FIELD (synth.temperament) },
    { "s_um", TYV_FIELD (synth.unisonMode) },
    { "s_udt", TYV_FIELD (synth.unisonDetune) },
    { "s_usp", TYV_FIELD (synth.unisonSpread) },
    { "s_vm", TYV_FIELD (synth.vcfMode) },
    { "s_sl", TYV_FIELD (synth.subLevel) },
    { "s_so", TYV_FIELD (synth.subOctave) },
    { "s_hs", TYV_FIELD (synth.hardSync) },
    { "s_lfor", TYV_FIELD (synth.lfo1Retrigger) },
    { "s_lfo2_en", TYV_FIELD (synth.lfo2On) },
    { "s_lfo2_wav", TYV_FIELD (synth.lfo2Wave) },
    { "s_lfo2_tgt", TYV_FIELD (synth.lfo2Target) },
    { "s_lfo2_spd", TYV_FIELD (synth.lfo2Speed) },
    { "s_lfo2_dpt", TYV_FIELD (synth.lfo2Depth) },
    { "s_lfo2_dly", TYV_FIELD (synth.lfo2Delay) },
    { "s_lfo2_fad", TYV_FIELD (synth.lfo2FadeTime) },
    { "s_lfo2_ret", TYV_FIELD (synth.lfo2Retrigger) },
    { "s_v1_lforoute", TYV_FIELD (synth.vco1LfoRoute), absentCopyOf (TYV_FIELD (synth.vco1LfoOn)) },
    { "s_v2_lforoute", TYV_FIELD (synth.vco2LfoRoute), absentCopyOf (TYV_FIELD (synth.vco2LfoOn)) },
    { "s_v3_lforoute", TYV_FIELD (synth.vco3LfoRoute), absentCopyOf (TYV_FIELD (synth.vco3LfoOn)) },
    { "s_xmod", TYV_FIELD (synth.crossMod) },
    { "s_ffm", TYV_FIELD (synth.filterFm) },
    { "s_wvf", TYV_FIELD (synth.warpAmount) },
    { "s_wmd", TYV_FIELD (synth.warpMode) },
    { "s_jch", TYV_FIELD (synth.chorusMode) },
    { "s_vos", TYV_FIELD (synth.voiceOversampling) },
    { "s_vco", TYV_FIELD (synth.vcaCrossover) },
    { "s_vth", TYV_FIELD (synth.vcfThermal) },
    { "s_v2co", TYV_FIELD (synth.vco2VcfCutoff), absentCopyOf (TYV_FIELD (synth.vcfCutoff)) },
    { "s_v2res", TYV_FIELD (synth.vco2VcfResonance), absentCopyOf (TYV_FIELD (synth.vcfResonance)) },
    { "s_v2hpf", TYV_FIELD (synth.vco2HpfCutoff), absentCopyOf (TYV_FIELD (synth.hpfCutoff)) },
    { "s_v2vm", TYV_FIELD (synth.vco2VcfMode), absentCopyOf (TYV_FIELD (synth.vcfMode)) },
    { "s_v2kt", TYV_FIELD (synth.vco2VcfKbdTrack), absentCopyOf (TYV_FIELD (synth.vcfKbdTrack)) },
    { "s_v2egi", TYV_FIELD (synth.vco2VcfEgIntensity), absentCopyOf (TYV_FIELD (synth.vcfEgIntensity)) },
    { "s_v2vel", TYV_FIELD (synth.vco2VelocityToFilter), absentCopyOf (TYV_FIELD (synth.velocityToFilter)) },
    { "s_v2em", TYV_FIELD (synth.vco2VcaEgMode), absentCopyOf (TYV_FIELD (synth.vcaEgMode)) },
    { "s_v2a", TYV_FIELD (synth.vco2EgAttack), absentCopyOf (TYV_FIELD (synth.egAttack)) },
    { "s_v2d", TYV_FIELD (synth.vco2EgDecay), absentCopyOf (TYV_FIELD (synth.egDecay)) },
    { "s_v2s", TYV_FIELD (synth.vco2EgSustain), absentCopyOf (TYV_FIELD (synth.egSustain)) },
    { "s_v2r", TYV_FIELD (synth.vco2EgRelease), absentCopyOf (TYV_FIELD (synth.egRelease)) },
    { "s_v2sr", TYV_FIELD (synth.vco2SoloRelease), absentCopyOf (TYV_FIELD (synth.soloRelease)) },
    { "s_v2lfo", TYV_FIELD (synth.vco2LfoOn), absentValue (1) },
    { "s_v2xmod", TYV_FIELD (synth.vco2CrossMod), absentValue (0) },
    { "s_v2ffm", TYV_FIELD (synth.vco2FilterFm), absentValue (0) },
    { "s_v3on", TYV_FIELD (synth.vco3On) },
    { "s_v3sc", TYV_FIELD (synth.vco3Scale) },
    { "s_v3wf", TYV_FIELD (synth.vco3Wave) },
    { "s_v3dt", TYV_FIELD (synth.vco3Detune) },
    { "s_v3pw", TYV_FIELD (synth.vco3PulseWidth) },
    { "s_v3pws", TYV_FIELD (synth.vco3PwmSpeed) },
    { "s_v3xmod", TYV_FIELD (synth.vco3CrossMod), absentValue (0) },
    { "s_v3ffm", TYV_FIELD (synth.vco3FilterFm), absentValue (0) },
    { "s_v3co", TYV_FIELD (synth.vco3VcfCutoff), absentCopyOf (TYV_FIELD (synth.vcfCutoff)) },
    { "s_v3res", TYV_FIELD (synth.vco3VcfResonance), absentCopyOf (TYV_FIELD (synth.vcfResonance)) },
    { "s_v3hpf", TYV_FIELD (synth.vco3HpfCutoff), absentCopyOf (TYV_FIELD (synth.hpfCutoff)) },
    { "s_v3vm", TYV_FIELD (synth.vco3VcfMode), absentCopyOf (TYV_FIELD (synth.vcfMode)) },
    { "s_v3kt", TYV_FIELD (synth.vco3VcfKbdTrack), absentCopyOf (TYV_FIELD (synth.vcfKbdTrack)) },
    { "s_v3egi", TYV_FIELD (synth.vco3VcfEgIntensity), absentCopyOf (TYV_FIELD (synth.vcfEgIntensity)) },
    { "s_v3vel", TYV_FIELD (synth.vco3VelocityToFilter), absentCopyOf (TYV_FIELD (synth.velocityToFilter)) },
    { "s_v3em", TYV_FIELD (synth.vco3VcaEgMode), absentCopyOf (TYV_FIELD (synth.vcaEgMode)) },
    { "s_v3a", TYV_FIELD (synth.vco3EgAttack), absentCopyOf (TYV_FIELD (synth.egAttack)) },
    { "s_v3d", TYV_FIELD (synth.vco3EgDecay), absentCopyOf (TYV_FIELD (synth.egDecay)) },
    { "s_v3s", TYV_FIELD (synth.vco3EgSustain), absentCopyOf (TYV_FIELD (synth.egSustain)) },
    { "s_v3r", TYV_FIELD (synth.vco3EgRelease), absentCopyOf (TYV_FIELD (synth.egRelease)) },
    { "s_v3sr", TYV_FIELD (synth.vco3SoloRelease), absentCopyOf (TYV_FIELD (synth.soloRelease)) },
    { "s_v3lfo", TYV_FIELD (synth.vco3LfoOn), absentValue (1) },
    { "s_v1lfo", TYV_FIELD (synth.vco1LfoOn), absentValue (1) },
    { "s_hpf", TYV_FIELD (synth.hpfCutoff), keep(), {}, true },

    { "b1", TYV_FIELD (brass.scale16) },
    { "b2", TYV_FIELD (brass.scale8) },
    { "b3", TYV_FIELD (brass.vcfCutoff) },
    { "b4", TYV_FIELD (brass.vcfResonance) },
    { "b5", TYV_FIELD (brass.vcfEgIntensity) },
    { "b6", TYV_FIELD (brass.egAttack) },
    { "b7", TYV_FIELD (brass.egDecay) },
    { "b8", TYV_FIELD (brass.egSustain) },
    { "b9", TYV_FIELD (brass.egRelease) },
    { "b10", TYV_FIELD (brass.multiTrigger) },
    { "b11", TYV_FIELD (brass.triggerSelect) },
    { "b12", TYV_FIELD (brass.silenceNoteCount), keep(), intRange },
    { "b13", TYV_FIELD (brass.split) },
    { "b14", TYV_FIELD (brass.volume) },
    { "b15", TYV_FIELD (brass.output) },

    { "t1", TYV_FIELD (strings.scale16) },
    { "t2", TYV_FIELD (strings.scale8) },
    { "t3", TYV_FIELD (strings.scale4) },
    { "t4", TYV_FIELD (strings.attack) },
    { "t5", TYV_FIELD (strings.release) },
    { "t6", TYV_FIELD (strings.eqHigh) },
    { "t7", TYV_FIELD (strings.eqLow) },
    { "t8", TYV_FIELD (strings.reservedFlag) },
    { "t9", TYV_FIELD (strings.reservedA) },
    { "t10", TYV_FIELD (strings.reservedB) },
    { "t11", TYV_FIELD (strings.vibratoOff) },
    { "t12", TYV_FIELD (strings.vibratoDelay) },
    { "t13", TYV_FIELD (strings.vibratoSpeed) },
    { "t14", TYV_FIELD (strings.vibratoIntensity) },
    { "t15", TYV_FIELD (strings.ensembleOff) },
    { "t16", TYV_FIELD (strings.kbdBalance) },
    { "t17", TYV_FIELD (strings.split) },
    { "t18", TYV_FIELD (strings.volume) },
    { "t19", TYV_FIELD (strings.output) },

    { "f1", TYV_FIELD (flangerSpeed) },
    { "f2", TYV_FIELD (flangerIntensity) },
    { "f3", TYV_FIELD (flangerFeedback) },
    { "f4", TYV_FIELD (flangerManual) },
    { "f5", TYV_FIELD (flangerRouteSynth) },
    { "f6", TYV_FIELD (flangerRouteBrass) },
    { "f7", TYV_FIELD (flangerRouteStrings) },

    { "a1", TYV_FIELD (arpOn) },
    { "a2", TYV_FIELD (arpLatch) },
    { "a3", TYV_FIELD (arpSync) },
    { "a4", TYV_FIELD (arpRateSync) },
    { "a5", TYV_FIELD (arpRateFree) },
    { "a6", TYV_FIELD (arpMode) },
    { "a7", TYV_FIELD (arpOctave) },
    { "a8", TYV_FIELD (arpGate) },
    { "a9", TYV_FIELD (arpSwing) },
    { "a_rat", TYV_FIELD (arpRatchet) },
    { "a10", TYV_FIELD (arpRouteSynth) },
    { "a11", TYV_FIELD (arpRouteBrass) },
    { "a12", TYV_FIELD (arpRouteStrings) },

    { "ef_dt", TYV_FIELD (delayTime) },
    { "ef_df", TYV_FIELD (delayFeedback) },
    { "ef_dd", TYV_FIELD (delayDamp) },
    { "ef_dm", TYV_FIELD (delayMix) },
    { "ef_dp", TYV_FIELD (delayPingPong) },
    { "ef_rs", TYV_FIELD (reverbSize) },
    { "ef_rd", TYV_FIELD (reverbDamp) },
    { "ef_rm", TYV_FIELD (reverbMix) },
    { "ef_mt", TYV_FIELD (masterTranspose) },
    { "ef_tv", TYV_FIELD (totalVolume) },
    { "ef_tt", TYV_FIELD (totalTune) },
    // A file could otherwise ask for any gain at all.
    { "ef_trim", TYV_FIELD (gainTrimDb), keep(), clampTo (-80.0, 24.0) },
    { "ef_dvo", TYV_FIELD (delayVibratoOn) },
    { "ef_dvi", TYV_FIELD (delayVibratoIntensity) },
    { "ef_ji", TYV_FIELD (joystickIntensity) },
    { "ef_js", TYV_FIELD (joystickSpeed) },
    { "ef_jbo", TYV_FIELD (joystickBounce) },

    { "at_vcf", TYV_FIELD (atVcfCutoff) },
    { "at_vib", TYV_FIELD (atVibrato) },
    { "at_xmod", TYV_FIELD (atCrossMod) },
    { "at_bow", TYV_FIELD (atBowing) },
    { "at_tim", TYV_FIELD (mpeTimbreCutoff) },
    { "mpe_on", TYV_FIELD (mpeEnabled) },

    { "seq_on", TYV_FIELD (seqOn), { Absent::Rule::seqOnFromCategory } },
    { "seq_pat", TYV_FIELD (seqPattern) },
    { "fx_on", TYV_FIELD (fxRackOn) },
    { "fx_vol", TYV_FIELD (fxRackVolume) },
    { "fx_clip", TYV_FIELD (fxRackSoftClip) },

    TYV_FX_SLOT_ROWS (0),
    TYV_FX_SLOT_ROWS (1),
    TYV_FX_SLOT_ROWS (2),
    TYV_FX_SLOT_ROWS (3),
    TYV_FX_SLOT_ROWS (4),
    TYV_FX_SLOT_ROWS (5),

    // Fields the original element left out, so that user presets, banks and
    // program slots no longer lose them. Missing, they keep what the preset held.
    { "s_v1on", TYV_FIELD (synth.vco1On) },
    { "s_v1dt", TYV_FIELD (synth.vco1Detune) },
    { "s_v2on", TYV_FIELD (synth.vco2On) },
    { "s_v2pw", TYV_FIELD (synth.vco2PulseWidth) },
    { "s_v2pws", TYV_FIELD (synth.vco2PwmSpeed) },
    { "s_lfo_syn", TYV_FIELD (synth.lfo1Sync) },
    { "s_lfo_sr", TYV_FIELD (synth.lfo1SyncRate) },
    { "s_lfo2_syn", TYV_FIELD (synth.lfo2Sync) },
    { "s_lfo2_sr", TYV_FIELD (synth.lfo2SyncRate) },
    { "s_hmr", TYV_FIELD (synth.hammerStrike) },
    { "s_tbk", TYV_FIELD (synth.tineBark) },
    { "s_ken", TYV_FIELD (synth.keyEngine) },
    { "s_kto", TYV_FIELD (synth.keyTone) },
    { "s_kdc", TYV_FIELD (synth.keyDecay) },
    { "s_kun", TYV_FIELD (synth.keyUnison) },
    { "b_xmod", TYV_FIELD (brass.crossMod) },
    { "b_ffm", TYV_FIELD (brass.filterFm) },
    { "b_cho", TYV_FIELD (brass.chorusMode) },
    { "t_dec", TYV_FIELD (strings.decay) },
    { "t_sus", TYV_FIELD (strings.sustain) },
};

#undef TYV_FX_SLOT_ROWS
#undef TYV_FIELD

// Each use of the slot macro counts as eight rows, 48 for the six slots. The check catches a row
// lost or added by accident, but not a misspelt name, a repeated one or a row in the wrong place.
// A new attribute means raising the 20 as well; it can go at the end unless an absent rule ties it
// to another row's field.
static_assert (sizeof (rows) / sizeof (rows[0]) == numOriginalAttributes + 20,
               "the original attributes and the twenty additions");
} // namespace

// Walking from here to end() gives the reading order that the absent rules rely on. If s_v2co is
// missing, VCO2 takes the cutoff that s10 has already stored. If s_v2hpf is missing, VCO2 takes
// the high-pass value the preset held beforehand, because s_hpf comes later in the table. Sorting
// or regrouping the rows would change what such presets load as.
const Row* begin() noexcept { return std::begin (rows); }
// One past the last row, so it must not be dereferenced. The table is a compile-time constant with
// static storage: pointers to its rows stay valid for the whole run, and it can be walked even
// while other files' globals are being initialised.
const Row* end() noexcept { return std::end (rows); }
// Equals numOriginalAttributes + 20, which the assertion above enforces.
std::size_t size() noexcept { return std::size (rows); }
} // namespace PresetAttributes
