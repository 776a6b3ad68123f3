/*
 * Pins down the parameter set the plug-in shows to a host: order, groups, kinds, steps, names,
 * choice texts and defaults. Most tests walk the live processor's parameter tree and compare it
 * with literal tables, so a change to the layout has to be matched here. Only the snapping test
 * writes values, sending them through the host's normalised path and reading back the raw cell.
 * The last test needs no processor and checks the static spec table against the same total.
 */
#include "support/ProcessorFixture.h"

#include "dsp/core/Lfo.h"
#include "dsp/oscillators/WavetableBank.h"
#include "effects/FxTypes.h"

#include <map>
#include <set>

using tyvtest::ProcessorFixture;

namespace
{
class ParameterLayoutTest : public ProcessorFixture
{
protected:
    // Null for an ID the layout does not have; the test of missing family members relies on that.
    juce::RangedAudioParameter* param (const char* id) { return processor->parameters.getParameter (id); }

    // Looks only at the top-level groups and their direct parameters, so an ID in a nested group,
    // or outside every group, gives null.
    const juce::AudioProcessorParameterGroup* groupOf (const juce::String& id)
    {
        for (auto* group : processor->getParameterTree().getSubgroups (false))
            for (auto* p : group->getParameters (false))
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged && ranged->getParameterID() == id)
                    return group;
        return nullptr;
    }

    // Value after a host writes v in the parameter's own units.
    float snapped (const char* id, float v)
    {
        // Hosts write 0 to 1, so the value goes in normalised. The conversion first clamps and
        // snaps to the parameter's range: 120 written to ARP_GATE becomes 98, which is 1.0 on the
        // host's scale and reads back as 98.
        auto* p = param (id);
        p->setValueNotifyingHost (p->convertTo0to1 (v));
        return processor->parameters.getRawParameterValue (id)->load();
    }
};
} // namespace

TEST_F (ParameterLayoutTest, HostSeesAll279InGroupOrder)
{
    const auto& params = processor->getParameters();
    ASSERT_EQ (params.size(), numParameters);

    // A set drops duplicates, so a size equal to the parameter count means that no ID occurs
    // twice.
    std::set<juce::String> ids;
    for (auto* p : params)
        ids.insert (dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID());
    EXPECT_EQ ((int) ids.size(), numParameters);

    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params.getFirst())->getParameterID(), "PERF_PAD1_X");
    EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params.getLast())->getParameterID(), "FX_RACK_SOFTCLIP");

    // The counts add up to 279, the whole parameter list. As only direct members are counted
    // below, nothing is left over for a nested group or for the root.
    const std::vector<std::pair<juce::String, int>> expected = {
        { "grp_perf_xy", 8 }, { "grp_synth", 120 }, { "grp_brass", 18 }, { "grp_strings", 18 },
        { "grp_flanger", 7 }, { "grp_arp", 15 },    { "grp_perf", 15 },  { "grp_mpe", 6 },
        { "grp_space", 8 },   { "grp_seq", 13 },    { "grp_fxrack", 51 },
    };

    const auto groups = processor->getParameterTree().getSubgroups (false);
    // Stops the test on a mismatch, since the loop and the two name checks index the groups by
    // position.
    ASSERT_EQ (groups.size(), (int) expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (groups[(int) i]->getID(), expected[i].first);
        EXPECT_EQ (groups[(int) i]->getSeparator(), "/");
        EXPECT_EQ (groups[(int) i]->getParameters (false).size(), expected[i].second) << expected[i].first;
    }
    // Positions count from zero: 7 is grp_mpe and 9 is grp_seq. The displayed names are separate
    // from the IDs.
    EXPECT_EQ (groups[7]->getName(), "Aftertouch & MPE");
    EXPECT_EQ (groups[9]->getName(), "Shaper Step Sequencer");
}

TEST_F (ParameterLayoutTest, KindsAndStepsAddUp)
{
    std::map<std::string, int> kinds;
    // Keyed by step and skew. A step of 0 means no snapping and a skew of 1 means a linear range.
    std::map<std::pair<float, float>, int> floatSteps;

    for (auto* p : processor->getParameters())
    {
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (p))
        {
            ++kinds["float"];
            ++floatSteps[{ f->range.interval, f->range.skew }];
            EXPECT_FALSE (f->range.symmetricSkew);
        }
        else if (dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr)
            ++kinds["choice"];
        else if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr)
            ++kinds["bool"];
        else if (dynamic_cast<juce::AudioParameterInt*> (p) != nullptr)
            ++kinds["int"];

        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (p)->getVersionHint(), 1);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getLabel(), "");
    }

    // The four kinds add up to 279, so a parameter that changes kind upsets two of these counts.
    EXPECT_EQ (kinds["float"], 163);
    EXPECT_EQ (kinds["choice"], 54);
    EXPECT_EQ (kinds["bool"], 60);
    EXPECT_EQ (kinds["int"], 2);

    // These six counts add up to the 163 floats, so no other pair of step and skew exists. The
    // extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ ((floatSteps[{ 0.01f, 1.0f }]), 143);
    EXPECT_EQ ((floatSteps[{ 0.0f, 1.0f }]), 8);
    EXPECT_EQ ((floatSteps[{ 0.1f, 1.0f }]), 7);
    EXPECT_EQ ((floatSteps[{ 0.1f, 0.35f }]), 3);
    EXPECT_EQ ((floatSteps[{ 0.5f, 1.0f }]), 1);
    EXPECT_EQ ((floatSteps[{ 0.5f, 0.25f }]), 1);
}

