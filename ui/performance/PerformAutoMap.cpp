/*
 * Chooses which parameters the four perform pads control for a given preset and hands them back as
 * a set of ID pairs. autoMapToPreset decides whether to map at all, choosePerformAutoMapRule turns
 * the preset's category, name and sounding sections into a rule, and performAutoMapTargets looks
 * that rule up in a constant table. Nothing here assigns a pad or keeps state between calls, so
 * the caller must apply the result.
 */
#include "ui/performance/PerformAutoMap.h"

#include <initializer_list>

namespace TyvUI
{
namespace
{
// One rule with its display name and its eight parameter IDs. An ID too many does not compile, but
// one too few would leave a null pointer at the end of the list.
struct AutoMapRow
{
    PerformAutoMapRule rule;
    const char* name;
    const char* targets[2 * numPerformPads]; // pad 1 X, pad 1 Y, pad 2 X, ...
};

// Rows are found by their rule, so their order does not matter except for the last: rowOf falls
// back on it, so general has to stay at the end.
constexpr AutoMapRow autoMapRows[] = {
    { PerformAutoMapRule::bass, "bass",
      { "SYNTH_VCF_CUTOFF", "SYNTH_VCF_RESO", "SYNTH_VCF_DRIVE", "SYNTH_CROSS_MOD", "SYNTH_VCO1_WAVEFOLD",
        "SYNTH_HPF_CUTOFF", "SYNTH_EG_DECAY", "SYNTH_PORTA_TIME" } },
    { PerformAutoMapRule::lead, "lead",
      { "SYNTH_VCF_CUTOFF", "SYNTH_VCF_EG_INT", "SYNTH_CROSS_MOD", "SYNTH_VCO2_DETUNE", "SYNTH_EG_ATTACK",
        "SYNTH_EG_RELEASE", "DELAY_MIX", "SYNTH_JUNO_CHORUS" } },
    { PerformAutoMapRule::pad, "pad",
      { "SYNTH_VCF_CUTOFF", "SYNTH_HPF_CUTOFF", "LFO_SPEED", "LFO_DEPTH", "SYNTH_EG_ATTACK", "SYNTH_EG_RELEASE",
        "REVERB_SIZE", "REVERB_MIX" } },
    { PerformAutoMapRule::ensemble, "ensemble",
      { "SYNTH_VCF_CUTOFF", "BRASS_VCF_CUTOFF", "STRINGS_VOLUME", "BRASS_VOLUME", "STRINGS_DECAY",
        "STRINGS_VIB_INT", "SYNTH_JUNO_CHORUS", "REVERB_MIX" } },
    { PerformAutoMapRule::strings, "strings",
      { "STRINGS_VOLUME", "STRINGS_RELEASE", "STRINGS_DECAY", "STRINGS_VIB_INT", "STRINGS_EQ_HIGH",
        "SYNTH_VCF_CUTOFF", "SYNTH_JUNO_CHORUS", "FLANGER_INTENSITY" } },
    { PerformAutoMapRule::brass, "brass",
      { "BRASS_VCF_CUTOFF", "BRASS_VCF_RESO", "BRASS_EG_ATTACK", "BRASS_EG_DECAY", "BRASS_FILTER_FM",
        "BRASS_VCF_EG_INT", "BRASS_CROSS_MOD", "BRASS_CHORUS" } },
    { PerformAutoMapRule::synthAndBrass, "synth and brass",
      { "SYNTH_VCF_CUTOFF", "SYNTH_VCF_RESO", "SYNTH_CROSS_MOD", "SYNTH_JUNO_CHORUS", "BRASS_VCF_CUTOFF",
        "BRASS_VCF_RESO", "BRASS_CROSS_MOD", "BRASS_CHORUS" } },
    { PerformAutoMapRule::sequenced, "sequenced",
      { "SYNTH_VCF_CUTOFF", "SYNTH_VCF_RESO", "ARP_GATE", "ARP_SWING", "SYNTH_CROSS_MOD", "SYNTH_FILTER_FM",
        "DELAY_FEEDBACK", "DELAY_MIX" } },
    { PerformAutoMapRule::keys, "keys",
      { "SYNTH_VCF_CUTOFF", "SYNTH_VEL_TO_FILTER", "SYNTH_VCO1_WAVEFOLD", "SYNTH_VCF_DRIVE", "SYNTH_EG_DECAY",
        "SYNTH_EG_RELEASE", "SYNTH_JUNO_CHORUS", "FLANGER_FEEDBACK" } },
    { PerformAutoMapRule::general, "general",
      { "SYNTH_VCF_CUTOFF", "SYNTH_VCF_RESO", "SYNTH_CROSS_MOD", "SYNTH_FILTER_FM", "SYNTH_VCO1_WAVEFOLD",
        "SYNTH_HPF_CUTOFF", "DELAY_MIX", "REVERB_MIX" } },
};

const AutoMapRow& rowOf (PerformAutoMapRule rule) noexcept
{
    for (const auto& row : autoMapRows)
        if (row.rule == rule)
            return row;
    // Reached only by a rule that has no row of its own. The reference points into the constant
    // table and stays valid for the whole run.
    return autoMapRows[std::size (autoMapRows) - 1];
}

// Plain substring tests: "sub" inside "subtle" counts, as a musician's
// naming is too loose for word matching to do better.
bool containsAny (const juce::String& text, std::initializer_list<const char*> keywords)
{
    // The comparison is case-sensitive, so keywords have to be written in lower case to match the
    // lowered text that choosePerformAutoMapRule passes.
    for (const auto* keyword : keywords)
        if (text.contains (keyword))
            return true;
    return false;
}

// A section counts only when it is switched on and loud enough to hear.
bool sounding (bool output, float volume) noexcept
{
    // The comparison is strict, so a section at exactly 0.05f counts as silent.
    return output && volume > 0.05f;
}
} // namespace

const char* performAutoMapRuleName (PerformAutoMapRule rule) noexcept
{
    return rowOf (rule).name;
}

// The tests run from top to bottom and the first match wins, so words in the category or name
// outrank the sections for bass, lead and pad. A preset named "Bass Pad" becomes bass, whatever
// sections it sounds. Moving a test changes the result for presets that meet several conditions.
PerformAutoMapRule choosePerformAutoMapRule (const Preset& preset)
{
    using R = PerformAutoMapRule;

    const auto cat = juce::String::fromUTF8 (preset.category.c_str()).trim().toLowerCase();
    const auto nm = juce::String::fromUTF8 (preset.name.c_str()).toLowerCase();

    const bool synthOn = sounding (preset.synth.output, preset.synth.volume);
    const bool brassOn = sounding (preset.brass.output, preset.brass.volume);
    const bool stringsOn = sounding (preset.strings.output, preset.strings.volume);
    const bool brassOnly = brassOn && ! synthOn && ! stringsOn;
    const bool seqFlag = preset.seqOn || cat.contains ("seq");

    if (containsAny (cat, { "bass" }) || containsAny (nm, { "bass", "sub", "808", "acid" }))
        return R::bass;
    if (containsAny (cat, { "lead" }) || containsAny (nm, { "lead", "solo", "hero" }))
        return R::lead;
    if (containsAny (cat, { "pad", "ambient" }) || containsAny (nm, { "pad", "drone", "warmth", "cloud" }))
        return R::pad;
    // The synth is not asked about here, so brass and strings together give ensemble with or
    // without it.
    if (brassOn && stringsOn)
        return R::ensemble;
    // Strings sounding beside the synth also land here, even if the arpeggiator is on, because the
    // sequenced test comes later.
    if (containsAny (cat, { "string" }) || (stringsOn && ! brassOn))
        return R::strings;
    if (brassOnly || (containsAny (cat, { "brass" }) && ! synthOn))
        return R::brass;
    if (brassOn && synthOn && ! stringsOn)
        return R::synthAndBrass;
    if (preset.arpOn || seqFlag || containsAny (cat, { "arp" }) || containsAny (nm, { "arp", "seq", "rhythm" }))
        return R::sequenced;
    if (containsAny (cat, { "keys", "poly" }) || containsAny (nm, { "piano", "clav", "rhodes", "organ", "electric" }))
        return R::keys;
    return R::general;
}

PerformPadTargetSet performAutoMapTargets (PerformAutoMapRule rule)
{
    const auto& row = rowOf (rule);
    PerformPadTargetSet targets;
    // Pad index 2 reads entries 4 and 5, which for bass are SYNTH_VCO1_WAVEFOLD on X and
    // SYNTH_HPF_CUTOFF on Y.
    for (int pad = 0; pad < numPerformPads; ++pad)
        targets[(size_t) pad] = { row.targets[2 * pad], row.targets[2 * pad + 1] };
    return targets;
}

std::optional<PerformPadTargetSet> autoMapToPreset (const Preset& preset, bool force, bool autoMapOn)
{
    // An empty result tells the caller to leave the pads as they are; force overrides a switch
    // that is off.
    if (! force && ! autoMapOn)
        return std::nullopt;
    return performAutoMapTargets (choosePerformAutoMapRule (preset));
}
} // namespace TyvUI
