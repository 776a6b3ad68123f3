/*
 * Checks the finished SYN and RIV presets in three ways: against presets written out by hand, by
 * counts over each series, and by sending small made-up presets straight through the two rules.
 * Each series is built once and read by number through syn and riv, while beforeRule builds a
 * preset again without its rule, so a test can tell what the rule changed. The expected presets
 * follow the order of build record first and rule second, which matters because later steps
 * overwrite earlier ones and resolving the voice settings takes over values as they stand at that
 * moment. The last tests count how often the build records themselves name a field.
 */
#include <gtest/gtest.h>

#include "presets/factory/FinishingRules.h"
#include "presets/factory/TaggedSeries.h"
#include "CodeBuiltTestTools.h"

#include <map>
#include <string>

// The space (SYN) and coastline (RIV) series: the finished presets written out
// in full, what each rule gives the whole series and the choices that decide
// between its branches.
namespace
{
using tyvtest::differences;
using tyvtest::joined;

std::vector<Preset> builtSyn()
{
    std::vector<Preset> list;
    buildSynSeries (list);
    return list;
}

std::vector<Preset> builtRiviera()
{
    std::vector<Preset> list;
    buildRivieraSeries (list);
    return list;
}

// Built on first use and then shared by the tests. The reference is const, so a test that wants to
// alter a preset has to work on a copy.
const std::vector<Preset>& synList()
{
    static const auto list = builtSyn();
    return list;
}

const std::vector<Preset>& rivList()
{
    static const auto list = builtRiviera();
    return list;
}

// The finished synth-series preset numbered n, and the same before its rule.
const Preset& syn (int n) { return synList()[(size_t) n - 1]; }
// Numbers start at 1, so riv (1) is element 0. n must lie within 1 to 100, because operator[] does
// not check its range.
const Preset& riv (int n) { return rivList()[(size_t) n - 1]; }

// Runs the builder but not the rule. The row is taken by position, n = 37 from index 36, so the
// records must stand in number order without gaps.
Preset beforeRule (const TaggedSeriesRecords& rows, const char* prefix, int n)
{
    return buildTaggedPreset (prefix, rows.first[n - 1]);
}

// What every rule preset of the space series shares.
void finishAsSpaceSound (Preset& p)
{
    p.category = "Synths";
    p.strings.output = false;
    p.brass.output = false;
    p.synth.output = true;
    p.arpOn = false;
    // The rule fills this in where the amount is 0.001 or less. The three SYN presets written out
    // below set no amount of their own.
    p.synth.velocityToFilter = 3.5f;
}

// The modulation that the three SYN presets below all receive. Their records set no LFO fields, so
// these values have nothing of the preset's own to respect.
void fillSpaceLfos (Preset& p)
{
    auto& s = p.synth;
    s.lfo1On = true, s.lfo1Wave = 1, s.lfo1Target = 1, s.lfo1Speed = 0.28f, s.lfo1Depth = 1.6f;
    s.lfo2On = true, s.lfo2Wave = 0, s.lfo2Target = 0, s.lfo2Speed = 5.0f, s.lfo2Depth = 0.8f, s.lfo2Delay = 0.45f;
    s.lfo2FadeTime = 0.4f;
}

Preset nebulaGhostVeil()
{
    // Up to finishAsSpaceSound the values are the build record's, after it the rule's. Some fields
    // are therefore set twice: the waves go from 0 and 4 to 35 and 42, the resonance from 2.2 to
    // 3.6.
    Preset p;
    p.name = "SYN 14: Nebula Ghost Veil";
    p.tags = "Synth;Ghost;Ethereal;Brownian;Drift;Ambient;Space";
    auto& s = p.synth;
    s.vco1Scale = 0, s.vco1Wave = 0, s.vco2Scale = 2, s.vco2Wave = 4, s.analogDrift = 4.2f, s.circuitAge = 3;
    s.vcfCutoff = 2.4f, s.vcfResonance = 2.2f, s.vcfKbdTrack = 1, s.vcfEgIntensity = 2.0f, s.egAttack = 0.35f;
    s.egDecay = 3.0f, s.egSustain = 0.85f, s.egRelease = 2.0f, s.volume = 9.3f;
    p.reverbSize = 9.5f, p.reverbMix = 4.8f;

    finishAsSpaceSound (p);
    s.vco1Wave = 35, s.vco2Wave = 42;
    s.vco3On = true, s.vco3Scale = 2, s.vco3Wave = 34, s.vco3Detune = 0.08f;
    // The third oscillator's envelope is derived from the main one: attack 0.35 x 1.5 = 0.525 and
    // release 2.0 x 1.2 = 2.4. Both follow if the record's envelope changes.
    s.vco3EgAttack = 0.35f * 1.5f, s.vco3EgRelease = 2.0f * 1.2f;
    // Mode 4 is the notch, which lifts a resonance below 2.5 to 3.6. The record's 2.2 is below
    // that bound.
    s.vcfMode = 4, s.vcfResonance = 3.6f;
    // Has to come before the high-pass is set. The oscillators take over the section's high-pass
    // here, so in the other order they would hold 185 Hz and not the 15 Hz that the series test
    // expects of them.
    s.resolveInheritedVoiceSettings();
    fillSpaceLfos (p);
    s.hpfCutoff = 185.0f;
    // Slot 0 receives type 7, the grain cloud.
    setPresetFxSlot (p, 0, 7, 7.5f, 6.0f, 7.0f, 8.0f, 3.8f, false);
    return p;
}

Preset magnetarCrust()
{
    Preset p;
    p.name = "SYN 22: Magnetar Crust";
    p.tags = "Synth;FilterFM;Growl;Aggressive;Magnetar;Neutron;Heavy";
    auto& s = p.synth;
    s.vco1Scale = 0, s.vco1Wave = 0, s.vco2Scale = 1, s.vco2Wave = 0, s.vco2Detune = 0.15f, s.vcfCutoff = 2.5f;
    s.vcfResonance = 3.2f, s.vcfDrive = 4.0f, s.vcfKbdTrack = 1, s.vcfEgIntensity = 4.5f, s.egAttack = 0.008f;
    s.egDecay = 0.85f, s.egSustain = 0.4f, s.egRelease = 0.35f, s.volume = 9.4f, s.filterFm = 3.5f;

    finishAsSpaceSound (p);
    s.vco1Wave = 9, s.vco2Wave = 10;
    s.warpMode = 2, s.warpAmount = 2.2f;
    s.resolveInheritedVoiceSettings();
    fillSpaceLfos (p);
    // "Crust" in the name sets 18 Hz whatever the high-pass was, in place of the 80 Hz that a
    // sound without a matching word gets.
    s.hpfCutoff = 18.0f;
    setPresetFxSlot (p, 0, 20, 4.2f, 6.0f, 6.5f, 5.2f, 4.2f, false);
    return p;
}

Preset neptuneDiamond()
{
    Preset p;
    p.name = "SYN 33: Neptune Diamond";
    p.tags = "Synth;Metallic;Bell;Pluck;Neptune;Rain;Diamond;Arp";
    auto& s = p.synth;
    s.vco1Scale = 2, s.vco1Wave = 1, s.vco1PulseWidth = 0.25f, s.vcfCutoff = 4.0f, s.vcfResonance = 4.0f;
    s.vcfKbdTrack = 2, s.vcfEgIntensity = 4.5f, s.egAttack = 0.0012f, s.egDecay = 0.65f, s.egSustain = 0.0f;
    s.egRelease = 0.5f, s.volume = 9.4f, s.crossMod = 2.5f;
    p.delayTime = 290, p.delayFeedback = 4.8f, p.delayMix = 3.8f, p.reverbSize = 7.5f, p.reverbMix = 3.2f;

    finishAsSpaceSound (p);
    // The record sets no field of VCO 2, yet the rule gives it a wave along with VCO 1.
    s.vco1Wave = 16, s.vco2Wave = 12;
    s.vco3On = true, s.vco3Scale = 2, s.vco3Wave = 22, s.vco3Detune = 0.02f;
    // With a sustain of 0 the third oscillator dies away like the main envelope, but its decay of
    // 1.6 outlasts the main 0.65, so it rings on longer.
    s.vco3EgAttack = 0.001f, s.vco3EgDecay = 1.6f, s.vco3EgSustain = 0.0f, s.vco3EgRelease = 1.0f;
    s.warpMode = 1, s.warpAmount = 2.4f;
    s.resolveInheritedVoiceSettings();
    fillSpaceLfos (p);
    s.hpfCutoff = 135.0f;
    setPresetFxSlot (p, 0, 10, 5.0f, 6.8f, 2.2f, 6.2f, 3.5f, false);
    return p;
}

// For RIV presets on neither section list. One that is on a list keeps that section, so
// antibesStrings switches off the brass alone.
void bothSectionsOff (Preset& p)
{
    p.strings.output = false;
    p.brass.output = false;
}

Preset canebiersEp()
{
    Preset p;
    p.name = "RIV 05: Canebiers EP";
    p.category = "Keys";
    p.tags = "FrenchTouch;Chillwave;EP;Rhodes;Sensual;Warm;Mellow;Vintage";
    auto& s = p.synth;
    s.vco1Scale = 1, s.vco1Wave = 5, s.warpAmount = 2.2f, s.vco2Scale = 1, s.vco2Wave = 4, s.vco2Detune = 0.03f;
    s.subLevel = 3.0f, s.subOctave = 0, s.subWave = 1, s.circuitAge = 2, s.vcfCutoff = 5.2f, s.vcfResonance = 1.2f;
    s.velocityToFilter = 5.5f, s.egAttack = 0.005f, s.egDecay = 2.0f, s.egSustain = 0.15f, s.egRelease = 0.5f;
    s.vco1LfoRoute = 1, s.vco2LfoRoute = 2, s.volume = 9.4f, s.output = true, s.chorusMode = 1;
    // Both LFOs come from the record and the rule leaves them as they are. garoupeLighthouse below
    // shows the other case, where the record has none and the rule supplies them.
    s.lfo1On = true, s.lfo1Wave = 0, s.lfo1Target = 2, s.lfo1Speed = 4.6f, s.lfo1Depth = 2.4f;
    s.lfo2On = true, s.lfo2Wave = 0, s.lfo2Target = 0, s.lfo2Speed = 0.65f, s.lfo2Depth = 0.4f;
    p.delayTime = 360, p.delayFeedback = 3.2f, p.delayDamp = 6.0f, p.delayMix = 2.2f;
    p.reverbSize = 7.0f, p.reverbMix = 2.4f;

    bothSectionsOff (p);
    // The warp amount of 2.2 was in the record all along; the mode that goes with it comes from
    // the rule.
    s.vco1Wave = 13, s.crossMod = 1.2f, s.warpMode = 1;
    s.resolveInheritedVoiceSettings();
    // The high-pass for keys, set after the voice settings are resolved for the same reason as in
    // the SYN presets.
    s.hpfCutoff = 90.0f;
    s.atVcfCutoff = 5.2f;
    setPresetFxSlot (p, 0, 32, 2.2f, 1.8f, 1.4f, 5.0f, 4.2f, false);
    return p;
}

Preset antibesStrings()
{
    Preset p;
    p.name = "RIV 16: Antibes Strings";
    p.category = "Strings";
    p.tags = "Sensual;FrenchPop;Strings;Solina;Ensemble;Infinite;Romantic;Majestic";
    auto& s = p.synth;
    s.vco1Scale = 1, s.vco1Wave = 5, s.warpAmount = 1.8f, s.vcfCutoff = 5.0f, s.vcfResonance = 1.0f;
    s.vcfEgIntensity = 2.0f, s.egAttack = 0.005f, s.egDecay = 2.0f, s.egSustain = 0.05f, s.egRelease = 0.5f;
    s.volume = 9.2f, s.output = true;
    auto& st = p.strings;
    st.scale16 = true, st.scale8 = true, st.scale4 = true, st.attack = 1.2f, st.release = 3.5f;
    st.ensembleOff = false, st.volume = 8.8f, st.output = true;
    p.delayTime = 480, p.delayFeedback = 5.2f, p.delayDamp = 4.0f, p.delayMix = 3.2f;
    p.reverbSize = 9.6f, p.reverbDamp = 2.8f, p.reverbMix = 4.5f;

    // The strings stay on because this preset is on the strings list. No high-pass or effect slot
    // follows: for the category "Strings" the rule leaves 15 Hz and an empty rack, unless a word
    // in the name or tags asks for more.
    p.brass.output = false;
    s.resolveInheritedVoiceSettings();
    return p;
}

Preset garoupeLighthouse()
{
    Preset p;
    p.name = "RIV 24: Garoupe Lighthouse";
    p.category = "Arp";
    p.tags = "Sensual;FrenchPop;Arp;Bells;Metallic;Wavefold;Cascade;Shimmer";
    auto& s = p.synth;
    s.vco1Scale = 1, s.vco1Wave = 5, s.warpAmount = 5.2f, s.vco2Scale = 2, s.vco2Wave = 1, s.vco2Detune = 0.06f;
    s.vcfCutoff = 5.8f, s.vcfResonance = 2.8f, s.vcfEgIntensity = 4.2f, s.egAttack = 0.002f, s.egDecay = 0.45f;
    s.egSustain = 0.0f, s.egRelease = 0.2f, s.volume = 9.3f, s.output = true, s.chorusMode = 3;
    p.arpOn = true, p.arpSync = true, p.arpRateSync = 3, p.arpMode = 2, p.arpOctave = 2, p.arpSwing = 56;
    p.delayTime = 360, p.delayFeedback = 4.8f, p.delayMix = 3.2f, p.reverbSize = 8.0f, p.reverbMix = 2.8f;

    bothSectionsOff (p);
    s.vco1Wave = 16, s.vco2Wave = 22, s.warpMode = 1;
    s.resolveInheritedVoiceSettings();
    s.lfo1On = true, s.lfo1Wave = 1, s.lfo1Target = 1, s.lfo1Speed = 0.28f, s.lfo1Depth = 1.6f;
    // Close to the SYN modulation but not equal to it: LFO 2 runs at 4.8 with depth 0.75 here,
    // against 5.0 and 0.8 there, so fillSpaceLfos cannot be used.
    s.lfo2On = true, s.lfo2Wave = 0, s.lfo2Target = 0, s.lfo2Speed = 4.8f, s.lfo2Depth = 0.75f, s.lfo2Delay = 0.45f;
    s.lfo2FadeTime = 0.4f;
    s.vco1LfoRoute = 1, s.vco2LfoRoute = 2;
    setPresetFxSlot (p, 0, 10, 5.2f, 6.5f, 2.0f, 6.0f, 3.2f, false);
    return p;
}

// One parameter of FinishedInFull: the preset to look up and the function that writes out what it
// must equal. Holding a function and not a Preset means that the expected preset is built inside
// the running test, not when the parameters are registered.
struct Finished
{
    const char* prefix;
    int number;
    Preset (*expected)();
};

// GoogleTest finds this by argument-dependent lookup and then shows a parameter as "SYN 14";
// without it the struct would be printed as raw bytes.
void PrintTo (const Finished& f, std::ostream* os) { *os << f.prefix << " " << f.number; }

class FinishedInFull : public testing::TestWithParam<Finished>
{
};

TEST_P (FinishedInFull, EveryFieldIsWhatTheBuilderAndTheRuleGive)
{
    const auto& row = GetParam();
    // Any prefix other than "SYN" reads the RIV list, so a row from a third series would need a
    // branch of its own here.
    const auto& built = std::string (row.prefix) == "SYN" ? syn (row.number) : riv (row.number);
    const auto diff = differences (row.expected(), built);
    EXPECT_TRUE (diff.empty()) << built.name << " differs:\n" << joined (diff);
}

const Finished finished[] = {
    { "SYN", 14, nebulaGhostVeil }, { "SYN", 22, magnetarCrust },      { "SYN", 33, neptuneDiamond },
    { "RIV", 5, canebiersEp },      { "RIV", 16, antibesStrings },     { "RIV", 24, garoupeLighthouse },
};

INSTANTIATE_TEST_SUITE_P (SynRiviera, FinishedInFull, testing::ValuesIn (finished),
                          [] (const testing::TestParamInfo<Finished>& row) {
                              // Gives test names such as SYN14. GoogleTest accepts only letters,
                              // digits and underscores here, so the prefix and number are joined
                              // without a space, and each pair may occur once.
                              return std::string (row.param.prefix) + std::to_string (row.param.number);
                          });

//==============================================================================
// The space series as a whole.

TEST (SynSeries, FortyNineInOrderEightOfThemWithoutTheRule)
{
    const auto& list = synList();
    // Ends the test on a wrong size, as the indexing below reaches up to syn (49) unchecked.
    ASSERT_EQ (list.size(), 49u);
    EXPECT_EQ (list.front().name, "SYN 01: Jupiter Great Red Spot");
    EXPECT_EQ (list[25].name, "SYN 26: Pillars of");
    // rfind with position 0 can match only at the start, which makes it a test for a prefix.
    EXPECT_EQ (list.back().name.rfind ("SYN 49: ", 0), 0u);

    int withoutRule = 0;
    for (int n = 1; n <= 49; ++n)
    {
        const auto& p = syn (n);
        EXPECT_EQ (p.category, "Synths") << p.name;
        EXPECT_EQ (p.tags.rfind ("Synth;", 0), 0u) << p.name;
        if (isSynPresetWithoutRule (n))
        {
            ++withoutRule;
            // Appended as built, filed under the series' category: nothing resolved, no fill.
            auto asBuilt = beforeRule (synSeriesRecords, "SYN", n);
            asBuilt.category = "Synths";
            EXPECT_TRUE (differences (asBuilt, p).empty()) << p.name << ":\n" << joined (differences (asBuilt, p));
        }
    }
    EXPECT_EQ (withoutRule, 8);
}

TEST (SynSeries, TheRuleGivesItsPresetsWhatTheSeriesStates)
{
    std::map<int, int> fxTypes;
    int coloured = 0, filtered = 0, warped = 0, highPassed = 0;
    for (int n = 1; n <= 49; ++n)
    {
        // Leaves 49 - 8 = 41 presets, the total behind the counts at the end of this test.
        if (isSynPresetWithoutRule (n))
            continue;
        const auto& p = syn (n);
        const auto before = beforeRule (synSeriesRecords, "SYN", n);
        const auto& s = p.synth;
        EXPECT_FLOAT_EQ (s.velocityToFilter, 3.5f) << p.name;
        EXPECT_TRUE (s.lfo1On && s.lfo2On) << p.name;
        EXPECT_FALSE (p.brass.output || p.strings.output || p.arpOn) << p.name;
        // The oscillators kept the section's high-pass from before the rule moved it.
        EXPECT_FLOAT_EQ (s.vco2HpfCutoff, 15.0f) << p.name;
        EXPECT_FLOAT_EQ (s.vco3HpfCutoff, 15.0f) << p.name;

        if (p.fxRackOn)
            ++fxTypes[p.fxSlots[0].typeId];
        // Adds 1 when a wave changed or the third oscillator plays. The rule rows never set vco3On
        // themselves, as the last test counts, so a playing VCO 3 is the rule's work too.
        coloured += s.vco1Wave != before.synth.vco1Wave || s.vco2Wave != before.synth.vco2Wave || s.vco3On;
        filtered += s.vcfMode != 0;
        warped += s.warpMode != 0;
        // 80 Hz is the plain fill, so this counts the presets whose high-pass a word in the name
        // or tags decided.
        highPassed += s.hpfCutoff != 80.0f;
    }
    // 10 + 5 + 4 + 2 + 2 = 23 of the 41 presets have their rack on. The entry for type 0 stands
    // for two of these, not for presets with the rack off, which are not counted.
    EXPECT_EQ (fxTypes, (std::map<int, int> { { 7, 10 }, { 10, 5 }, { 20, 4 }, { 32, 2 }, { 0, 2 } }));
    EXPECT_EQ (coloured, 20);
    EXPECT_EQ (filtered, 15);
    EXPECT_EQ (warped, 7);
    EXPECT_EQ (highPassed, 16);
}

// Filter, oscillators, high-pass and effect each have a chain of word groups, and in each chain
// the first group found in the name or tags wins. One preset can therefore take its filter from
// one word and its oscillators from another.
TEST (SynSeries, TheFirstMatchingGroupOfEachChainDecides)
{
    // "Sweep" (notch) comes before "Pulsar" (18 dB); the oscillators take the supersaw group.
    EXPECT_EQ (syn (6).synth.vcfMode, 4);
    EXPECT_TRUE (syn (6).synth.vco3On);
    EXPECT_EQ (syn (6).synth.vco3Wave, 35);
    // The tag "CrabNebula" holds "Nebula": notch, 185 Hz and the grain cloud, while
    // "Pulsar" still picks the oscillators.
    const auto& crab = syn (37);
    EXPECT_EQ (crab.synth.vcfMode, 4);
    EXPECT_FLOAT_EQ (crab.synth.hpfCutoff, 185.0f);
    EXPECT_EQ (crab.fxSlots[0].typeId, 7);
    EXPECT_EQ (crab.synth.vco3Wave, 35);
    // "Solar Flare": the hard-sync colour, 110 Hz and the Centaur.
    EXPECT_EQ (syn (31).synth.vco1Wave, 10);
    EXPECT_FLOAT_EQ (syn (31).synth.hpfCutoff, 110.0f);
    EXPECT_EQ (syn (31).fxSlots[0].typeId, 20);
    // A sound no group names keeps its waves, 80 Hz and an empty rack.
    const auto& triton = syn (20);
    EXPECT_FLOAT_EQ (triton.synth.hpfCutoff, 80.0f);
    EXPECT_FALSE (triton.fxRackOn);
    // Compared with a fresh build from the record, so the check still holds if the record's wave
    // is edited.
    EXPECT_EQ (triton.synth.vco1Wave, beforeRule (synSeriesRecords, "SYN", 20).synth.vco1Wave);
}

Preset rulePreset (const std::string& name, const std::string& tags)
{
    Preset p;
    p.name = name;
    p.tags = tags;
    return p;
}

// finishSynth appends its result to a list. at (0) throws if nothing was appended, which fails the
// test where operator[] would read past the end.
Preset finishedBySynth (Preset p)
{
    std::vector<Preset> out;
    finishSynth (out, std::move (p));
    return out.at (0);
}

TEST (SynRule, BoundsAndCaseDecideTheFills)
{
    // Neither the name nor the tags match a group, so only the fills act on this preset.
    auto p = rulePreset ("SYN 90: Test", "Synth;ice");
    // Just above the two limits, 0.001 for the velocity and 16 for the high-pass, so both values
    // are kept.
    p.synth.velocityToFilter = 0.0011f;
    p.synth.hpfCutoff = 16.5f;
    auto out = finishedBySynth (p);
    EXPECT_FLOAT_EQ (out.synth.velocityToFilter, 0.0011f);
    EXPECT_FLOAT_EQ (out.synth.hpfCutoff, 16.5f);
    EXPECT_FALSE (out.fxRackOn) << "\"ice\" is not \"Ice\"";

    // Exactly at the limits, where both values still count as unset and are filled with 3.5 and
    // 80. The helper takes its preset by value, so p was not finished by the first call.
    p.synth.velocityToFilter = 0.001f;
    p.synth.hpfCutoff = 16.0f;
    out = finishedBySynth (p);
    EXPECT_FLOAT_EQ (out.synth.velocityToFilter, 3.5f);
    EXPECT_FLOAT_EQ (out.synth.hpfCutoff, 80.0f);

    // The notch raises the resonance only below 2.5, and a filter mode already
    // chosen keeps the whole chain away.
    auto sweep = rulePreset ("SYN 91: Sweep", "Synth");
    sweep.synth.vcfResonance = 2.49f;
    EXPECT_FLOAT_EQ (finishedBySynth (sweep).synth.vcfResonance, 3.6f);
    sweep.synth.vcfResonance = 2.5f;
    EXPECT_FLOAT_EQ (finishedBySynth (sweep).synth.vcfResonance, 2.5f);
    sweep.synth.vcfMode = 3;
    // Low enough that the notch would lift it to 3.6 if the chain ran in spite of the chosen mode.
    sweep.synth.vcfResonance = 1.0f;
    const auto kept = finishedBySynth (sweep);
    EXPECT_EQ (kept.synth.vcfMode, 3);
    EXPECT_FLOAT_EQ (kept.synth.vcfResonance, 1.0f);

    // The crust sets 18 Hz over any high-pass.
    auto crust = rulePreset ("SYN 92: Crust", "Synth");
    crust.synth.hpfCutoff = 300.0f;
    EXPECT_FLOAT_EQ (finishedBySynth (crust).synth.hpfCutoff, 18.0f);
}

TEST (SynRule, AThirdOscillatorAlreadyPlayingIsKeptAndRoutedToLfo2)
{
    auto p = rulePreset ("SYN 93: Nebula", "Synth");
    p.synth.vco3On = true;
    p.synth.vco3Wave = 3;
    // Starts at 0 like the route of VCO 2, so a route the rule adds can be seen: it becomes 2 for
    // VCO 3, which plays, and stays 0 for VCO 2, which is off.
    p.synth.vco3LfoRoute = 0;
    p.synth.vco2On = false;
    p.synth.vco2LfoRoute = 0;
    const auto out = finishedBySynth (p);
    EXPECT_EQ (out.synth.vco3Wave, 3);
    EXPECT_TRUE (out.synth.vco3LfoOn);
    EXPECT_EQ (out.synth.vco3LfoRoute, 2);
    // Without VCO2, LFO 2 stays off and VCO2's route as it was.
    EXPECT_FALSE (out.synth.lfo2On);
    EXPECT_EQ (out.synth.vco2LfoRoute, 0);
}

//==============================================================================
// The coastline series as a whole.

TEST (RivieraSeries, OneHundredInOrderWithTheirWorkingCategories)
{
    const auto& list = rivList();
    ASSERT_EQ (list.size(), 100u);
    EXPECT_EQ (list.front().name, "RIV 01: Saint-Tropez");
    EXPECT_EQ (list.back().name, "RIV 100: Cote d'Azur");

    std::map<std::string, int> categories;
    for (const auto& p : list)
        ++categories[p.category];
    // The counts add up to 100. Comparing whole maps also fails on a category that is not listed
    // here, such as a misspelt one.
    EXPECT_EQ (categories, (std::map<std::string, int> { { "Keys", 35 }, { "Pad", 16 }, { "Lead", 15 }, { "Bass", 14 },
                                                         { "Arp", 9 }, { "Brass", 5 }, { "Strings", 2 },
                                                         { "Experimental", 2 }, { "FX/Texture", 1 }, { "Split", 1 } }));
}

TEST (RivieraSeries, TheRuleSpreadsAsTheSeriesStates)
{
    int strings = 0, brass = 0, waves = 0, organs = 0, racks = 0;
    for (int n = 1; n <= 100; ++n)
    {
        const auto& p = riv (n);
        const auto before = beforeRule (rivieraSeriesRecords, "RIV", n);
        strings += p.strings.output;
        brass += p.brass.output;
        waves += p.synth.vco1Wave != before.synth.vco1Wave || p.synth.vco2Wave != before.synth.vco2Wave;
        organs += p.synth.vco1Wave == 24;
        racks += p.fxRackOn;
        // Unlike the SYN rule, which files its presets under "Synths", this rule has to leave tags
        // and category as the record gave them.
        EXPECT_EQ (p.tags, before.tags) << p.name;
        EXPECT_EQ (p.category, before.category) << p.name;
    }
    EXPECT_EQ (strings, 7);
    // Brass can stay on without any brass level in the record: seven records set a brass volume,
    // but nine presets end with the section on.
    EXPECT_EQ (brass, 9);
    EXPECT_EQ (waves, 36);
    EXPECT_EQ (organs, 12);
    EXPECT_EQ (racks, 43);
}

// Several decisions fall on one preset without excluding each other: words in the name or tags
// choose waves, warp and effect, the category or a word chooses the high-pass, and lists of names
// decide which sections stay on.
TEST (RivieraSeries, KeywordsCategoriesAndSectionListsDecideIndependently)
{
    // "FrenchTouch" in a bass's tags: asymmetric warp, 18 Hz, the Centaur.
    EXPECT_EQ (riv (13).synth.warpMode, 2);
    EXPECT_FLOAT_EQ (riv (13).synth.hpfCutoff, 18.0f);
    EXPECT_EQ (riv (13).fxSlots[0].typeId, 20);
    // "Organ" in name and tags: drawbars, 90 Hz for keys, the rotary speaker.
    EXPECT_EQ (riv (23).synth.vco1Wave, 24);
    EXPECT_EQ (riv (23).synth.vco2Wave, 25);
    EXPECT_FLOAT_EQ (riv (23).synth.hpfCutoff, 90.0f);
    EXPECT_EQ (riv (23).fxSlots[0].typeId, 31);
    // "Organic" holds "Organ"; a pad takes the pad modulation and 190 Hz as well.
    EXPECT_EQ (riv (66).fxSlots[0].typeId, 31);
    EXPECT_FLOAT_EQ (riv (66).synth.hpfCutoff, 190.0f);
    EXPECT_EQ (riv (66).synth.lfo1Wave, 1);
    // Keys with "Pad" in the name: the pad branch's 190 Hz comes first.
    EXPECT_FLOAT_EQ (riv (4).synth.hpfCutoff, 190.0f);
    EXPECT_EQ (riv (4).synth.vco1Wave, 24);
    // A lead with its own LFO 1 keeps it, takes the pad LFO 2 through
    // "Dreamwave", then the lead's 115 Hz and legato.
    const auto before47 = beforeRule (rivieraSeriesRecords, "RIV", 47);
    EXPECT_FLOAT_EQ (riv (47).synth.lfo1Speed, before47.synth.lfo1Speed);
    // The expected speed depends on the record: an LFO 2 that was already on keeps its own,
    // otherwise the pad value of 4.8 goes in.
    EXPECT_FLOAT_EQ (riv (47).synth.lfo2Speed, before47.synth.lfo2On ? before47.synth.lfo2Speed : 4.8f);
    EXPECT_FLOAT_EQ (riv (47).synth.hpfCutoff, 115.0f);
    EXPECT_TRUE (riv (47).synth.legato);
    // On both section lists, both sections stay; RIV 84 keeps a default brass section.
    EXPECT_TRUE (riv (80).strings.output && riv (80).brass.output);
    EXPECT_TRUE (riv (100).strings.output && riv (100).brass.output);
    EXPECT_TRUE (riv (84).brass.output);
    EXPECT_FALSE (riv (84).strings.output);
    // A strings town named in the title: choir waves and the grain cloud.
    EXPECT_EQ (riv (86).synth.vco1Wave, 42);
    EXPECT_EQ (riv (86).fxSlots[0].typeId, 7);
}

Preset finishedByRiviera (Preset p)
{
    std::vector<Preset> out;
    finishRiviera (out, std::move (p));
    return out.at (0);
}

TEST (RivieraRule, NamesCompareWholeAndCategoriesExactly)
{
    // RIV 80 keeps both sections in the series, as checked above, because its full name is on both
    // lists. Cut short it matches neither, so the sections switched on here go off.
    auto p = rulePreset ("RIV 80: Port Hercule Pa", "Pad");
    p.strings.output = true;
    p.brass.output = true;
    auto out = finishedByRiviera (p);
    EXPECT_FALSE (out.strings.output || out.brass.output) << "one byte short loses both sections";

    auto bass = rulePreset ("RIV 90: Deep Test", "Low");
    bass.category = "Bass";
    // Shows that a bass gets 18 Hz even over a value already set, whereas the SYN fill keeps
    // anything above 16.
    bass.synth.hpfCutoff = 60.0f;
    out = finishedByRiviera (bass);
    EXPECT_FLOAT_EQ (out.synth.hpfCutoff, 18.0f);
    EXPECT_EQ (out.synth.vco1Wave, 0) << "\"EP\" is not in \"Deep\"";

    auto strings = rulePreset ("RIV 91: Test", "Warm");
    // With no matching word, only the category can act, and "Strings" brings neither a higher
    // high-pass nor an effect.
    strings.category = "Strings";
    out = finishedByRiviera (strings);
    EXPECT_FLOAT_EQ (out.synth.hpfCutoff, 15.0f);
    EXPECT_FALSE (out.fxRackOn);
}

//==============================================================================
// The build records stay within what the series describe.

struct FieldCount
{
    const char* what;
    PresetAttributes::Locate field;
    int rows;
};

// Counts the rows that name a field, whatever value they give it, even one equal to the default.
// Locators are compared directly, not by the member they lead to, so callers must pass the same
// buildField entry the records use.
int rowsSetting (const TaggedSeriesRecords& records, PresetAttributes::Locate field, bool ruleRowsOnly)
{
    int n = 0;
    for (const auto& row : records)
    {
        if (ruleRowsOnly && isSynPresetWithoutRule (row.record.number))
            continue;
        for (const auto& v : row.record.values)
            if (v.field == field)
            {
                ++n;
                // A row counts once, even if it were to name the field twice.
                break;
            }
    }
    return n;
}

TEST (SeriesRecords, TheRivieraRowsSetTheirFieldsAsOftenAsTheSeriesStates)
{
    using namespace buildField;
    // The series has 100 rows, so a count is also a percentage: every row sets a cutoff, and one
    // leaves the resonance at its default.
    const FieldCount counts[] = {
        { "cutoff", vcfCutoff, 100 },      { "resonance", vcfResonance, 99 }, { "delay", delayTime, 98 },
        { "wavefold", wavefold, 97 },      { "vco2", vco2Wave, 94 },          { "detune", vco2Detune, 93 },
        { "reverb", reverbSize, 92 },      { "eg int", vcfEgIntensity, 91 },  { "chorus", chorusMode, 69 },
        { "sub", subLevel, 59 },           { "sub octave", subOctave, 58 },   { "age", circuitAge, 35 },
        { "drift", analogDrift, 25 },      { "velocity", velocityToFilter, 24 }, { "pulse width", vco1PulseWidth, 23 },
        { "delay damp", delayDamp, 18 },   { "temperament", temperament, 17 }, { "glide", portamentoTime, 14 },
        { "reverb damp", reverbDamp, 12 }, { "lfo 1", lfo1On, 11 },           { "unison", unisonMode, 11 },
        { "arp", arpOn, 9 },               { "filter mode", vcfMode, 8 },     { "brass", brassVolume, 7 },
        { "strings", stringsVolume, 7 },   { "lfo 2", lfo2On, 6 },            { "cross-mod", crossMod, 6 },
        { "sync", hardSync, 4 },           { "noise", noiseColor, 4 },        { "flanger", flangerSpeed, 3 },
    };
    // false, because the exception list goes by number alone and would drop RIV rows that share a
    // number with a SYN preset without a rule.
    for (const auto& c : counts)
        EXPECT_EQ (rowsSetting (rivieraSeriesRecords, c.field, false), c.rows) << c.what;
}

TEST (SeriesRecords, TheSpaceRuleRowsSetTheirFieldsAsOftenAsTheSeriesStates)
{
    using namespace buildField;
    // 41 means every row the rule applies to. The zeros are fields these records leave entirely to
    // the rule, which is why the branches that respect an existing filter mode, high-pass,
    // velocity or third oscillator are tested with made-up presets above.
    const FieldCount counts[] = {
        { "wave", vco1Wave, 41 },       { "cutoff", vcfCutoff, 41 },    { "key track", vcfKbdTrack, 41 },
        { "vco2", vco2Wave, 35 },       { "detune", vco2Detune, 34 },   { "sub", subLevel, 11 },
        { "pulse width", vco1PulseWidth, 10 }, { "pwm", vco1PwmSpeed, 3 }, { "unison", unisonMode, 7 },
        { "chorus", chorusMode, 9 },    { "drift", analogDrift, 4 },    { "age", circuitAge, 4 },
        { "drive", vcfDrive, 3 },       { "cross-mod", crossMod, 3 },   { "lfo", lfo1On, 2 },
        { "delay", delayTime, 16 },     { "reverb", reverbSize, 22 },   { "filter mode", vcfMode, 0 },
        { "high-pass", hpfCutoff, 0 },  { "velocity", velocityToFilter, 0 }, { "vco3", vco3On, 0 },
    };
    for (const auto& c : counts)
        EXPECT_EQ (rowsSetting (synSeriesRecords, c.field, true), c.rows) << c.what;
}
} // namespace