TEST_F (ParameterLayoutTest, GroupsFollowSectionsNotPrefixes)
{
    // The prefix does not tell the group: LFO_FADE_TIME sits in grp_arp, while LFO_ON and
    // LFO2_FADE_TIME sit in grp_synth.
    const std::vector<std::pair<const char*, const char*>> cases = {
        { "SYNTH_PITCH_BEND_RANGE", "grp_arp" }, { "LFO_FADE_TIME", "grp_arp" },
        { "LFO_ON", "grp_synth" },               { "LFO2_FADE_TIME", "grp_synth" },
        { "DELAY_VIBRATO_ON", "grp_perf" },      { "DELAY_VIBRATO_TIME", "grp_perf" },
        { "OVERSAMPLING", "grp_perf" },          { "DELAY_TIME", "grp_space" },
        { "FX_SLOT_3_P2", "grp_fxrack" },        { "PERF_PAD4_Y", "grp_perf_xy" },
    };

    for (const auto& [id, group] : cases)
    {
        const auto* g = groupOf (id);
        ASSERT_NE (g, nullptr) << id;
        EXPECT_EQ (g->getID(), group) << id;
    }
}

TEST_F (ParameterLayoutTest, FamiliesAreNumberedAsHostsSeeThem)
{
    // Pads count from 1, effect slots from 0, and the parameters within a slot from 1 again. A
    // name need not follow its ID, as SYNTH_VCO1_WAVEFOLD shows.
    const std::vector<std::pair<const char*, const char*>> names = {
        { "PERF_PAD1_X", "Perf Pad 1 X" },        { "PERF_PAD4_Y", "Perf Pad 4 Y" },
        { "FX_SLOT_0_ON", "FX Slot 0 On" },        { "FX_SLOT_5_P5", "FX Slot 5 Param 5" },
        { "FX_SLOT_2_PARALLEL", "FX Slot 2 Parallel" }, { "SYNTH_PITCH_BEND_RANGE", "Pitch Bend Range" },
        { "OVERSAMPLING", "FX Rack Oversampling" }, { "SYNTH_VCO1_WAVEFOLD", "Synthe VCO1 Warp Amount" },
    };
    for (const auto& [id, name] : names)
    {
        ASSERT_NE (param (id), nullptr) << id;
        // The 100 is a length limit, large enough that none of these names is cut short.
        EXPECT_EQ (param (id)->getName (100), name);
    }

    // One step outside the numbering at either end: slots stop at 5, slot parameters run from 1 to
    // 5 and pads from 1 to 4.
    for (const char* missing : { "FX_SLOT_6_ON", "FX_SLOT_0_P0", "FX_SLOT_0_P6", "PERF_PAD0_X", "PERF_PAD5_Y",
                                 "STRINGS_VIBRATO_OFF", "STRINGS_ENSEMBLE_OFF" })
        EXPECT_EQ (param (missing), nullptr) << missing;
}

