/*
 * Holds the constant table of parameters that a pad axis can control and answers lookups on it.
 * findPerformTarget searches the table by parameter ID, performTargetCaption builds on it to label
 * a button, and performTargetCategories derives the sub-menu names from the same rows. The table's
 * order carries meaning, since menu item numbers are row positions plus one.
 */
#include "ui/performance/PerformTargets.h"

namespace TyvUI
{
namespace
{
// The number of rows must agree with numPerformTargets: a row too many does not compile, while a
// missing one would leave an entry of null pointers at the end. Rows of one category must stay
// together for the item numbers to run on from sub-menu to sub-menu. SYNTH_CROSS_MOD, for example,
// is row 8 counted from 0 and so becomes item 9, the first of the second sub-menu.
constexpr std::array<PerformParamEntry, numPerformTargets> rows { {
    { "SYNTH_VCF_CUTOFF", "VCF Cutoff", "FILTER" },
    { "SYNTH_VCF_RESO", "VCF Resonance", "FILTER" },
    { "SYNTH_HPF_CUTOFF", "High-Pass (HPF)", "FILTER" },
    { "SYNTH_VCF_DRIVE", "Filter Drive", "FILTER" },
    { "SYNTH_VCF_THERMAL", "Diode Thermal Mod", "FILTER" },
    { "SYNTH_VCA_CROSSOVER", "VCA Crossover Dist", "FILTER" },
    { "SYNTH_VCF_EG_INT", "VCF EG Depth", "FILTER" },
    { "SYNTH_VEL_TO_FILTER", "Vel to Filter", "FILTER" },

    { "SYNTH_CROSS_MOD", "X-Mod (Cross-Mod)", "OSC & MOD" },
    { "SYNTH_FILTER_FM", "Filter FM (VCO2)", "OSC & MOD" },
    { "SYNTH_VCO1_PW", "VCO1 Pulse Width", "OSC & MOD" },
    { "SYNTH_VCO1_PWM_SPEED", "VCO1 PWM Speed", "OSC & MOD" },
    { "SYNTH_VCO1_WAVEFOLD", "VCO1 Warp Amount", "OSC & MOD" },
    { "SYNTH_VCO2_DETUNE", "VCO2 Detune", "OSC & MOD" },
    { "SYNTH_SUB_LEVEL", "Sub-Osc Level", "OSC & MOD" },
    { "SYNTH_ANALOG_DRIFT", "Analog Drift", "OSC & MOD" },
    { "SYNTH_JUNO_CHORUS", "Poly Chorus", "OSC & MOD" },

    { "SYNTH_EG_ATTACK", "EG Attack", "ENVELOPE" },
    { "SYNTH_EG_DECAY", "EG Decay", "ENVELOPE" },
    { "SYNTH_EG_SUSTAIN", "EG Sustain", "ENVELOPE" },
    { "SYNTH_EG_RELEASE", "EG Release", "ENVELOPE" },
    { "SYNTH_PORTA_TIME", "Porta Glide Time", "ENVELOPE" },

    { "LFO_SPEED", "LFO Speed", "LFO & MOD" },
    { "LFO_DEPTH", "LFO Depth", "LFO & MOD" },
    { "LFO_DELAY", "LFO Delay", "LFO & MOD" },

    { "FLANGER_SPEED", "Flanger Speed", "FLANGER" },
    { "FLANGER_INTENSITY", "Flanger Intensity", "FLANGER" },
    { "FLANGER_FEEDBACK", "Flanger Feedback", "FLANGER" },
    { "FLANGER_MANUAL", "Flanger Manual", "FLANGER" },

    { "BRASS_VCF_CUTOFF", "Brass Cutoff", "BRASS" },
    { "BRASS_VCF_RESO", "Brass Reso", "BRASS" },
    { "BRASS_VCF_EG_INT", "Brass EG Depth", "BRASS" },
    { "BRASS_CROSS_MOD", "Brass X-Mod", "BRASS" },
    { "BRASS_FILTER_FM", "Brass Filter FM", "BRASS" },
    { "BRASS_CHORUS", "Brass Chorus", "BRASS" },
    { "BRASS_EG_ATTACK", "Brass Attack", "BRASS" },
    { "BRASS_EG_DECAY", "Brass Decay", "BRASS" },
    { "BRASS_EG_SUSTAIN", "Brass Sustain", "BRASS" },
    { "BRASS_EG_RELEASE", "Brass Release", "BRASS" },
    { "BRASS_VOLUME", "Brass Volume", "BRASS" },

    { "STRINGS_ATTACK", "Strings Attack", "STRINGS" },
    { "STRINGS_DECAY", "Strings Decay", "STRINGS" },
    { "STRINGS_SUSTAIN", "Strings Sustain", "STRINGS" },
    { "STRINGS_RELEASE", "Strings Release", "STRINGS" },
    { "STRINGS_EQ_HIGH", "Strings EQ High", "STRINGS" },
    { "STRINGS_EQ_LOW", "Strings EQ Low", "STRINGS" },
    { "STRINGS_VIB_INT", "Strings Vibrato", "STRINGS" },
    { "STRINGS_VOLUME", "Strings Volume", "STRINGS" },

    { "ARP_GATE", "Arp Gate", "ARPEGGIATOR" },
    { "ARP_SWING", "Arp Swing", "ARPEGGIATOR" },

    { "DELAY_TIME", "Delay Time", "EFFECTS" },
    { "DELAY_FEEDBACK", "Delay Feedback", "EFFECTS" },
    { "DELAY_DAMP", "Delay Damp", "EFFECTS" },
    { "DELAY_MIX", "Delay Mix", "EFFECTS" },
    { "REVERB_SIZE", "Reverb Size", "EFFECTS" },
    { "REVERB_DAMP", "Reverb Damp", "EFFECTS" },
    { "REVERB_MIX", "Reverb Mix", "EFFECTS" },

    { "TOTAL_VOLUME", "Master Volume", "MASTER" },
} };
} // namespace

const std::array<PerformParamEntry, numPerformTargets>& performParamTable() noexcept
{
    return rows;
}

// A linear, case-sensitive search. The pointer returned leads into the constant table, so it never
// dangles and the caller must not delete it.
const PerformParamEntry* findPerformTarget (const juce::String& paramId) noexcept
{
    if (paramId.isEmpty())
        return nullptr;
    for (const auto& row : rows)
        if (paramId == row.paramId)
            return &row;
    return nullptr;
}

// "SYNTH_VCF_CUTOFF" gives "VCF Cutoff", while an ID without a row comes back unchanged. An empty
// ID gives an empty caption.
juce::String performTargetCaption (const juce::String& paramId)
{
    if (const auto* row = findPerformTarget (paramId))
        return row->displayName;
    return paramId;
}

juce::StringArray performTargetCategories()
{
    juce::StringArray categories;
    // A category is added only on its first appearance, so the 58 rows give ten names, from FILTER
    // to MASTER. The spelling has to be identical in all rows of a category, or it would split
    // into two sub-menus.
    for (const auto& row : rows)
        categories.addIfNotAlreadyThere (row.category);
    return categories;
}
} // namespace TyvUI
