/*
 * Pins down the preset record itself: its default values, how VCO2 and VCO3 settings inherit from
 * the main ones, how an FX slot is set and that a copy shares nothing with its source. The
 * inheritance tests put values in a SynthSettings, call resolveInheritedVoiceSettings() and
 * compare the fields in place.
 */
#include <gtest/gtest.h>

#include "presets/Preset.h"

#include <limits>
#include <string>
#include <vector>

TEST (Preset, ADefaultPresetIsAnEmptyVintageKeysSound)
{
    const Preset p;
    EXPECT_EQ (p.name, "");
    EXPECT_EQ (p.category, "Keys");
    EXPECT_EQ (p.tags, "Vintage");
    EXPECT_FALSE (p.favorite);
    EXPECT_EQ (p.seqPattern, -1);
    EXPECT_FALSE (p.seqOn);
    EXPECT_FALSE (p.fxRackOn);
    EXPECT_EQ (p.gainTrimDb, 0.0f);
    EXPECT_EQ (p.delayTime, 320.0f);
    for (const auto& slot : p.fxSlots)
    {
        EXPECT_EQ (slot.typeId, 16);
        EXPECT_FALSE (slot.enabled);
        EXPECT_FALSE (slot.parallel);
        for (float knob : slot.params)
            EXPECT_EQ (knob, 5.0f);
    }

    // Every VCO2 and VCO3 filter and envelope field inherits.
    EXPECT_EQ (p.synth.vco2VcfEgIntensity, -999.0f);
    EXPECT_EQ (p.synth.vco3VcfMode, -1);
    EXPECT_EQ (p.synth.vco3EgRelease, -1.0f);
    EXPECT_EQ (p.brass.silenceNoteCount, 2);
    EXPECT_TRUE (p.strings.vibratoOff);
}

namespace
{
// One input for the table-driven test below; inherits says whether the main value is expected to
// replace it.
struct InheritCase
{
    const char* label;
    float value;
    bool inherits;
};
} // namespace

TEST (Preset, InheritMarkersAreNegativeValuesAndBelowMinus900ForTheEgIntensity)
{
    // Only values below zero inherit. Zero is a real setting, and NaN is not less than zero, so
    // both stay as given.
    const InheritCase cutoffCases[] = {
        { "minus one", -1.0f, true },   { "minus a half", -0.5f, true }, { "zero", 0.0f, false },
        { "positive", 3.0f, false },    { "nan", std::numeric_limits<float>::quiet_NaN(), false },
    };
    for (const auto& c : cutoffCases)
    {
        SynthSettings s;
        s.vcfCutoff = 7.0f;
        s.vco3VcfCutoff = c.value;
        s.resolveInheritedVoiceSettings();
        // NaN never equals itself, so the else branch accepts it by checking that both the input
        // and the result differ from themselves.
        if (c.inherits)
            EXPECT_EQ (s.vco3VcfCutoff, 7.0f) << c.label;
        else
            EXPECT_TRUE (s.vco3VcfCutoff == c.value || (c.value != c.value && s.vco3VcfCutoff != s.vco3VcfCutoff))
                << c.label;
    }

    // An EG intensity can be truly negative, so its marker starts strictly below -900: -901 turns
    // into the main value 2, while -900 stays -900.
    const InheritCase intensityCases[] = {
        { "default marker", -999.0f, true }, { "just past the line", -901.0f, true },
        { "on the line", -900.0f, false },   { "real negative", -500.0f, false },
    };
    for (const auto& c : intensityCases)
    {
        SynthSettings s;
        s.vcfEgIntensity = 2.0f;
        s.vco2VcfEgIntensity = c.value;
        s.resolveInheritedVoiceSettings();
        EXPECT_EQ (s.vco2VcfEgIntensity, c.inherits ? 2.0f : c.value) << c.label;
    }
}

TEST (Preset, ResolvingTheDefaultsCopiesEveryMainValueEvenANegativeOne)
{
    SynthSettings s;
    s.resolveInheritedVoiceSettings();
    // A result below zero is right here, as resolving copies the main value whatever its sign.
    EXPECT_EQ (s.vco2VelocityToFilter, -1.0f);
    EXPECT_EQ (s.vco3VelocityToFilter, -1.0f);
    EXPECT_EQ (s.vco2HpfCutoff, s.hpfCutoff);
    EXPECT_EQ (s.vco3VcfKbdTrack, s.vcfKbdTrack);
    EXPECT_EQ (s.vco2VcaEgMode, s.vcaEgMode);
    EXPECT_EQ (s.vco3EgAttack, s.egAttack);
    EXPECT_EQ (s.vco2EgSustain, s.egSustain);
    EXPECT_EQ (s.vco3VcfEgIntensity, s.vcfEgIntensity);
}

TEST (Preset, SettingAnFxSlotSwitchesTheRackOnAndIgnoresOtherIndices)
{
    // Valid slots are 0 to 5, so -1 and 6 lie just outside and 100 far out.
    for (const int index : { -1, 6, 100 })
    {
        Preset p;
        setPresetFxSlot (p, index, 3, 1, 2, 3, 4, 5, true);
        EXPECT_FALSE (p.fxRackOn) << index;
        for (const auto& slot : p.fxSlots)
            EXPECT_EQ (slot.typeId, 16) << index;
    }

    Preset p;
    setPresetFxSlot (p, 0, 16, 1, 2, 3, 4, 5, false);
    EXPECT_TRUE (p.fxRackOn) << "even for the empty module";
    EXPECT_TRUE (p.fxSlots[0].enabled);

    // Slot 5 is the last one; slot 4 must keep type 16, as the call touches no neighbour.
    setPresetFxSlot (p, 5, 31, 0.5f, 1.5f, 2.5f, 3.5f, 4.5f, true);
    EXPECT_EQ (p.fxSlots[5].typeId, 31);
    EXPECT_TRUE (p.fxSlots[5].parallel);
    EXPECT_EQ (p.fxSlots[5].params[4], 4.5f);
    EXPECT_EQ (p.fxSlots[4].typeId, 16);
}

TEST (Preset, CopiesAreIndependent)
{
    Preset source;
    source.name = "Source";
    source.synth.vcfCutoff = 3.0f;

    std::vector<Preset> list;
    // push_back copies the whole record, nested FX slots included, so the knob set to 0 below
    // leaves the source at its default of 5.
    list.push_back (source);
    list[0].name = "Copy";
    list[0].synth.vcfCutoff = 9.0f;
    list[0].fxSlots[2].params[1] = 0.0f;

    EXPECT_EQ (source.name, "Source");
    EXPECT_EQ (source.synth.vcfCutoff, 3.0f);
    EXPECT_EQ (source.fxSlots[2].params[1], 5.0f);
}
