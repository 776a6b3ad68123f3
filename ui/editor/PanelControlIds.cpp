/*
 * Names groups of faceplate controls by parameter ID, so that other code can treat a group as one.
 * The arrays in the anonymous namespace hold the IDs, and list() wraps each as an IdList, a
 * pointer and a count, without copying anything. Arrays with one entry per oscillator or LFO share
 * their order, so one index selects the same oscillator or LFO in all of them. The IDs are plain
 * text and have to be spelled as in PanelControlTable; the compiler cannot notice a mismatch.
 */
#include "ui/editor/PanelControlIds.h"

namespace PanelControlIds
{
namespace
{
    // N is deduced from the array, so an ID can be added without touching a count. The result
    // points into the array, which therefore has to outlive it, as the static arrays below do.
    template <std::size_t N>
    constexpr IdList list (const char* const (&ids)[N]) noexcept
    {
        return { ids, N };
    }

    // Oscillator 1's cross-modulation, filter and envelope IDs carry no VCO1, unlike their
    // counterparts in osc2 and osc3, so an ID cannot be formed by swapping the number.
    const char* const osc1[] = { "SYNTH_VCO1_SCALE", "SYNTH_VCO1_PW", "SYNTH_VCO1_PWM_SPEED", "SYNTH_VCO1_DETUNE",
                                 "SYNTH_CROSS_MOD", "SYNTH_FILTER_FM", "SYNTH_VCF_CUTOFF", "SYNTH_VCF_RESO",
                                 "SYNTH_HPF_CUTOFF", "SYNTH_VCF_MODE", "SYNTH_VCF_KBD_TRACK", "SYNTH_VCF_EG_INT",
                                 "SYNTH_VEL_TO_FILTER", "SYNTH_VCA_EG_MODE", "SYNTH_EG_ATTACK", "SYNTH_EG_DECAY",
                                 "SYNTH_EG_SUSTAIN", "SYNTH_EG_RELEASE" };
    // The same eighteen controls in the same order as osc1; index 6, for example, is the filter
    // cutoff in all three arrays.
    const char* const osc2[] = { "SYNTH_VCO2_SCALE", "SYNTH_VCO2_PW", "SYNTH_VCO2_PWM_SPEED", "SYNTH_VCO2_DETUNE",
                                 "SYNTH_VCO2_CROSS_MOD", "SYNTH_VCO2_FILTER_FM", "SYNTH_VCO2_VCF_CUTOFF",
                                 "SYNTH_VCO2_VCF_RESO", "SYNTH_VCO2_HPF_CUTOFF", "SYNTH_VCO2_VCF_MODE",
                                 "SYNTH_VCO2_VCF_KBD_TRACK", "SYNTH_VCO2_VCF_EG_INT", "SYNTH_VCO2_VEL_TO_FILTER",
                                 "SYNTH_VCO2_VCA_EG_MODE", "SYNTH_VCO2_EG_ATTACK", "SYNTH_VCO2_EG_DECAY",
                                 "SYNTH_VCO2_EG_SUSTAIN", "SYNTH_VCO2_EG_RELEASE" };
    const char* const osc3[] = { "SYNTH_VCO3_SCALE", "SYNTH_VCO3_PW", "SYNTH_VCO3_PWM_SPEED", "SYNTH_VCO3_DETUNE",
                                 "SYNTH_VCO3_CROSS_MOD", "SYNTH_VCO3_FILTER_FM", "SYNTH_VCO3_VCF_CUTOFF",
                                 "SYNTH_VCO3_VCF_RESO", "SYNTH_VCO3_HPF_CUTOFF", "SYNTH_VCO3_VCF_MODE",
                                 "SYNTH_VCO3_VCF_KBD_TRACK", "SYNTH_VCO3_VCF_EG_INT", "SYNTH_VCO3_VEL_TO_FILTER",
                                 "SYNTH_VCO3_VCA_EG_MODE", "SYNTH_VCO3_EG_ATTACK", "SYNTH_VCO3_EG_DECAY",
                                 "SYNTH_VCO3_EG_SUSTAIN", "SYNTH_VCO3_EG_RELEASE" };
    // In none of the three oscillator arrays, so hiding one oscillator's list leaves these alone.
    const char* const shared[] = { "SYNTH_HARD_SYNC", "SYNTH_VCF_DRIVE", "SYNTH_DRIVE_MODE" };

    // LFO_SPEED and LFO_SYNC_RATE are absent and named by lfoSpeed and lfoSyncRate instead, so
    // code that walks this list does not touch them.
    const char* const lfoOne[] = { "LFO_ON", "LFO_RETRIGGER", "LFO_SYNC", "LFO_WAVE",
                                   "LFO_TARGET", "LFO_DEPTH", "LFO_DELAY", "LFO_FADE_TIME" };
    const char* const lfoTwo[] = { "LFO2_ON", "LFO2_RETRIGGER", "LFO2_SYNC", "LFO2_WAVE",
                                   "LFO2_TARGET", "LFO2_DEPTH", "LFO2_DELAY", "LFO2_FADE_TIME" };

