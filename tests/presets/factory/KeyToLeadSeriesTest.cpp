/*
 * Compares presets written out by hand with what the builder produces for the keyboard-to-lead
 * series. Small functions return the expected Preset values, which are checked against the
 * templates and, through a parameterised suite, against single records just before their finishing
 * rule. Other tests walk the records of all the series to show that the key engine and FX rack
 * appear on the tabled keyboards alone. The finished list is used where positions, defaults or the
 * embedded texts matter, with KEY number n at index 50 + n - 1. Some values appear both in a
 * preset function and in a table, so a change to one needs the same change in the other.
 */
#include <gtest/gtest.h>

#include "presets/factory/EmbeddedPresets.h"
#include "CodeBuiltTestTools.h"

#include <array>
#include <map>
#include <ostream>
#include <string>

// The keyboard-to-lead series as their finishing rules receive them: the
// templates and the presets written out in full, the key-engine and FX-rack
// settings the builder gives.
namespace
{
using tyvtest::beforeItsRule;
using tyvtest::GivenPresets;
using tyvtest::builtTemplates;
using tyvtest::differences;
using tyvtest::joined;
using tyvtest::seriesNamed;

// An entry that still has the default name at index 49 shows that the builder left the slot before
// its first preset alone.
TEST (KeyToLeadSeries, BuildingLeavesTheEntriesBeforeItAndEndsWithLed28)
{
    const auto list = tyvtest::builtKeyToLeadList();
    // Must stop the test on failure, since the lines below index up to 255.
    ASSERT_EQ (list.size(), 256u);
    EXPECT_EQ (list[49].name, Preset {}.name);
    EXPECT_EQ (list[50].name, "KEY 01: Dyno-Tine EP");
    // A search limited to position 0 is a starts-with test, so the title after the prefix is free
    // to change.
    EXPECT_EQ (list[255].name.rfind ("LED 28: ", 0), 0u) << list[255].name;
}

// ---------------------------------------------------------------------------
// The templates and the presets given in full, written out here field by
// field in the record's own members.

Preset concertGrand()
{
    // Template 0, which KEY 03 copies. The copy differs from it in temperament, as
    // concertGrandInTemperament2 shows.
    Preset p;
    p.name = "KEY 03: Concert Grand";
    auto& s = p.synth;
    s.vco1Scale = 1, s.vco1Wave = 29, s.vco1PulseWidth = 0.5f, s.vco2Scale = 1, s.vco2Wave = 4;
    s.vco2Detune = 0.035f, s.vco3On = true, s.vco3Scale = 1, s.vco3Wave = 5, s.vco3Detune = -0.035f;
    s.subLevel = 1.8f, s.subOctave = 0, s.subWave = 1, s.analogDrift = 0.8f, s.vcfCutoff = 4.6f;
    s.vcfResonance = 0.4f, s.vcfKbdTrack = 2, s.vcfEgIntensity = 4, s.velocityToFilter = 5.2f, s.hpfCutoff = 45;
    s.vcaEgMode = 0, s.egAttack = 0.0015f, s.egDecay = 2.4f, s.egSustain = 0, s.egRelease = 0.28f, s.volume = 9.2f;
    s.output = true, s.hammerStrike = 5.5f, s.tineBark = 0, s.keyEngine = 2, s.keyTone = 5, s.keyDecay = 5;
    s.keyUnison = 5;
    p.brass.output = false;
    p.strings.output = false;
    p.arpOn = false, p.reverbSize = 4, p.reverbDamp = 5, p.reverbMix = 0;
    // Has to come after the filter and envelope values, because the VCO 2 and 3 groups take theirs
    // from them. Here the cutoff of 4.6 becomes vco2VcfCutoff, and an earlier call would pass on
    // the defaults instead.
    p.synth.resolveInheritedVoiceSettings();
    return p;
}

// Template 1, which KEY 01 copies unchanged. Its key engine and five knobs are repeated in the
// first row of keyEngineRows.
Preset dynoTine()
{
    Preset p;
    p.name = "KEY 01: Dyno-Tine EP";
    auto& s = p.synth;
    s.vco1Scale = 1, s.vco1Wave = 13, s.vco1PulseWidth = 0.45f, s.vco2Scale = 2, s.vco2Wave = 12;
    s.vco2Detune = 0.06f, s.vco3On = true, s.vco3Scale = 1, s.vco3Wave = 5, s.vco3Detune = -0.02f;
    s.subLevel = 1.2f, s.subWave = 1, s.analogDrift = 1, s.vcfCutoff = 4.2f, s.vcfResonance = 0.8f;
    s.vcfKbdTrack = 2, s.vcfEgIntensity = 4.2f, s.velocityToFilter = 5.8f, s.hpfCutoff = 90, s.vcaEgMode = 0;
    s.egAttack = 0.002f, s.egDecay = 2.2f, s.egSustain = 0, s.egRelease = 0.35f, s.volume = 9.2f, s.output = true;
    s.chorusMode = 1, s.lfo1On = true, s.lfo1Wave = 0, s.lfo1Target = 2, s.lfo1Speed = 4.2f, s.lfo1Depth = 1.5f;
    s.hammerStrike = 6, s.tineBark = 5.5f, s.keyEngine = 1, s.keyTone = 5.5f, s.keyDecay = 5, s.keyUnison = 5;
    p.brass.output = false;
    p.strings.output = false;
    p.arpOn = false, p.delayTime = 300, p.delayFeedback = 2.4f, p.delayMix = 1.4f, p.reverbSize = 5.5f;
    p.reverbMix = 1.8f;
    p.synth.resolveInheritedVoiceSettings();
    return p;
}

// Template 2, which KEY 04 copies unchanged. It names no key engine, so KEY 04 has no row in
// keyEngineRows.
Preset funkyClavinet()
{
    Preset p;
    p.name = "KEY 04: Funky D6 Clavinet";
    auto& s = p.synth;
    s.vco1Scale = 1, s.vco1Wave = 26, s.vco1PulseWidth = 0.85f, s.vco2Scale = 0, s.vco2Wave = 7;
    s.analogDrift = 1.2f, s.vcfCutoff = 2.5f, s.vcfResonance = 4, s.vcfMode = 2, s.vcfKbdTrack = 2;
    s.vcfEgIntensity = 4.5f, s.velocityToFilter = 5.5f, s.hpfCutoff = 110, s.vcaEgMode = 0, s.egAttack = 0.001f;
    s.egDecay = 0.45f, s.egSustain = 0, s.egRelease = 0.08f, s.assignMode = 1, s.volume = 9.3f, s.output = true;
    s.temperament = 2;
    p.brass.output = false;
    p.strings.output = false;
    p.arpOn = false, p.reverbSize = 4.5f, p.reverbMix = 1.2f;
    p.fxRackOn = true;
    // The order is type, enabled, parallel, then the five knobs. The same type and knobs stand
    // under KEY 4 in slotTable.
    p.fxSlots[0] = { 11, true, false, { 4.5f, 5.5f, 4.0f, 5.0f, 3.8f } };
    p.synth.resolveInheritedVoiceSettings();
    return p;
}

// Brass, strings and the synth attack are not mentioned, so the expected preset has the Preset
// defaults there. Unlike the templates, a preset expected from a plain record is not resolved
// either.
Preset key07()
{
    Preset p;
    p.name = "KEY 07: B3 Gospel Organ";
    auto& s = p.synth;
    s.vco1Scale = 1, s.vco1Wave = 0, s.vcfCutoff = 7.5f, s.vcfResonance = 5.5f, s.vcaEgMode = 1, s.egSustain = 1;
    s.egRelease = 0.01f, s.volume = 9.2f, s.output = true;
    p.flangerSpeed = 2.2f, p.flangerIntensity = 7, p.flangerManual = 0.35f, p.flangerRouteSynth = true;
    return p;
}

Preset key31()
{
    Preset p;
    p.name = "KEY 31: Rhodes 73 Suitcase";
    auto& s = p.synth;
    s.volume = 9.2f, s.output = true, s.lfo1On = true, s.lfo1Wave = 0, s.lfo1Target = 2, s.lfo1Speed = 4.2f;
    s.lfo1Depth = 2.4f, s.hammerStrike = 5.2f, s.tineBark = 5, s.keyEngine = 1, s.keyTone = 5.4f, s.keyDecay = 5.4f;
    s.keyUnison = 4.8f;
    // The rack and its two slots are expected here although the KEY 31 record does not name them.
    // They must agree with the entry for 31 in slotTable.
    p.fxRackOn = true;
    p.fxSlots[0] = { 9, true, false, { 5.8f, 5.6f, 4.5f, 5.4f, 10.0f } };
    p.fxSlots[1] = { 0, true, false, { 2.2f, 1.5f, 5.5f, 0.8f, 3.5f } };
    return p;
}

// Names both the brass and strings switches as off, since each pad record gives all three outputs.
Preset pad06()
{
    Preset p;
    p.name = "PAD 06: Jupiter-8 Poly";
    auto& s = p.synth;
    s.vco1Scale = 1, s.vco1Wave = 2, s.vco1PulseWidth = 0.4f, s.vco1PwmSpeed = 0.8f, s.vco2Scale = 2;
    s.vco2Detune = 0.09f, s.vcfCutoff = 3.2f, s.vcfResonance = 1.5f, s.vcfKbdTrack = 1, s.egAttack = 0.9f;
    s.egDecay = 2.5f, s.egSustain = 0.75f, s.egRelease = 1.8f, s.volume = 9.2f, s.output = true;
    p.brass.output = false;
    p.strings.output = false;
    return p;
}

Preset bas01()
{
    Preset p;
    // The title is read from the record, so retitling the preset does not break this test. What is
    // checked is the prefix, the number and the way they are joined.
    p.name = "BAS 01: " + std::string (seriesNamed ("BAS").records.begin()->title);
    auto& s = p.synth;
    s.vco1Scale = 0, s.vco1Wave = 0, s.vco2Scale = 1, s.vco2Detune = 0.05f, s.vcfCutoff = 0.8f, s.vcfResonance = 1.5f;
    s.vcfKbdTrack = 1, s.vcfEgIntensity = 3.5f, s.egAttack = 0.001f, s.egDecay = 0.5f, s.egSustain = 0.25f;
    s.egRelease = 0.2f, s.volume = 9.3f, s.output = true;
    // The strings switch is not set, so its default is what the comparison expects.
    p.brass.output = false;
    return p;
}

Preset brs01()
{
    Preset p;
    p.name = "BRS 01: " + std::string (seriesNamed ("BRS").records.begin()->title);
    // The synth is off here, and the sound comes entirely from the brass values below.
    p.synth.output = false;
    auto& b = p.brass;
    b.scale16 = true, b.vcfCutoff = 2.5f, b.vcfResonance = 1.5f, b.vcfEgIntensity = 8, b.egAttack = 0.05f;
    b.egDecay = 1.2f, b.egSustain = 0.55f, b.egRelease = 0.35f, b.multiTrigger = true, b.volume = 8.8f;
    b.output = true;
    return p;
}

Preset arp02()
{
    Preset p;
    // One step past the first record is number 2, which relies on the records being listed in
    // number order from 1 without gaps.
    p.name = "ARP 02: " + std::string ((seriesNamed ("ARP").records.begin() + 1)->title);
    auto& s = p.synth;
    s.vco1Scale = 0, s.vco1Wave = 0, s.vcfCutoff = 2.2f, s.vcfResonance = 5, s.vcfEgIntensity = 3, s.egAttack = 0.001f;
    s.egDecay = 0.22f, s.egSustain = 0, s.egRelease = 0.1f, s.volume = 9.2f, s.output = true;
    p.brass.output = false;
    p.strings.output = false;
    p.flangerSpeed = 0.4f, p.flangerIntensity = 4, p.flangerRouteSynth = true, p.arpRateSync = 3, p.arpMode = 0;
    // The arpeggiator's pattern is given but arpOn is not, so before the rule runs it must still
    // have its default.
    p.arpOctave = 2, p.arpGate = 45, p.arpSwing = 54, p.arpRouteSynth = true;
    return p;
}

Preset led04()
{
    Preset p;
    // Three steps past the first record is number 4, on the same ordering as in arp02.
    p.name = "LED 04: " + std::string ((seriesNamed ("LED").records.begin() + 3)->title);
    auto& s = p.synth;
    s.vco1Scale = 0, s.vco1Wave = 0, s.vco2Scale = 2, s.vco2Wave = 0, s.vco2Detune = 0.45f, s.hardSync = true;
    s.circuitAge = 1, s.vcfCutoff = 5, s.vcfResonance = 4.5f, s.vcfEgIntensity = 4.2f, s.egAttack = 0.001f;
    s.egDecay = 0.35f, s.egSustain = 0.3f, s.egRelease = 0.2f, s.volume = 9.2f, s.output = true;
    p.brass.output = false;
    p.strings.output = false;
    p.flangerSpeed = 0.8f, p.flangerIntensity = 4.5f, p.flangerFeedback = 3, p.flangerRouteSynth = true;
    return p;
}

TEST (FactoryTemplates, HoldTheirValuesWithTheMarkersResolved)
{
    const auto& t = builtTemplates();
    // An empty string means no field differs. Joining the differences into text lets a failure
    // print each field that does.
    EXPECT_EQ (joined (differences (t[0], concertGrand())), "") << "first template";
    EXPECT_EQ (joined (differences (t[1], dynoTine())), "") << "second template";
    EXPECT_EQ (joined (differences (t[2], funkyClavinet())), "") << "third template";

    // Resolved: the VCO 2 and 3 groups carry the template's own filter and envelope.
    EXPECT_EQ (t[0].synth.vco2VcfCutoff, 4.6f);
}

TEST (FactoryTemplates, TheirKeyboardCopiesReachTheRuleAsTheTemplateItself)
{
    const auto& t = builtTemplates();
    const auto& key = seriesNamed ("KEY");
    // Template order is not keyboard order: KEY 01 copies template 1, KEY 04 template 2 and KEY 03
    // template 0.
    EXPECT_EQ (joined (differences (beforeItsRule (key, 1), t[1])), "");
    EXPECT_EQ (joined (differences (beforeItsRule (key, 4), t[2])), "");
    // Exactly one difference is allowed. The copy's value comes first and the template's second,
    // so KEY 03 has temperament 2 where the template has 0, and any further difference would add
    // text and fail.
    EXPECT_EQ (joined (differences (beforeItsRule (key, 3), t[0])), "s_tmp 2.000000 != 0.000000\n");
}

Preset concertGrandInTemperament2()
{
    // Works on its own copy, so concertGrand still describes the bare template.
    auto p = concertGrand();
    p.synth.temperament = 2;
    return p;
}

// Each row holds a series prefix, a record number and the function that returns the expected
// preset. The row for KEY 3 uses the variant with the changed temperament, not the template
// itself.
const tyvtest::GivenPreset givenPresets[] = {
    { "KEY", 1, dynoTine },       { "KEY", 3, concertGrandInTemperament2 }, { "KEY", 4, funkyClavinet },
    { "KEY", 7, key07 },          { "KEY", 31, key31 },                     { "PAD", 6, pad06 },
    { "BAS", 1, bas01 },          { "BRS", 1, brs01 },                      { "ARP", 2, arp02 },
    { "LED", 4, led04 },
};

// Runs the GivenPresets tests once for each row, so adding a row is enough to cover another
// preset. gtest needs the generated names to be unique.
INSTANTIATE_TEST_SUITE_P (KeyToLead, GivenPresets, testing::ValuesIn (givenPresets), tyvtest::givenPresetName);

TEST (KeyToLeadSeries, AFieldLeftOutReachesTheRuleAsItsDefaultAndIsKept)
{
    // KEY 07 names no attack: the default 0.01 s is a value, not a gap to fill.
    const auto list = tyvtest::builtKeyToLeadList();
    EXPECT_EQ (beforeItsRule (seriesNamed ("KEY"), 7).synth.egAttack, 0.01f);
    // KEY 07 is at 50 + 7 - 1 = 56. The line above looks at the preset before its rule, this one
    // at the finished list.
    EXPECT_EQ (list[56].synth.egAttack, 0.01f);
}

// ---------------------------------------------------------------------------
// Key engine and FX rack as the builder leaves them.

struct KeyEngineRow
{
    int number;
    // Engine 0 is what keyboards without a row must have, so a row here always gives another
    // value.
    int engine;
    std::array<float, 5> knobs; // hammer strike, tine bark, tone, decay, unison
};

// KEY 1 and 3 get their engine from the templates they copy, and 31 to 36 are the tine pianos. A
// keyboard that takes up the key engine needs a row here.
const KeyEngineRow keyEngineRows[] = {
    { 1, 1, { 6.0f, 5.5f, 5.5f, 5.0f, 5.0f } },  { 3, 2, { 5.5f, 0.0f, 5.0f, 5.0f, 5.0f } },
    { 31, 1, { 5.2f, 5.0f, 5.4f, 5.4f, 4.8f } }, { 32, 1, { 8.5f, 7.5f, 7.8f, 6.2f, 5.5f } },
    { 33, 1, { 3.2f, 3.8f, 3.6f, 4.8f, 3.5f } }, { 34, 1, { 6.8f, 8.2f, 5.8f, 4.5f, 4.0f } },
    { 35, 1, { 6.2f, 6.8f, 5.8f, 5.2f, 4.8f } }, { 36, 1, { 4.2f, 4.0f, 4.2f, 4.6f, 5.2f } },
};

// The order must follow the knobs in KeyEngineRow, because the arrays are compared position by
// position and with exact float equality.
std::array<float, 5> keyKnobs (const Preset& p)
{
    const auto& s = p.synth;
    return { s.hammerStrike, s.tineBark, s.keyTone, s.keyDecay, s.keyUnison };
}

TEST (KeyToLeadSeries, OnlyTheTabledKeyboardsPlayTheKeyEngine)
{
    std::map<int, KeyEngineRow> table;
    for (const auto& row : keyEngineRows)
        table[row.number] = row;

    for (const auto& series : keyToLeadSeries())
        for (const auto& record : series.records)
        {
            const auto p = beforeItsRule (series, record.number);
            // The number alone is not enough, since PAD 01 also has number 1. The prefix keeps
            // other series from matching a keyboard's row.
            const bool tabled = std::string (series.prefix) == "KEY" && table.count (record.number) > 0;
            if (! tabled)
            {
                // Without a row, just the engine selector is checked, and the knobs may hold
                // anything.
                EXPECT_EQ (p.synth.keyEngine, 0) << p.name;
                continue;
            }
            // The count above has already found this row, so the lookup cannot insert an empty
            // one.
            const auto& row = table[record.number];
            EXPECT_EQ (p.synth.keyEngine, row.engine) << p.name;
            EXPECT_EQ (keyKnobs (p), row.knobs) << p.name;
        }
}

TEST (KeyToLeadSeries, KeyEngineSettingsOutliveTheEmbeddedTextsOverKey33And34)
{
    auto list = tyvtest::builtKeyToLeadList();
    // The copy has to be taken before the overlays, which change the list in place.
    const auto built = list;
    applyEmbeddedOverlays (list);

    for (const int number : { 33, 34 })
    {
        // KEY 33 is at index 82 and KEY 34 at 83.
        const auto entry = (size_t) (50 + number - 1);
        // Proves that the embedded text really changed the entry. Without a difference, the checks
        // below would pass without showing that the settings outlive anything.
        EXPECT_FALSE (differences (list[entry], built[entry]).empty()) << "the text overwrites entry " << entry;
        EXPECT_EQ (list[entry].synth.keyEngine, 1);
        for (const auto& row : keyEngineRows)
        {
            if (row.number == number)
            {
                EXPECT_EQ (keyKnobs (list[entry]), row.knobs) << "entry " << entry;
            }
        }
    }
}

struct SlotRow
{
    int type;
    std::array<float, 5> knobs;
};

TEST (KeyToLeadSeries, OnlyTheTabledKeyboardsReachTheirRuleWithTheRackOn)
{
    // A row's position in the inner list is its slot index, so swapping two rows describes a
    // different rack. A keyboard given a rack must be added here.
    const std::map<int, std::vector<SlotRow>> slotTable = {
        { 4, { { 11, { 4.5f, 5.5f, 4.0f, 5.0f, 3.8f } } } },
        { 31, { { 9, { 5.8f, 5.6f, 4.5f, 5.4f, 10.0f } }, { 0, { 2.2f, 1.5f, 5.5f, 0.8f, 3.5f } } } },
        { 32, { { 9, { 6.2f, 4.2f, 3.2f, 7.5f, 10.0f } }, { 1, { 4.5f, 3.5f, 2.0f, 4.0f, 7.5f } } } },
        { 33, { { 0, { 4.8f, 3.5f, 3.2f, 1.8f, 6.5f } }, { 9, { 6.8f, 5.8f, 2.2f, 3.8f, 10.0f } } } },
        { 34, { { 20, { 3.6f, 5.2f, 6.0f, 5.5f, 5.0f } }, { 11, { 2.2f, 4.2f, 4.8f, 3.5f, 2.4f } } } },
        { 35, { { 3, { 0.8f, 7.8f, 4.5f, 4.2f, 6.8f } }, { 9, { 5.2f, 6.2f, 5.5f, 5.8f, 10.0f } } } },
        { 36, { { 32, { 4.2f, 3.8f, 2.8f, 5.8f, 8.5f } }, { 9, { 4.2f, 6.4f, 3.8f, 3.5f, 8.5f } } } },
    };

    for (const auto& series : keyToLeadSeries())
        for (const auto& record : series.records)
        {
            const auto p = beforeItsRule (series, record.number);
            const auto it = std::string (series.prefix) == "KEY" ? slotTable.find (record.number) : slotTable.end();
            // Presets without an entry get an empty list, which below means the rack is off and
            // every slot disabled.
            const auto expectedSlots = it == slotTable.end() ? std::vector<SlotRow> {} : it->second;

            EXPECT_EQ (p.fxRackOn, ! expectedSlots.empty()) << p.name;
            for (size_t i = 0; i < p.fxSlots.size(); ++i)
            {
                const auto& slot = p.fxSlots[i];
                if (i >= expectedSlots.size())
                {
                    // Slots after the tabled ones must be off: KEY 4 has one row, so its check
                    // starts at slot 1. The flag decides and not the type, because type 0 is
                    // itself in use, as in KEY 31's second slot.
                    EXPECT_FALSE (slot.enabled) << p.name << " slot " << i;
                    continue;
                }
                EXPECT_TRUE (slot.enabled) << p.name << " slot " << i;
                EXPECT_FALSE (slot.parallel) << p.name << " slot " << i;
                EXPECT_EQ (slot.typeId, expectedSlots[i].type) << p.name << " slot " << i;
                // Knobs must match exactly, so the table has to carry the same float values the
                // builder writes.
                EXPECT_EQ (slot.params, expectedSlots[i].knobs) << p.name << " slot " << i;
            }
        }
}

} // namespace
