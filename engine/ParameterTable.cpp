/*
 * Holds the hand-written parameter rows as one compile-time array and hands it out as a pointer
 * and a length. Four small helpers, one per parameter kind, fill in the fields that the kind
 * fixes, so a table line states only what differs. SpecList copies these rows into the full list,
 * setting the fxRack rows behind the generated slot rows, and makeParameter later reads each row
 * by its kind. Row order inside a group therefore becomes host order, and a default must be
 * written in the unit its kind expects: a real value, a bool, a whole number or a list index.
 */
#include "engine/ParameterTable.h"

// The fixed parameters, group by group, each group in host order.
// real(): range 0.01-stepped unless an interval (and skew) is given.

namespace
{
using G = ParameterGroup;

// The bounds and default are plain values, not 0 to 1 positions, and def must lie between lo and
// hi, because they are passed on unaltered. A skew can only be given together with an interval,
// since the arguments are positional. A skew below 1 gives the low end more of the knob's travel:
// with 15 to 1500 and 0.35, the middle position is 15 + 1485 * 0.5^(1/0.35), about 220, where a
// linear range would give 757.5. SEQ_FILTER_CUTOFF with 0.25 puts its middle near 1269 in a range
// of 20 to 20000.
constexpr ParameterSpec real (G g, const char* id, const char* name, float lo, float hi, float def,
                              float interval = 0.01f, float skew = 1.0f)
{
    // The values follow the field order of ParameterSpec, with the default placed before the
    // interval. Five floats stand side by side here, so swapping two of them still compiles and
    // silently changes the parameter. The null choices pointer marks a row without texts, for
    // which choiceTexts returns an empty array.
    return { g, id, name, ParameterKind::floating, lo, hi, def, interval, skew, nullptr };
}

// The default is written as a bool but stored as a float, because one row type serves all four
// kinds. makeParameter turns it back by testing for 0.5 or more: SYNTH_LEGATO is given true,
// stored as 1.0 and created switched on, while ARP_ON is given false, stored as 0.0 and created
// switched off.
constexpr ParameterSpec toggle (G g, const char* id, const char* name, bool def)
{
    // A range of 0 to 1 with a step of 1 leaves exactly two values. For this kind makeParameter
    // reads only the default, so the range, step and skew merely describe the same switch to code
    // that walks the rows. The generated ON and PARALLEL rows of the FX slots use the same
    // numbers, and the two should stay alike.
    return { g, id, name, ParameterKind::boolean, 0.0f, 1.0f, def ? 1.0f : 0.0f, 1.0f, 1.0f, nullptr };
}

// Both bounds are included. SEQ_LENGTH from 2 to 32 has 31 possible values and starts at 16;
// SYNTH_PITCH_BEND_RANGE from 1 to 12 has 12 and starts at 2. Use this kind where the number
// itself is the setting, and choice() where it only selects a text.
constexpr ParameterSpec whole (G g, const char* id, const char* name, int lo, int hi, int def)
{
    // The casts are required: braces reject an implicit int to float conversion of a value that is
    // not a constant expression, and function parameters are not. makeParameter casts back to int,
    // which loses nothing here because a float holds every whole number up to 16777216 exactly.
    return { g, id, name, ParameterKind::integer, (float) lo, (float) hi, (float) def, 1.0f, 1.0f, nullptr };
}

// The default is a zero-based index into the texts, not a value named by them. For
// SYNTH_VCO1_SCALE, "16'|8'|4'" with 1 selects 8'. Reordering the texts changes what a saved index
// means, and even appending one moves the normalised positions that hosts automate: index 1 of
// three texts sits at 0.5, but index 1 of four sits at about 0.33. Spaces are kept as part of a
// text, since only the bar separates entries.
constexpr ParameterSpec choice (G g, const char* id, const char* name, const char* texts, int def)
{
    // Both bounds are 0 because the real range comes from the number of texts, which for a shared
    // list is not known in this table. Code that reads rows must not use maximum to limit a choice
    // index; it has to ask choiceTexts for the list. Only the pointer to the texts is stored, so
    // they must live as long as the row does, which string literals do.
    return { g, id, name, ParameterKind::choice, 0.0f, 0.0f, (float) def, 1.0f, 1.0f, texts };
}

// Stands for a list by its key instead of spelling out the texts. choiceTexts recognises the key
// and builds the list from the wave shape table, so a shape added there reaches the VCO1, VCO2 and
// VCO3 waveform rows with no edit here. Their default of 0 then means whichever shape comes first.
constexpr const char* waveformList = kWaveformListKey;
// Used by both LFO sync rates, whose default 8 is 1/4 in the shared list. The arpeggiator and the
// sequencer spell out lists of their own, so an index must not be carried between them: 3 means
// 1/2D here, 1/16 for ARP_RATE_SYNC and 1/4T for SEQ_RATE.
constexpr const char* syncRateList = kSyncRateListKey;
constexpr const char* moduleList = kModuleListKey;

// There are 223 rows; with 8 pad rows and 48 slot rows they make the 279 of numParameters, which
// must change when a row is added or removed. The first argument decides the group, not the ID
// prefix: LFO_FADE_TIME and SYNTH_PITCH_BEND_RANGE belong to the arpeggiator group, while
// LFO2_FADE_TIME belongs to the synth group. Choice texts need not be in rising order: for
// SYNTH_VOICE_OVERSAMPLING index 0 is 2x, 1 is 4x and 2 is 1x, so an index must be mapped to its
// factor, never used as one.
constexpr ParameterSpec kFixedParameters[] = {
    // grp_synth
    toggle (G::synth, "SYNTH_VCO1_ON", "Synthe VCO1 On", true),
    choice (G::synth, "SYNTH_VCO1_SCALE", "Synthe VCO1 Scale", "16'|8'|4'", 1),
    choice (G::synth, "SYNTH_VCO1_WAVE", "Synthe VCO1 Waveform", waveformList, 0),
    real (G::synth, "SYNTH_VCO1_PW", "Synthe VCO1 PW/PWM", 0.0f, 10.0f, 5.0f),
    real (G::synth, "SYNTH_VCO1_PWM_SPEED", "Synthe VCO1 PWM Speed", 0.1f, 15.0f, 2.0f),
    real (G::synth, "SYNTH_VCO1_DETUNE", "Synthe VCO1 Detune", -5.0f, 5.0f, 0.0f),
    real (G::synth, "SYNTH_VCO1_WAVEFOLD", "Synthe VCO1 Warp Amount", 0.0f, 10.0f, 0.0f),
    choice (G::synth, "SYNTH_WARP_MODE", "Synthe Warp Mode", "FOLD|P.DIST|ASYM", 0),
    toggle (G::synth, "SYNTH_VCO2_ON", "Synthe VCO2 On", true),
    choice (G::synth, "SYNTH_VCO2_SCALE", "Synthe VCO2 Scale", "16'|8'|4'", 1),
    choice (G::synth, "SYNTH_VCO2_WAVE", "Synthe VCO2 Waveform", waveformList, 0),
    real (G::synth, "SYNTH_VCO2_PW", "Synthe VCO2 PW/PWM", 0.0f, 10.0f, 5.0f),
    real (G::synth, "SYNTH_VCO2_PWM_SPEED", "Synthe VCO2 PWM Speed", 0.1f, 15.0f, 2.0f),
    real (G::synth, "SYNTH_VCO2_DETUNE", "Synthe VCO2 Detune", -5.0f, 5.0f, 0.0f),
    real (G::synth, "SYNTH_VCO2_CROSS_MOD", "Synthe VCO2 Cross-Mod (X-Mod)", 0.0f, 10.0f, 0.0f),
    real (G::synth, "SYNTH_VCO2_FILTER_FM", "Synthe VCO2 Filter FM", 0.0f, 10.0f, 0.0f),
    toggle (G::synth, "SYNTH_DETUNE_MEMORY", "Synthe Detune Memory", false),
    toggle (G::synth, "SYNTH_HARD_SYNC", "Synthe Hard Sync", false),
    real (G::synth, "SYNTH_VCO2_VCF_CUTOFF", "Synthe VCO2 VCF Cutoff", 0.0f, 10.0f, 5.0f),
    real (G::synth, "SYNTH_VCO2_VCF_RESO", "Synthe VCO2 VCF Resonance", 0.0f, 10.0f, 0.0f),
    real (G::synth, "SYNTH_VCO2_HPF_CUTOFF", "Synthe VCO2 High-Pass Filter", 15.0f, 1500.0f, 15.0f, 0.1f, 0.35f),
    choice (G::synth, "SYNTH_VCO2_VCF_MODE", "Synthe VCO2 VCF Mode", "24dB LP|12dB LP|BP|HP|NOT|18d", 0),
    choice (G::synth, "SYNTH_VCO2_VCF_KBD_TRACK", "Synthe VCO2 VCF KBD Track", "OFF|HALF|FULL", 1),
    real (G::synth, "SYNTH_VCO2_VCF_EG_INT", "Synthe VCO2 VCF EG Intensity", -5.0f, 5.0f, 0.0f),
    real (G::synth, "SYNTH_VCO2_VEL_TO_FILTER", "Synthe VCO2 Velocity to Filter", 0.0f, 10.0f, 0.0f),
    choice (G::synth, "SYNTH_VCO2_VCA_EG_MODE", "Synthe VCO2 VCA EG Mode", "Envelope|Gate", 0),
    real (G::synth, "SYNTH_VCO2_EG_ATTACK", "Synthe VCO2 EG Attack", 0.0f, 10.0f, 1.0f),
    real (G::synth, "SYNTH_VCO2_EG_DECAY", "Synthe VCO2 EG Decay", 0.0f, 10.0f, 4.0f),
    real (G::synth, "SYNTH_VCO2_EG_SUSTAIN", "Synthe VCO2 EG Sustain", 0.0f, 10.0f, 7.0f),
    real (G::synth, "SYNTH_VCO2_EG_RELEASE", "Synthe VCO2 EG Release", 0.0f, 10.0f, 3.0f),
    toggle (G::synth, "SYNTH_VCO2_SOLO_RELEASE", "Synthe VCO2 Solo Release", false),
    toggle (G::synth, "SYNTH_VCO2_LFO_ON", "Synthe VCO2 LFO Enable", true),
    toggle (G::synth, "SYNTH_VCO3_ON", "Synthe VCO3 On", false),
    choice (G::synth, "SYNTH_VCO3_SCALE", "Synthe VCO3 Scale", "16'|8'|4'", 1),
    choice (G::synth, "SYNTH_VCO3_WAVE", "Synthe VCO3 Waveform", waveformList, 0),
    real (G::synth, "SYNTH_VCO3_PW", "Synthe VCO3 PW/PWM", 0.0f, 10.0f, 5.0f),
    real (G::synth, "SYNTH_VCO3_PWM_SPEED", "Synthe VCO3 PWM Speed", 0.1f, 15.0f, 2.0f),
    real (G::synth, "SYNTH_VCO3_DETUNE", "Synthe VCO3 Detune", -5.0f, 5.0f, 0.0f),
    real (G::synth, "SYNTH_VCO3_CROSS_MOD", "Synthe VCO3 Cross-Mod (X-Mod)", 0.0f, 10.0f, 0.0f),
    real (G::synth, "SYNTH_VCO3_FILTER_FM", "Synthe VCO3 Filter FM", 0.0f, 10.0f, 0.0f),
    real (G::synth, "SYNTH_VCO3_VCF_CUTOFF", "Synthe VCO3 VCF Cutoff", 0.0f, 10.0f, 5.0f),
    real (G::synth, "SYNTH_VCO3_VCF_RESO", "Synthe VCO3 VCF Resonance", 0.0f, 10.0f, 0.0f),
    real (G::synth, "SYNTH_VCO3_HPF_CUTOFF", "Synthe VCO3 High-Pass Filter", 15.0f, 1500.0f, 15.0f, 0.1f, 0.35f),
    choice (G::synth, "SYNTH_VCO3_VCF_MODE", "Synthe VCO3 VCF Mode", "24dB LP|12dB LP|BP|HP|NOT|18d", 0),
    choice (G::synth, "SYNTH_VCO3_VCF_KBD_TRACK", "Synthe VCO3 VCF KBD Track", "OFF|HALF|FULL", 1),
    real (G::synth, "SYNTH_VCO3_VCF_EG_INT", "Synthe VCO3 VCF EG Intensity", -5.0f, 5.0f, 0.0f),
    real (G::synth, "SYNTH_VCO3_VEL_TO_FILTER", "Synthe VCO3 Velocity to Filter", 0.0f, 10.0f, 0.0f),
    choice (G::synth, "SYNTH_VCO3_VCA_EG_MODE", "Synthe VCO3 VCA EG Mode", "Envelope|Gate", 0),
    real (G::synth, "SYNTH_VCO3_EG_ATTACK", "Synthe VCO3 EG Attack", 0.0f, 10.0f, 1.0f),
    real (G::synth, "SYNTH_VCO3_EG_DECAY", "Synthe VCO3 EG Decay", 0.0f, 10.0f, 4.0f),
    real (G::synth, "SYNTH_VCO3_EG_SUSTAIN", "Synthe VCO3 EG Sustain", 0.0f, 10.0f, 7.0f),
    real (G::synth, "SYNTH_VCO3_EG_RELEASE", "Synthe VCO3 EG Release", 0.0f, 10.0f, 3.0f),
    toggle (G::synth, "SYNTH_VCO3_SOLO_RELEASE", "Synthe VCO3 Solo Release", false),
    toggle (G::synth, "SYNTH_VCO3_LFO_ON", "Synthe VCO3 LFO Enable", true),
    real (G::synth, "SYNTH_CROSS_MOD", "Synthe Cross-Mod (X-Mod)", 0.0f, 10.0f, 0.0f),
    real (G::synth, "SYNTH_FILTER_FM", "Synthe Filter FM (VCO2 -> VCF)", 0.0f, 10.0f, 0.0f),
    real (G::synth, "SYNTH_SUB_LEVEL", "Synthe Sub Level", 0.0f, 10.0f, 0.0f),
    choice (G::synth, "SYNTH_SUB_OCT", "Synthe Sub Octave", "-1 OCT|-2 OCT", 0),
    choice (G::synth, "SYNTH_SUB_WAVE", "Synthe Sub Waveform", "SQR|SIN|PLS 25%", 0),
    real (G::synth, "SYNTH_ANALOG_DRIFT", "Synthe Analog Drift", 0.0f, 10.0f, 1.5f),
    choice (G::synth, "SYNTH_UNISON_MODE", "Synthe Unison Mode", "OFF|POLY 2|POLY 4|MONO 4|MONO 8", 0),
    real (G::synth, "SYNTH_UNISON_DETUNE", "Synthe Unison Detune", 0.0f, 10.0f, 2.5f),
    real (G::synth, "SYNTH_UNISON_SPREAD", "Synthe Unison Spread", 0.0f, 10.0f, 6.0f),
    real (G::synth, "SYNTH_VCF_CUTOFF", "Synthe VCF Cutoff", 0.0f, 10.0f, 5.0f),
    real (G::synth, "SYNTH_VCF_RESO", "Synthe VCF Resonance", 0.0f, 10.0f, 0.0f),
    real (G::synth, "SYNTH_HPF_CUTOFF", "Synthe High-Pass Filter", 15.0f, 1500.0f, 15.0f, 0.1f, 0.35f),
    choice (G::synth, "SYNTH_VCF_MODE", "Synthe VCF Mode", "24dB LP|12dB LP|BP|HP|NOT|18d", 0),
    choice (G::synth, "SYNTH_VCF_KBD_TRACK", "Synthe VCF KBD Track", "OFF|HALF|FULL", 1),
    real (G::synth, "SYNTH_VCF_EG_INT", "Synthe VCF EG Intensity", -5.0f, 5.0f, 0.0f),
    real (G::synth, "SYNTH_CUTOFF_FINE", "Synthe Cutoff Fine", -5.0f, 5.0f, 0.0f),
    real (G::synth, "SYNTH_VCF_DRIVE", "Synthe VCF Overdrive", 0.0f, 10.0f, 2.5f),
    choice (G::synth, "SYNTH_DRIVE_MODE", "Synthe Drive Mode", "CLEAN|WARM", 1),
    choice (G::synth, "SYNTH_VOICE_OVERSAMPLING", "Synthe Voice Oversampling", "2x Standard|4x Ultra HD|1x Eco (Low CPU)", 0),
    real (G::synth, "SYNTH_VCA_CROSSOVER", "Synthe VCA Crossover Distortion", 0.0f, 10.0f, 3.5f),
    real (G::synth, "SYNTH_VCF_THERMAL", "Synthe VCF Diode Thermal Modeling", 0.0f, 10.0f, 4.0f),
    choice (G::synth, "SYNTH_VCA_EG_MODE", "Synthe VCA EG Mode", "Envelope|Gate", 0),
    real (G::synth, "SYNTH_EG_ATTACK", "Synthe EG Attack", 0.0f, 10.0f, 1.0f),
    real (G::synth, "SYNTH_EG_DECAY", "Synthe EG Decay", 0.0f, 10.0f, 4.0f),
    real (G::synth, "SYNTH_EG_SUSTAIN", "Synthe EG Sustain", 0.0f, 10.0f, 7.0f),
    real (G::synth, "SYNTH_EG_RELEASE", "Synthe EG Release", 0.0f, 10.0f, 3.0f),
    toggle (G::synth, "SYNTH_SOLO_RELEASE", "Synthe Solo Release", false),
    toggle (G::synth, "SYNTH_VCO1_LFO_ON", "Synthe VCO1 LFO Enable", true),
    choice (G::synth, "SYNTH_ASSIGN_MODE", "Synthe Assign Mode", "Mode 1 (Cyclic)|Mode 2 (Retrigger)", 0),
    choice (G::synth, "SYNTH_SPLIT", "Synthe Split", "Low (L)|Full (L+H)|High (H)", 1),
    real (G::synth, "SYNTH_VOLUME", "Synthe Volume", 0.0f, 10.0f, 8.0f),
    toggle (G::synth, "SYNTH_LEGATO", "Synthe Legato Mode", true),
    real (G::synth, "SYNTH_VCO1_NOISE_COLOR", "Synthe VCO1 Noise Color", 0.0f, 10.0f, 0.0f),
    toggle (G::synth, "SYNTH_OUTPUT", "Synthe Output", true),
    choice (G::synth, "SYNTH_JUNO_CHORUS", "Synthe Juno Chorus", "OFF|I|II|I+II", 0),
    real (G::synth, "SYNTH_HAMMER_STRIKE", "Synthe Hammer / Tine Strike", 0.0f, 10.0f, 0.0f),
    real (G::synth, "SYNTH_TINE_BARK", "Synthe Magnetic Pickup Bark", 0.0f, 10.0f, 0.0f),
    choice (G::synth, "SYNTH_KEY_ENGINE", "Synthe Key Engine", "ANALOG|TINE EP|GRAND PIANO", 0),
    real (G::synth, "SYNTH_KEY_TONE", "Synthe Key Tone", 0.0f, 10.0f, 5.0f),
    real (G::synth, "SYNTH_KEY_DECAY", "Synthe Key Decay", 0.0f, 10.0f, 5.0f),
    real (G::synth, "SYNTH_KEY_UNISON", "Synthe Key String Detune", 0.0f, 10.0f, 5.0f),
    real (G::synth, "SYNTH_PORTA_TIME", "Synthe Portamento Time", 0.0f, 2.0f, 0.0f),
    real (G::synth, "SYNTH_VEL_TO_FILTER", "Synthe Velocity to Filter", 0.0f, 10.0f, 0.0f),
    choice (G::synth, "SYNTH_VEL_CURVE", "Synthe Velocity Curve", "SOFT|LINEAR|HARD", 0),
    toggle (G::synth, "LFO_ON", "LFO On", false),
    choice (G::synth, "LFO_WAVE", "LFO Waveform", "Sine|Triangle|Square|S&H|Ramp Up|Ramp Down", 0),
    toggle (G::synth, "LFO_RETRIGGER", "LFO Retrigger", false),
    choice (G::synth, "LFO_TARGET", "LFO Target", "Pitch|Filter|VCA", 0),
    real (G::synth, "LFO_SPEED", "LFO Speed", 0.05f, 20.0f, 5.0f),
    toggle (G::synth, "LFO_SYNC", "LFO 1 Tempo Sync", false),
    choice (G::synth, "LFO_SYNC_RATE", "LFO 1 Sync Rate", syncRateList, 8),
    real (G::synth, "LFO_DEPTH", "LFO Depth", 0.0f, 10.0f, 0.0f),
    real (G::synth, "LFO_DELAY", "LFO Delay", 0.0f, 5.0f, 0.0f),
    toggle (G::synth, "LFO2_ON", "LFO 2 On", false),
    choice (G::synth, "LFO2_WAVE", "LFO 2 Waveform", "Sine|Triangle|Square|S&H|Ramp Up|Ramp Down", 1),
    toggle (G::synth, "LFO2_RETRIGGER", "LFO 2 Retrigger", false),
    choice (G::synth, "LFO2_TARGET", "LFO 2 Target", "Pitch|Filter|VCA", 1),
    real (G::synth, "LFO2_SPEED", "LFO 2 Speed", 0.05f, 20.0f, 3.0f),
    toggle (G::synth, "LFO2_SYNC", "LFO 2 Tempo Sync", false),
    choice (G::synth, "LFO2_SYNC_RATE", "LFO 2 Sync Rate", syncRateList, 8),
    real (G::synth, "LFO2_DEPTH", "LFO 2 Depth", 0.0f, 10.0f, 0.0f),
    real (G::synth, "LFO2_DELAY", "LFO 2 Delay", 0.0f, 5.0f, 0.0f),
    real (G::synth, "LFO2_FADE_TIME", "LFO 2 Fade Time", 0.0f, 2.0f, 0.2f),
    choice (G::synth, "SYNTH_VCO1_LFO_ROUTE", "Synthe VCO1 LFO Route", "OFF|LFO 1|LFO 2", 1),
    choice (G::synth, "SYNTH_VCO2_LFO_ROUTE", "Synthe VCO2 LFO Route", "OFF|LFO 1|LFO 2", 1),
    choice (G::synth, "SYNTH_VCO3_LFO_ROUTE", "Synthe VCO3 LFO Route", "OFF|LFO 1|LFO 2", 1),

    // grp_brass
    toggle (G::brass, "BRASS_SCALE_16", "Brass Scale 16'", true),
    toggle (G::brass, "BRASS_SCALE_8", "Brass Scale 8'", false),
    real (G::brass, "BRASS_VCF_CUTOFF", "Brass VCF Cutoff", 0.0f, 10.0f, 4.0f),
    real (G::brass, "BRASS_VCF_RESO", "Brass VCF Resonance", 0.0f, 10.0f, 2.0f),
    real (G::brass, "BRASS_VCF_EG_INT", "Brass VCF EG Intensity", 0.0f, 10.0f, 6.0f),
    real (G::brass, "BRASS_EG_ATTACK", "Brass EG Attack", 0.0f, 10.0f, 2.0f),
    real (G::brass, "BRASS_EG_DECAY", "Brass EG Decay", 0.0f, 10.0f, 4.0f),
    real (G::brass, "BRASS_EG_SUSTAIN", "Brass EG Sustain", 0.0f, 10.0f, 5.0f),
    real (G::brass, "BRASS_EG_RELEASE", "Brass EG Release", 0.0f, 10.0f, 3.0f),
    toggle (G::brass, "BRASS_MULTI_TRIGGER", "Brass Multiple Trigger", true),
    toggle (G::brass, "BRASS_TRIG_SELECT", "Brass Trigger Select", false),
    choice (G::brass, "BRASS_SILENCE_NOTE", "Brass Silence Note", "2|4|6|8", 0),
    choice (G::brass, "BRASS_SPLIT", "Brass Split", "Low (L)|Full (L+H)|High (H)", 1),
    real (G::brass, "BRASS_VOLUME", "Brass Volume", 0.0f, 10.0f, 7.0f),
    real (G::brass, "BRASS_CROSS_MOD", "Brass X-Mod", 0.0f, 10.0f, 0.0f),
    real (G::brass, "BRASS_FILTER_FM", "Brass Filter FM", 0.0f, 10.0f, 0.0f),
    choice (G::brass, "BRASS_CHORUS", "Brass Chorus", "OFF|I|II|I+II", 0),
    toggle (G::brass, "BRASS_OUTPUT", "Brass Output", true),

    // grp_strings
    toggle (G::strings, "STRINGS_SCALE_16", "Strings Scale 16'", true),
    toggle (G::strings, "STRINGS_SCALE_8", "Strings Scale 8'", true),
    toggle (G::strings, "STRINGS_SCALE_4", "Strings Scale 4'", false),
    real (G::strings, "STRINGS_ATTACK", "Strings Attack", 0.0f, 10.0f, 2.0f),
    real (G::strings, "STRINGS_DECAY", "Strings Decay", 0.0f, 10.0f, 3.0f),
    real (G::strings, "STRINGS_SUSTAIN", "Strings Sustain", 0.0f, 10.0f, 8.0f),
    real (G::strings, "STRINGS_RELEASE", "Strings Release", 0.0f, 10.0f, 4.0f),
    real (G::strings, "STRINGS_EQ_HIGH", "Strings EQ High", -5.0f, 5.0f, 0.0f),
    real (G::strings, "STRINGS_EQ_LOW", "Strings EQ Low", -5.0f, 5.0f, 0.0f),
    toggle (G::strings, "STRINGS_VIBRATO_ON", "Strings Vibrato On", false),
    real (G::strings, "STRINGS_VIB_DELAY", "Strings Vibrato Delay", 0.0f, 10.0f, 3.0f),
    real (G::strings, "STRINGS_VIB_SPEED", "Strings Vibrato Speed", 0.0f, 10.0f, 5.0f),
    real (G::strings, "STRINGS_VIB_INT", "Strings Vibrato Intensity", 0.0f, 10.0f, 3.0f),
    toggle (G::strings, "STRINGS_ENSEMBLE_ON", "Strings Ensemble On", true),
    real (G::strings, "STRINGS_KBD_BALANCE", "Strings KBD Balance", 0.0f, 10.0f, 5.0f),
    choice (G::strings, "STRINGS_SPLIT", "Strings Split", "Low (L)|Full (L+H)|High (H)", 1),
    real (G::strings, "STRINGS_VOLUME", "Strings Volume", 0.0f, 10.0f, 8.0f),
    toggle (G::strings, "STRINGS_OUTPUT", "Strings Output", true),

    // grp_flanger
    real (G::flanger, "FLANGER_SPEED", "Flanger Speed", 0.1f, 10.0f, 2.0f),
    real (G::flanger, "FLANGER_INTENSITY", "Flanger Intensity", 0.0f, 10.0f, 5.0f),
    real (G::flanger, "FLANGER_FEEDBACK", "Flanger Feedback", 0.0f, 10.0f, 3.0f),
    real (G::flanger, "FLANGER_MANUAL", "Flanger Manual", 0.0f, 10.0f, 5.0f),
    toggle (G::flanger, "FLANGER_ROUTE_SYNTHE", "Flanger Route Synthe", false),
    toggle (G::flanger, "FLANGER_ROUTE_BRASS", "Flanger Route Brass", false),
    toggle (G::flanger, "FLANGER_ROUTE_STRINGS", "Flanger Route Strings", false),

    // grp_arp
    toggle (G::arp, "ARP_ON", "Arpeggiator On", false),
    toggle (G::arp, "ARP_LATCH", "Arpeggiator Latch", false),
    toggle (G::arp, "ARP_SYNC", "Arpeggiator Sync", true),
    choice (G::arp, "ARP_RATE_SYNC", "Arp Sync Rate", "1/4|1/8|1/8T|1/16|1/16T|1/32", 3),
    real (G::arp, "ARP_RATE_FREE", "Arp Free Rate", 1.0f, 25.0f, 8.0f),
    choice (G::arp, "ARP_MODE", "Arp Mode", "UP|DOWN|U/D|RANDOM|ORDER|CHORD", 0),
    choice (G::arp, "ARP_OCTAVE", "Arp Octaves", "1 OCT|2 OCT|3 OCT|4 OCT", 1),
    real (G::arp, "ARP_GATE", "Arp Gate", 10.0f, 98.0f, 75.0f),
    real (G::arp, "ARP_SWING", "Arp Swing", 50.0f, 75.0f, 50.0f),
    real (G::arp, "ARP_RATCHET", "Arp Ratchet", 0.0f, 10.0f, 0.0f),
    toggle (G::arp, "ARP_ROUTE_SYNTHE", "Arp Route Synthe", true),
    toggle (G::arp, "ARP_ROUTE_BRASS", "Arp Route Brass", false),
    toggle (G::arp, "ARP_ROUTE_STRINGS", "Arp Route Strings", false),
    whole (G::arp, "SYNTH_PITCH_BEND_RANGE", "Pitch Bend Range", 1, 12, 2),
    real (G::arp, "LFO_FADE_TIME", "LFO Fade Time", 0.0f, 2.0f, 0.2f),

    // grp_perf
    real (G::performance, "TOTAL_TUNE", "Total Tune", -100.0f, 100.0f, 0.0f),
    real (G::performance, "TOTAL_VOLUME", "Total Volume", 0.0f, 10.0f, 5.0f),
    toggle (G::performance, "DELAY_VIBRATO_ON", "Delay Vibrato On", false),
    real (G::performance, "DELAY_VIBRATO_INT", "Delay Vibrato Intensity", 0.0f, 10.0f, 4.0f),
    real (G::performance, "DELAY_VIBRATO_SPEED", "Delay Vibrato Speed (0 = Joystick)", 0.0f, 12.0f, 0.0f),
    real (G::performance, "DELAY_VIBRATO_TIME", "Delay Vibrato Onset Time", 0.0f, 2.0f, 0.4f),
    real (G::performance, "JOYSTICK_INTENSITY", "Joystick Intensity", 0.0f, 10.0f, 5.0f),
    real (G::performance, "JOYSTICK_SPEED", "Joystick Speed", 0.1f, 12.0f, 4.5f),
    toggle (G::performance, "JOYSTICK_BOUNCE", "Joystick Orbit / Bounce Mode", false),
    toggle (G::performance, "KEY_HOLD", "Key Hold", false),
    choice (G::performance, "MASTER_TRANSPOSE", "Master Transpose", "-24|-12|0|+12|+24", 2),
    choice (G::performance, "OVERSAMPLING", "FX Rack Oversampling", "Off (1x)|2x FX Rack|4x FX Rack|8x FX Rack", 0),
    toggle (G::performance, "MASTER_CONSOLE", "Master Console Saturation", true),
    choice (G::performance, "CIRCUIT_AGE", "Circuit Age", "Pristine (0%)|Classic 1980|Warm Aged|Dusty Relic", 1),
    choice (G::performance, "TEMPERAMENT", "Temperament", "Equal 12-TET|J Inton|Werck III|Pythagorean|1/4 Meantone|Carlos Alpha", 0),

    // grp_mpe
    real (G::mpe, "AT_VCF_CUTOFF", "Aftertouch VCF Cutoff", 0.0f, 10.0f, 3.5f),
    real (G::mpe, "AT_VIBRATO", "Aftertouch Vibrato", 0.0f, 10.0f, 2.5f),
    real (G::mpe, "AT_CROSS_MOD", "Aftertouch Poly-Mod", 0.0f, 10.0f, 0.0f),
    real (G::mpe, "AT_BOWING", "Aftertouch String Bowing", 0.0f, 10.0f, 4.0f),
    real (G::mpe, "MPE_TIMBRE_CUTOFF", "MPE Timbre (CC74)", 0.0f, 10.0f, 3.0f),
    toggle (G::mpe, "MPE_ENABLED", "MPE Mode Enabled", true),

    // grp_space
    real (G::space, "DELAY_TIME", "Delay Time", 0.02f, 1.2f, 0.35f),
    real (G::space, "DELAY_FEEDBACK", "Delay Feedback", 0.0f, 10.0f, 3.5f),
    real (G::space, "DELAY_DAMP", "Delay Tone/Damping", 0.0f, 10.0f, 3.0f),
    real (G::space, "DELAY_MIX", "Delay Mix", 0.0f, 10.0f, 0.0f),
    toggle (G::space, "DELAY_PINGPONG", "Delay Ping-Pong", true),
    real (G::space, "REVERB_SIZE", "Reverb Room Size", 0.0f, 10.0f, 5.0f),
    real (G::space, "REVERB_DAMP", "Reverb Damping", 0.0f, 10.0f, 2.5f),
    real (G::space, "REVERB_MIX", "Reverb Mix", 0.0f, 10.0f, 0.0f),

    // grp_seq
    toggle (G::seq, "SEQ_ON", "Sequencer On", false),
    whole (G::seq, "SEQ_LENGTH", "Sequencer Length", 2, 32, 16),
    choice (G::seq, "SEQ_RATE", "Sequencer Rate", "1/1 Bar|1/2|1/4|1/4T|1/8|1/8T|1/8D|1/16|1/16T|1/16D|1/32|1/64", 7),
    choice (G::seq, "SEQ_TRIG", "Sequencer Trigger Mode", "Note Retrig|Host Sync|Free Run", 0),
    real (G::seq, "SEQ_SWING", "Sequencer Swing", 0.0f, 85.0f, 0.0f, 0.1f),
    real (G::seq, "SEQ_SMOOTH", "Sequencer Smooth", 0.0f, 100.0f, 5.0f, 0.1f),
    real (G::seq, "SEQ_VOL_DEPTH", "Sequencer Volume Depth", 0.0f, 100.0f, 100.0f, 0.1f),
    real (G::seq, "SEQ_FILTER_DEPTH", "Sequencer Filter Depth", -100.0f, 100.0f, 0.0f, 0.1f),
    real (G::seq, "SEQ_FILTER_CUTOFF", "Sequencer Filter Cutoff", 20.0f, 20000.0f, 1400.0f, 0.5f, 0.25f),
    real (G::seq, "SEQ_FILTER_RESO", "Sequencer Filter Resonance", 0.0f, 95.0f, 25.0f, 0.1f),
    real (G::seq, "SEQ_PAN_DEPTH", "Sequencer Pan Depth", -100.0f, 100.0f, 0.0f, 0.1f),
    real (G::seq, "SEQ_PITCH_DEPTH", "Sequencer Pitch Depth", -24.0f, 24.0f, 0.0f, 0.5f),
    real (G::seq, "SEQ_MIX", "Sequencer Mix", 0.0f, 100.0f, 100.0f, 0.1f),

    // grp_fxrack
    toggle (G::fxRack, "FX_RACK_ON", "FX Rack Master On", false),
    real (G::fxRack, "FX_RACK_OUT_VOL", "FX Rack Output Volume", 0.0f, 10.0f, 7.0f),
    toggle (G::fxRack, "FX_RACK_SOFTCLIP", "FX Rack Soft Clip", true),
};
} // namespace

// The only way to reach the table from other files, as the array itself is local to this one. The
// length travels through count because a bare pointer does not carry it, and whatever the caller
// had in count is overwritten. SpecList calls this once and walks the result twice, first for the
// rows outside the rack and then for those inside it.
const ParameterSpec* fixedParameterTable (int& count) noexcept
{
    // Dividing the size of the whole array by the size of one row gives the number of rows, 223 at
    // present, so the count follows the table without upkeep. This works only while
    // kFixedParameters is a true array in this scope; for a pointer the same expression would give
    // a wrong number.
    count = (int) (sizeof (kFixedParameters) / sizeof (kFixedParameters[0]));
    // Points at the first row, SYNTH_VCO1_ON. The array has static storage, so the pointer stays
    // valid for the whole run and the caller must not free it. Rows copied from it still share the
    // ID, name and choice literals with the table.
    return kFixedParameters;
}