    // Holds the split boxes of all three sections, which the other groups leave out. ARP_RATE_SYNC
    // and ARP_RATE_FREE are in no list here.
    const char* const left[] = { "SYNTH_ASSIGN_MODE", "SYNTH_SPLIT", "BRASS_SPLIT", "STRINGS_SPLIT", "KEY_HOLD",
                                 "DELAY_VIBRATO_ON", "DELAY_VIBRATO_INT", "JOYSTICK_INTENSITY", "JOYSTICK_SPEED",
                                 "FLANGER_SPEED", "FLANGER_FEEDBACK", "FLANGER_INTENSITY", "FLANGER_MANUAL",
                                 "FLANGER_ROUTE_SYNTHE", "FLANGER_ROUTE_BRASS", "FLANGER_ROUTE_STRINGS", "ARP_ON",
                                 "ARP_LATCH", "ARP_MODE", "ARP_OCTAVE", "ARP_SYNC", "ARP_GATE", "ARP_SWING",
                                 "ARP_RATCHET", "ARP_ROUTE_SYNTHE", "ARP_ROUTE_BRASS", "ARP_ROUTE_STRINGS" };
    // The wavefold amount and warp mode belong here and not to osc1, although the first has VCO1
    // in its ID, so they do not come and go with a tab.
    const char* const voice[] = { "SYNTH_VCO1_WAVEFOLD", "SYNTH_WARP_MODE", "SYNTH_JUNO_CHORUS", "SYNTH_SUB_LEVEL",
                                  "SYNTH_SUB_OCT", "SYNTH_SUB_WAVE", "SYNTH_UNISON_MODE", "SYNTH_UNISON_DETUNE",
                                  "SYNTH_UNISON_SPREAD", "SYNTH_ANALOG_DRIFT", "SYNTH_PORTA_TIME", "SYNTH_VOLUME",
                                  "SYNTH_OUTPUT" };
    const char* const sections[] = { "BRASS_SCALE_16", "BRASS_SCALE_8", "BRASS_VCF_CUTOFF", "BRASS_VCF_RESO",
                                     "BRASS_VCF_EG_INT", "BRASS_EG_ATTACK", "BRASS_EG_DECAY", "BRASS_EG_SUSTAIN",
                                     "BRASS_EG_RELEASE", "BRASS_MULTI_TRIGGER", "BRASS_VOLUME", "BRASS_OUTPUT",
                                     "STRINGS_SCALE_16", "STRINGS_SCALE_8", "STRINGS_SCALE_4", "STRINGS_ATTACK",
                                     "STRINGS_DECAY", "STRINGS_SUSTAIN", "STRINGS_RELEASE", "STRINGS_EQ_HIGH",
                                     "STRINGS_EQ_LOW", "STRINGS_VIBRATO_ON", "STRINGS_VIB_DELAY", "STRINGS_VIB_SPEED",
                                     "STRINGS_VIB_INT", "STRINGS_ENSEMBLE_ON", "STRINGS_KBD_BALANCE", "STRINGS_VOLUME",
                                     "STRINGS_OUTPUT" };
    // The arrays need names different from the exported lists: two called master, one of them in
    // the anonymous namespace, would make the name ambiguous.
    const char* const masterIds[] = { "TOTAL_VOLUME", "TOTAL_TUNE", "MASTER_TRANSPOSE", "DELAY_TIME", "DELAY_FEEDBACK",
                                      "DELAY_DAMP", "DELAY_MIX", "DELAY_PINGPONG", "REVERB_SIZE", "REVERB_DAMP",
                                      "REVERB_MIX" };
    // These have ordinary rows in PanelControlTable without its hidden flag; this list is what
    // marks them as not shown.
    const char* const hidden[] = { "SYNTH_DETUNE_MEMORY", "BRASS_TRIG_SELECT", "BRASS_SILENCE_NOTE" };

    // An ID may be in several lists: these cutoffs are also in the oscillator and brass groups,
    // which decide visibility and not arcs.
    const char* const arcs1[] = { "SYNTH_VCF_CUTOFF", "SYNTH_VCO2_VCF_CUTOFF", "SYNTH_VCO3_VCF_CUTOFF", "BRASS_VCF_CUTOFF" };
    const char* const arcs2[] = { "SYNTH_VCO1_DETUNE", "SYNTH_VCO2_DETUNE", "SYNTH_VCO3_DETUNE" };
} // namespace

// The extern declarations in the header give these const objects external linkage; without them
// C++ would keep each one private to this file.
const IdList oscillator[3] = { list (osc1), list (osc2), list (osc3) };
const IdList synthShared = list (shared);
// Index i goes with oscillator[i]: index 1 is SYNTH_VCO2_ON. The power, waveform and route IDs are
// in none of the oscillator lists.
const char* const oscillatorPower[3] = { "SYNTH_VCO1_ON", "SYNTH_VCO2_ON", "SYNTH_VCO3_ON" };
const char* const oscillatorWave[3] = { "SYNTH_VCO1_WAVE", "SYNTH_VCO2_WAVE", "SYNTH_VCO3_WAVE" };
const char* const oscillatorLfoRoute[3] = { "SYNTH_VCO1_LFO_ROUTE", "SYNTH_VCO2_LFO_ROUTE", "SYNTH_VCO3_LFO_ROUTE" };

const IdList lfo[2] = { list (lfoOne), list (lfoTwo) };
// The on and sync IDs are also in the lfo lists, whereas the speed and sync rate IDs below are
// found only in their own arrays.
const char* const lfoOn[2] = { "LFO_ON", "LFO2_ON" };
const char* const lfoSync[2] = { "LFO_SYNC", "LFO2_SYNC" };
const char* const lfoSpeed[2] = { "LFO_SPEED", "LFO2_SPEED" };
const char* const lfoSyncRate[2] = { "LFO_SYNC_RATE", "LFO2_SYNC_RATE" };

const IdList keyAssignFlangerArp = list (left);
const IdList synthVoice = list (voice);
const IdList brassStrings = list (sections);
const IdList master = list (masterIds);
const IdList alwaysHidden = list (hidden);

const IdList lfo1Arcs = list (arcs1);
const IdList lfo2Arcs = list (arcs2);
} // namespace PanelControlIds
