/*
 * Checks the presets of the series EXP to MOD at two stages: as beforeItsRule gives them, before
 * the series' rule has run, and as they stand in the list from builtExpToModList. The functions at
 * the top build nine presets by hand, and the table after them feeds these to the shared
 * GivenPresets suite. The other tests walk the records and compare template copies, category
 * words, sequencer patterns and list positions. Record numbers count from 1 while lists and word
 * tables count from 0, so lookups subtract one.
 */
#include <gtest/gtest.h>

#include "CodeBuiltTestTools.h"

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The series from EXP on as their finishing rules receive them: the presets
// written out in full, the template copies, and what each record hands its
// rule besides the preset.
namespace
{
using tyvtest::beforeItsRule;
using tyvtest::GivenPresets;
using tyvtest::differences;
using tyvtest::joined;
using tyvtest::seriesNamed;

// Starts from a fresh Preset, so a field that is not set here is returned with the struct's own
// default. A change to a default in Preset therefore changes this expected preset as well.
Preset exp01()
{
    Preset p;
    p.name = "EXP 01: Deep Space Horizon";
    // The alias has to be a reference. With a plain auto the lines below would fill a copy, and p
    // would be returned with an untouched synth section.
    auto& s = p.synth;
    s.vco1Scale = 0, s.vco1Wave = 3, s.noiseColor = 0.8f, s.vco2Scale = 1, s.vco2Wave = 0, s.vco2Detune = 0.2f;
    s.circuitAge = 3, s.vcfCutoff = 2.2f, s.vcfResonance = 5, s.vcfEgIntensity = 1.5f, s.egAttack = 0.8f;
    s.egDecay = 1.5f, s.egSustain = 0.9f, s.egRelease = 1.2f, s.volume = 9.2f, s.output = true;
    p.brass.output = false;
    auto& t = p.strings;
    t.scale16 = true, t.attack = 4, t.release = 5, t.volume = 7.3f, t.output = true;
    p.reverbSize = 9, p.reverbMix = 4.2f;
    return p;
}

// Written out from a fresh Preset although it belongs to ARC: only ARC 01 to 03 are copies of
// templates, so nothing of a template may show up here.
Preset arc12()
{
    Preset p;
    p.name = "ARC 12: OB-8 Golden Poly";
    auto& s = p.synth;
    s.vco1Scale = 1, s.vco1Wave = 0, s.vco2Scale = 2, s.vco2Wave = 0, s.vco2Detune = 0.12f, s.circuitAge = 2;
    s.unisonMode = 1, s.unisonDetune = 2.2f, s.unisonSpread = 8, s.vcfCutoff = 3.6f, s.vcfResonance = 1.8f;
    s.vcfMode = 1, s.egAttack = 0.25f, s.egDecay = 1, s.egSustain = 0.75f, s.egRelease = 0.7f, s.vco1LfoRoute = 1;
    s.vco2LfoRoute = 2, s.volume = 9.2f, s.output = true, s.lfo1On = true, s.lfo1Wave = 1, s.lfo1Target = 1;
    s.lfo1Speed = 0.32f, s.lfo1Depth = 1.6f, s.lfo2On = true, s.lfo2Wave = 0, s.lfo2Target = 0, s.lfo2Speed = 4.8f;
    s.lfo2Depth = 0.7f, s.lfo2Delay = 0.4f;
    p.brass.output = false;
    p.strings.output = false;
    return p;
}

// The three keyboard copies: the template (its inherit markers already
// resolved) under a new name with a few main values changed.
Preset arc01()
{
    // Plain auto takes a copy, so the changes below leave the shared template as it was for later
    // readers. ARC 01 comes from template 1, not 0. Its key engine is not set here and arrives
    // with the copy.
    auto p = tyvtest::builtTemplates()[1];
    p.name = "ARC 01: Vintage Rhodes Stage 73";
    auto& s = p.synth;
    s.circuitAge = 2, s.vcfCutoff = 3.8f, s.vcfResonance = 1.5f, s.velocityToFilter = 4.8f, s.egDecay = 0.8f;
    s.egSustain = 0.35f, s.egRelease = 0.25f, s.vco1LfoRoute = 1, s.vco2LfoRoute = 2, s.lfo1Speed = 4.6f;
    s.lfo1Depth = 2.2f, s.lfo2On = true, s.lfo2Wave = 0, s.lfo2Target = 0, s.lfo2Speed = 0.65f, s.lfo2Depth = 0.35f;
    p.reverbMix = 2.4f;
    return p;
}

Preset arc02()
{
    // ARC 02 comes from template 0, so the record number does not give the template's index. The
    // VCO 2 and VCO 3 groups are left alone here and keep the values the template was resolved to.
    auto p = tyvtest::builtTemplates()[0];
    p.name = "ARC 02: Yamaha CP-70 Grand";
    auto& s = p.synth;
    s.circuitAge = 1, s.vcfCutoff = 4.5f, s.vcfResonance = 2.2f, s.egAttack = 0.001f, s.egDecay = 0.9f;
    s.egSustain = 0.25f, s.egRelease = 0.2f;
    p.delayTime = 260, p.delayFeedback = 2.5f, p.delayMix = 1.4f;
    return p;
}

Preset arc03()
{
    // ARC 03 comes from template 2. The effect rack is not mentioned below because the copy brings
    // it along, switched on and with its first slot filled; attack and sustain also stay the
    // template's.
    auto p = tyvtest::builtTemplates()[2];
    p.name = "ARC 03: Autowah Clav";
    auto& s = p.synth;
    s.circuitAge = 1, s.vcfCutoff = 2.2f, s.vcfResonance = 4.5f, s.vcfEgIntensity = 4.8f, s.egDecay = 0.35f;
    s.egRelease = 0.06f;
    return p;
}

// The sequencer is left untouched on purpose of the comparison: a SEQ record reaches its rule with
// seqOn false and the default pattern, and only the rule adds them. Brass and strings keep the
// defaults of Preset too.
Preset seq02()
{
    Preset p;
    p.name = "SEQ 02: Modular Acid";
    auto& s = p.synth;
    s.vco1Scale = 1, s.vco1Wave = 0, s.vco2Scale = 1, s.vco2Wave = 0, s.vco2Detune = -0.08f, s.circuitAge = 2;
    s.vcfCutoff = 2.8f, s.vcfResonance = 7.8f, s.vcfMode = 5, s.vcfEgIntensity = 4.5f, s.velocityToFilter = 6;
    s.egAttack = 0.001f, s.egDecay = 0.35f, s.egSustain = 0.5f, s.egRelease = 0.25f, s.volume = 9.3f;
    s.output = true, s.crossMod = 3.5f;
    p.delayTime = 180, p.delayFeedback = 5.5f, p.delayMix = 3;
    return p;
}

Preset ast01()
{
    Preset p;
    p.name = "AST 01: Supernova Flare";
    auto& s = p.synth;
    s.vco1Scale = 1, s.vco1Wave = 0, s.vco1PulseWidth = 0.5f, s.vco2Scale = 2, s.vco2Wave = 0, s.vco2Detune = 0.16f;
    s.subLevel = 4.2f, s.subOctave = 0, s.subWave = 1, s.analogDrift = 3.8f, s.circuitAge = 2, s.unisonMode = 2;
    s.unisonDetune = 3.5f, s.unisonSpread = 8.5f, s.vcfCutoff = 3.8f, s.vcfResonance = 4, s.vcfMode = 0;
    s.vcfEgIntensity = 4.2f, s.velocityToFilter = 4.5f, s.egAttack = 0.45f, s.egDecay = 2.5f, s.egSustain = 0.75f;
    s.egRelease = 1.8f, s.volume = 9.3f, s.output = true;
    p.brass.output = false;
    p.strings.output = false;
    p.delayTime = 380, p.delayFeedback = 4.5f, p.delayMix = 2.8f, p.delayPingPong = true, p.reverbSize = 8.5f;
    p.reverbDamp = 3, p.reverbMix = 3.5f;
    return p;
}

Preset spl06()
{
    Preset p;
    p.name = "SPL 06: French Touch House";
    auto& s = p.synth;
    s.vco1Scale = 0, s.vco1Wave = 0, s.subLevel = 6, s.subOctave = 0, s.subWave = 0, s.vcfCutoff = 3;
    s.vcfResonance = 3.4f, s.velocityToFilter = 5.8f, s.egAttack = 0.002f, s.egDecay = 0.52f, s.egSustain = 0.1f;
    s.egRelease = 0.2f, s.split = 0, s.volume = 9.4f, s.output = true;
    auto& b = p.brass;
    b.scale16 = true, b.vcfCutoff = 5.2f, b.egAttack = 0.005f, b.egDecay = 0.8f, b.egSustain = 0.35f, b.split = 2;
    b.volume = 8.8f, b.output = true;
    auto& t = p.strings;
    t.scale8 = true, t.split = 2, t.volume = 8, t.output = true;
    // SPL 06 brings its sequencer setting with it instead of getting it from the rule. Pattern 0
    // is a real pattern here and not a sign for none, which the split test further down has to
    // allow for.
    p.delayTime = 260, p.delayMix = 1.6f, p.reverbSize = 6.5f, p.reverbMix = 2.2f, p.seqOn = true, p.seqPattern = 0;
    return p;
}

Preset mod02()
{
    Preset p;
    p.name = "MOD 02: Spiraling Modular";
    // The category is set here because MOD records already carry theirs when the rule gets them.
    // The other builders leave it alone, since in their series the rule supplies it.
    p.category = "Arp";
    auto& s = p.synth;
    s.vco1Scale = 1, s.vco1Wave = 4, s.warpAmount = 5.6f, s.vco2Scale = 2, s.vco2Wave = 0, s.vco2Detune = 0.15f;
    s.vcfCutoff = 4.8f, s.vcfResonance = 4.5f, s.vcfEgIntensity = 4.5f, s.velocityToFilter = 6, s.egAttack = 0.002f;
    s.egDecay = 0.28f, s.egSustain = 0, s.egRelease = 0.12f, s.volume = 9.3f, s.output = true, s.chorusMode = 1;
    s.crossMod = 3.2f;
    p.brass.output = false;
    p.strings.output = false;
    p.arpOn = true, p.arpSync = true, p.arpRateSync = 3, p.arpMode = 2, p.arpOctave = 2, p.arpSwing = 62;
    p.arpRatchet = 5, p.delayTime = 280, p.delayFeedback = 4.8f, p.delayDamp = 4, p.delayMix = 3.8f;
    p.reverbSize = 6.5f, p.reverbMix = 2.2f;
    return p;
}

// Each row gives the series prefix, the record number counted from 1 and the function that builds
// the expected preset. Holding functions instead of presets means that filling the table runs no
// builder and reads no template.
const tyvtest::GivenPreset givenPresets[] = {
    { "EXP", 1, exp01 }, { "ARC", 1, arc01 }, { "ARC", 2, arc02 }, { "ARC", 3, arc03 }, { "ARC", 12, arc12 },
    { "AST", 1, ast01 }, { "SEQ", 2, seq02 }, { "SPL", 6, spl06 }, { "MOD", 2, mod02 },
};

// The macro pastes the suite's name into identifiers, so it needs the unqualified name that the
// using declaration above provides. A row added to the table becomes a further test without any
// change here.
INSTANTIATE_TEST_SUITE_P (ExpToMod, GivenPresets, testing::ValuesIn (givenPresets), tyvtest::givenPresetName);

// Goes through every record for what must be absent, then pins the three template copies by value.
// Without the second half, a copy that had lost its key engine or rack would go unnoticed.
TEST (ExpToModSeries, OnlyTheKeyboardCopiesBringTheirTemplatesKeyEngineAndRack)
{
    const auto& templates = tyvtest::builtTemplates();
    for (const auto& series : expToModSeries())
        for (const auto& record : series.records)
        {
            const auto p = beforeItsRule (series, record.number);
            EXPECT_EQ (record.slots.size(), 0u) << p.name;
            // Wrapping the prefix in std::string makes this a comparison of text; two character
            // pointers would be compared by address. The number limit matters as much, since ARC
            // 04 to 40 are held to the strict checks like the other series.
            const bool arcCopy = std::string (series.prefix) == "ARC" && record.number <= 3;
            if (! arcCopy)
            {
                EXPECT_EQ (p.synth.keyEngine, 0) << p.name;
                EXPECT_FALSE (p.fxRackOn) << p.name;
            }
        }

    // The copies passed over in the loop: ARC 01 must show engine 1 and ARC 02 engine 2. For ARC
    // 03 the rack's first slot is compared with template 2 itself, so the test follows when that
    // template is edited.
    const auto& arc = seriesNamed ("ARC");
    EXPECT_EQ (beforeItsRule (arc, 1).synth.keyEngine, 1);
    EXPECT_EQ (beforeItsRule (arc, 2).synth.keyEngine, 2);
    const auto arc03 = beforeItsRule (arc, 3);
    EXPECT_TRUE (arc03.fxRackOn);
    EXPECT_EQ (arc03.fxSlots[0].typeId, templates[2].fxSlots[0].typeId);
    EXPECT_EQ (arc03.fxSlots[0].params, templates[2].fxSlots[0].params);
}

// The copies change their main filter and envelope, but the VCO 2 and VCO 3
// groups were filled from the template's before the copy was taken.
TEST (ExpToModSeries, TheKeyboardCopiesKeepTheirTemplatesOscillatorGroups)
{
    const auto& templates = tyvtest::builtTemplates();
    // Pairs of ARC number and template index, the same pairing that arc01, arc02 and arc03 use: 1
    // from 1, 2 from 0, 3 from 2.
    const std::pair<int, int> copies[] = { { 1, 1 }, { 2, 0 }, { 3, 2 } };
    for (const auto& [number, t] : copies)
    {
        const auto p = beforeItsRule (seriesNamed ("ARC"), number);
        const auto& original = templates[(size_t) t];
        // The two inequalities show that the copy really moved its main filter and envelope. Only
        // then do the equalities below mean something: had the groups been filled after the
        // change, ARC 01 would show its own cutoff of 3.8 in them instead of the template's.
        EXPECT_NE (p.synth.vcfCutoff, original.synth.vcfCutoff) << "ARC " << number;
        EXPECT_NE (p.synth.egRelease, original.synth.egRelease) << "ARC " << number;
        EXPECT_EQ (p.synth.vco2VcfCutoff, original.synth.vco2VcfCutoff) << "ARC " << number;
        EXPECT_EQ (p.synth.vco3VcfCutoff, original.synth.vco3VcfCutoff) << "ARC " << number;
        EXPECT_EQ (p.synth.vco2EgRelease, original.synth.vco2EgRelease) << "ARC " << number;
        EXPECT_EQ (p.synth.vco3EgRelease, original.synth.vco3EgRelease) << "ARC " << number;
        EXPECT_EQ (p.synth.vco2VcfResonance, original.synth.vco2VcfResonance) << "ARC " << number;
        EXPECT_EQ (p.synth.vco2EgDecay, original.synth.vco2EgDecay) << "ARC " << number;
    }
}

// ---------------------------------------------------------------------------
// What the records hand their rules besides the preset.

TEST (ExpToModSeries, ArcRecordsHandTheirRuleTheFamilysCategoryWord)
{
    std::vector<std::string> expected;
    for (int n = 1; n <= 40; ++n)
    {
        const bool strings = n == 11 || n == 14 || n == 15 || n == 18;
        // The conditions are tried in order, so each range needs only its upper limit. For example
        // 14 gives Strings, 12 gives Pad, 30 gives Bass, 31 gives Brass and 36 falls through to
        // Arp.
        expected.push_back (n <= 10 ? "Keys" : n <= 20 ? (strings ? "Strings" : "Pad")
                                            : n <= 30 ? "Bass" : n <= 35 ? "Brass" : "Arp");
    }
    const std::vector<std::string> words (arcCategoryWords.begin(), arcCategoryWords.end());
    EXPECT_EQ (words, expected);

    // The rule stores the word it is given as the working category.
    const auto list = tyvtest::builtExpToModList();
    // Record n stands at firstEntry + n - 1. With ARC starting at entry 286, ARC 40 is entry 325,
    // right before AST 01.
    const auto& arc = seriesNamed ("ARC");
    for (int n = 1; n <= 40; ++n)
        EXPECT_EQ (list[(size_t) (arc.firstEntry + n - 1)].category, expected[(size_t) n - 1]) << "ARC " << n;
}
TEST (ExpToModSeries, SeqRecordsHandTheirRuleEachPatternOnceInTheirOrder)
{
    const std::vector<int32_t> expected { 10, 30, 20, 11, 3,  32, 21, 24, 12, 0,  13, 26, 16, 25,
                                          40, 1,  23, 31, 22, 27, 33, 14, 28, 45, 4,  15, 34, 36,
                                          37, 17, 41, 42, 29, 18, 5,  19, 35, 38, 43, 49 };
    EXPECT_EQ (std::vector<int32_t> (seqPatternIndices.begin(), seqPatternIndices.end()), expected);

    // Starts with the numbers 0 to 49 and strikes out each pattern used. erase returns 1 the first
    // time and 0 for a repeat or a number outside the range. Forty records strike out forty
    // numbers, so exactly the ten listed below must be left.
    std::set<int32_t> unused;
    for (int32_t i = 0; i < 50; ++i)
        unused.insert (i);
    for (const auto i : seqPatternIndices)
        EXPECT_EQ (unused.erase (i), 1u) << "pattern " << i << " twice, or not a factory pattern";
    EXPECT_EQ (unused, (std::set<int32_t> { 2, 6, 7, 8, 9, 39, 44, 46, 47, 48 }));

    // The sequencer is the rule's to switch on; it arrives off and leaves on
    // with the record's pattern.
    const auto& seq = seriesNamed ("SEQ");
    const auto list = tyvtest::builtExpToModList();
    for (int n = 1; n <= 40; ++n)
    {
        // Both stages are checked for each record, so a preset that set its own pattern too early
        // is caught even if the rule overwrote it later. SEQ 01, for instance, goes from the
        // default pattern with the sequencer off to pattern 10 with it on.
        const auto before = beforeItsRule (seq, n);
        EXPECT_FALSE (before.seqOn) << before.name;
        EXPECT_EQ (before.seqPattern, Preset {}.seqPattern) << before.name;
        const auto& finished = list[(size_t) (seq.firstEntry + n - 1)];
        EXPECT_TRUE (finished.seqOn) << finished.name;
        EXPECT_EQ (finished.seqPattern, expected[(size_t) n - 1]) << finished.name;
    }
}

TEST (ExpToModSeries, NoSeriesButSplitSwitchesTheSequencer)
{
    for (const auto& series : expToModSeries())
    {
        // Splits are passed over as a whole because two of them do switch the sequencer; the next
        // test covers the series record by record. SEQ is not passed over, since before its rule
        // it must be as silent as the rest.
        if (std::string (series.prefix) == "SPL")
            continue;
        for (const auto& record : series.records)
        {
            const auto p = beforeItsRule (series, record.number);
            EXPECT_FALSE (p.seqOn) << p.name;
            EXPECT_EQ (p.seqPattern, Preset {}.seqPattern) << p.name;
        }
    }
}
TEST (ExpToModSeries, TwoSplitsReachTheirRuleWithTheSequencerPlayingTheirPattern)
{
    const auto& spl = seriesNamed ("SPL");
    const auto list = tyvtest::builtExpToModList();
    for (const auto& record : spl.records)
    {
        const auto p = beforeItsRule (spl, record.number);
        const auto& finished = list[(size_t) (spl.firstEntry + record.number - 1)];
        // The value -1 stands for a sequencer that is off. Record 6 plays pattern 0, so the checks
        // must ask for >= 0; a plain truth test would take that split for a silent one.
        const int expectedPattern = record.number == 6 ? 0 : record.number == 18 ? 12 : -1;
        EXPECT_EQ (p.seqOn, expectedPattern >= 0) << p.name;
        EXPECT_EQ (finished.seqOn, expectedPattern >= 0) << p.name;
        if (expectedPattern >= 0)
        {
            EXPECT_EQ (p.seqPattern, expectedPattern) << p.name;
            EXPECT_EQ (finished.seqPattern, expectedPattern) << p.name;
        }
    }
}

TEST (ExpToModSeries, ModRecordsCarryTheirCategoryIntoTheRuleWhichKeepsIt)
{
    const std::vector<std::string> expected {
        "Pad",  "Arp",  "Keys", "Keys",         "Pad", "Keys", "Bass",         "FX/Texture", "Arp",  "Lead",
        "Bass", "Pad",  "Keys", "Experimental", "Arp", "Arp",  "Bass",         "Keys",       "Lead", "Lead",
        "Keys", "Keys", "Arp",  "Pad",          "Experimental", "Pad", "Experimental", "Pad", "Keys", "Experimental",
    };
    EXPECT_EQ (std::vector<std::string> (modBuildCategories.begin(), modBuildCategories.end()), expected);

    const auto& mod = seriesNamed ("MOD");
    const auto list = tyvtest::builtExpToModList();
    std::vector<int> arps;
    for (const auto& record : mod.records)
    {
        const auto p = beforeItsRule (mod, record.number);
        // The word must match the table before the rule runs, and the next line demands the same
        // word afterwards. A rule that put in a category of its own would fail there even if the
        // table were right.
        EXPECT_EQ (p.category, expected[(size_t) record.number - 1]) << p.name;
        EXPECT_EQ (list[(size_t) (mod.firstEntry + record.number - 1)].category, p.category) << p.name;
        if (p.category == "Arp")
            arps.push_back (record.number);
    }
    EXPECT_EQ (arps, (std::vector<int> { 2, 9, 15, 16, 23 }));

    // Every other series leaves the category to its rule.
    for (const auto& series : expToModSeries())
    {
        // This compares addresses, so seriesNamed must return a reference to the very element the
        // loop visits. If it returned a copy, MOD itself would be held to the nullptr check as
        // well.
        if (&series != &mod)
        {
            EXPECT_EQ (series.buildCategories, nullptr) << series.prefix;
        }
    }
}

TEST (ExpToModSeries, RunFromEntry256ToMod30AtEntry458)
{
    const auto list = tyvtest::builtExpToModList();
    // An assertion rather than an expectation, because the lines below index up to entry 458 and
    // would read past the end of a shorter list.
    ASSERT_EQ (list.size(), 459u);
    EXPECT_EQ (list[255].name, Preset {}.name) << "the entries before are left alone";
    // The gaps between these entries give the series lengths: 286 - 256 is 30 for EXP, 326 - 286
    // is 40 for ARC, and MOD runs from 429 to 458 with 30. Adding a record to one series moves all
    // the later starts.
    const std::pair<size_t, const char*> firsts[] = { { 256, "EXP 01: " }, { 286, "ARC 01: " }, { 326, "AST 01: " },
                                                      { 361, "SEQ 01: " }, { 401, "SPL 01: " }, { 429, "MOD 01: " },
                                                      { 458, "MOD 30: " } };
    // rfind with position 0 can match only at the very beginning, so a result of 0 means that the
    // name starts with this text.
    for (const auto& [entry, start] : firsts)
        EXPECT_EQ (list[entry].name.rfind (start, 0), 0u) << list[entry].name;
}
} // namespace