TEST_F (ParameterLayoutTest, ValuesSnapToTheirSteps)
{
    struct Case
    {
        const char* id;
        float written;
        float expected;
    };
    // Covers rounding to the nearest step, clamping and a stepless value. With a step of 0.5, 0.3
    // lies nearer to 0.5 than to 0; ARP_GATE stops at its upper end and DELAY_TIME at its lower
    // one.
    const Case cases[] = {
        { "SYNTH_VCF_CUTOFF", 5.004f, 5.0f },   { "LFO_SPEED", 1.234f, 1.23f },
        { "SEQ_PITCH_DEPTH", 0.3f, 0.5f },      { "SEQ_FILTER_CUTOFF", 1000.3f, 1000.5f },
        { "SYNTH_HPF_CUTOFF", 15.04f, 15.0f },  { "SEQ_SWING", 33.33f, 33.3f },
        { "PERF_PAD2_X", 0.123456f, 0.123456f }, { "ARP_GATE", 120.0f, 98.0f },
        { "SEQ_LENGTH", 7.4f, 7.0f },           { "DELAY_TIME", 0.0f, 0.02f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (snapped (c.id, c.written), c.expected, 1.0e-4f) << c.id;
}

TEST_F (ParameterLayoutTest, ChoicesAreIndicesOfTheirTexts)
{
    // The cast gives null for any other kind of parameter, so pass only IDs of choices.
    auto texts = [&] (const char* id) { return dynamic_cast<juce::AudioParameterChoice*> (param (id))->choices; };

    // A choice's value is its place in this list, so moving a text changes what a stored index
    // selects. The order need not be numeric: 2x comes before 1x here.
    EXPECT_EQ (texts ("SYNTH_VOICE_OVERSAMPLING")[0], "2x Standard");
    EXPECT_EQ (texts ("SYNTH_VOICE_OVERSAMPLING")[2], "1x Eco (Low CPU)");
    EXPECT_EQ (texts ("MASTER_TRANSPOSE")[0], "-24");
    EXPECT_EQ (texts ("SYNTH_SUB_OCT")[0], "-1 OCT");
    EXPECT_EQ (texts ("BRASS_SILENCE_NOTE")[0], "2");
    EXPECT_EQ (texts ("SYNTH_VCF_MODE")[4], "NOT");
    EXPECT_EQ (texts ("SYNTH_VCF_MODE")[5], "18d");
    EXPECT_EQ (texts ("LFO_WAVE")[3], "S&H");

    const auto waves = texts ("SYNTH_VCO3_WAVE");
    // The list must be as long as the engine's own count, or an index could name a shape the bank
    // lacks. The module and sync rate lists below are tied to their counts likewise.
    ASSERT_EQ (waves.size(), WavetableBank::numShapes);
    EXPECT_EQ (waves[5], "Pure Sine");
    EXPECT_EQ (waves[36], "Vocal 'Ah'");
    EXPECT_EQ (waves[47], "Alien Vocal");

    const auto modules = texts ("FX_SLOT_4_TYPE");
    ASSERT_EQ (modules.size(), numFxTypes);
    EXPECT_EQ (modules[0], "CHOW TAPE");
    EXPECT_EQ (modules[fxTypeEmpty], "EMPTY SLOT");
    EXPECT_EQ (modules[44], "BUTTERCOMP");

    const auto rates = texts ("LFO2_SYNC_RATE");
    ASSERT_EQ (rates.size(), Lfo::numSyncRates);
    EXPECT_EQ (rates[8], "1/4");
    EXPECT_EQ (rates[16], "1/32");
}

TEST_F (ParameterLayoutTest, FreshTreeHoldsTheDefaults)
{
    struct Case
    {
        const char* id;
        float value;
    };
    // Values are in the parameter's own units, which for a choice means an index: 2 for
    // MASTER_TRANSPOSE is the third text, not two semitones.
    const Case cases[] = {
        { "TOTAL_VOLUME", 5.0f },     { "FX_SLOT_0_TYPE", 16.0f },  { "CIRCUIT_AGE", 1.0f },
        { "MASTER_TRANSPOSE", 2.0f }, { "ARP_SWING", 50.0f },       { "DELAY_TIME", 0.35f },
        { "SYNTH_HPF_CUTOFF", 15.0f }, { "SYNTH_VCO1_ON", 1.0f },   { "SEQ_RATE", 7.0f },
        { "PERF_PAD3_Y", 0.5f },      { "FX_SLOT_5_P3", 5.0f },     { "SEQ_FILTER_CUTOFF", 1400.0f },
    };

    // The layout's own defaults: a fresh processor goes on to apply its first
    // preset, which sets many of these parameters again.
    for (const auto& c : cases)
        EXPECT_NEAR (param (c.id)->convertFrom0to1 (param (c.id)->getDefaultValue()), c.value, 1.0e-5f) << c.id;

    const auto range = [&] (const char* id) { return param (id)->getNormalisableRange(); };
    // These ends are what out-of-range writes are clamped to. The brass envelope amount starts at
    // 0 where the synth's goes down to -5.
    EXPECT_EQ (range ("ARP_GATE").end, 98.0f);
    EXPECT_EQ (range ("SEQ_FILTER_RESO").end, 95.0f);
    EXPECT_EQ (range ("BRASS_VCF_EG_INT").start, 0.0f);
    EXPECT_EQ (range ("SYNTH_VCF_EG_INT").start, -5.0f);
    EXPECT_EQ (range ("SYNTH_PORTA_TIME").end, 2.0f);
}

TEST (ParameterSpecs, TableLookupMatchesLayout)
{
    const auto* spec = findParameterSpec ("KEY_HOLD");
    ASSERT_NE (spec, nullptr);
    EXPECT_EQ (spec->kind, ParameterKind::boolean);
    EXPECT_EQ (spec->group, ParameterGroup::performance);
    // Unknown names and a null pointer both give null, so a caller can test the result without
    // checking the ID first.
    EXPECT_EQ (findParameterSpec ("NOPE"), nullptr);
    EXPECT_EQ (findParameterSpec (nullptr), nullptr);
    EXPECT_EQ ((int) parameterSpecs().size(), numParameters);
}
