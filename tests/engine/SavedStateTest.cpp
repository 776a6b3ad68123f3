/*
 * Saves processor state, restores it into the same or another processor and compares documents,
 * parameter values and the live parts the engine uses. changeEverything supplies a source unlike a
 * fresh instance. The table-driven tests put a known starting value in place before each row,
 * restore a small document and read the result back. Where HostListener is used it is attached
 * after the starting value is set, so it records the restore alone. The remaining tests cover pad
 * targets, parts missing from a document, and a host that saves in the middle of a restore.
 */
#include "engine/SavedStateFixture.h"
#include "engine/SequencerStepsXml.h"
#include "presets/PresetXml.h"

#include <map>
#include <optional>
#include <vector>

namespace
{
class SavedStateTest : public tyvtest::SavedStateFixture
{
protected:
    // A processor whose every saved part differs from a fresh one.
    static void changeEverything (TyvAudioProcessor& p)
    {
        // The function that takes a processor is used here, as a static method has no fixture
        // instance to work on.
        auto set = [&p] (const char* id, float v) { tyvtest::setParameter (p, id, v); };
        set ("SYNTH_VCF_CUTOFF", 3.25f);
        set ("OVERSAMPLING", 2.0f);
        set ("STRINGS_VIBRATO_ON", 1.0f);
        set ("SYNTH_VOICE_OVERSAMPLING", 2.0f);
        set ("SEQ_LENGTH", 12.0f);
        set ("PERF_PAD3_Y", 0.8f);

        p.uiWidth = 1400;
        p.uiHeight = 800;
        p.browsingFavorites = true;
        p.seqLocked = true;
        p.fxRackLocked = true;
        // A full reversal moves each slot, so an order that was not restored differs at all six
        // positions.
        const int reversed[6] { 5, 4, 3, 2, 1, 0 };
        p.fxRack.setSlotOrder (reversed);

        // After the leading item come X, Y and a flag for each pad. The second pad has no Y target
        // and the third no X target, so empty items must keep their place: dropping them would
        // shift the targets that follow.
        const juce::String config = "1;SYNTH_VCF_RESO;SYNTH_EG_ATTACK;0;SYNTH_VOLUME;;1;;FLANGER_SPEED;0;BRASS_VOLUME;"
                                    "SYNTH_FILTER_FM;1";
        // The stored text and the live targets are separate, so both are set, from the same
        // string.
        p.performXYConfig.set (config);
        p.applyPerformXYConfig (config);

        Preset pad;
        pad.category = "Pads";
        pad.fxRackVolume = 3.5f;
        setPresetFxSlot (pad, 2, 9, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, true);
        // These are entries 3 and 15 of the program list, bank times eight plus slot. The other 14
        // stay as they were, which lets a test check that untouched slots survive too.
        p.presetLibrary.storeProgram (0, 3, pad);
        p.presetLibrary.storeProgram (1, 7, pad);

        p.midiLearn.assignMidiCc (20, "SYNTH_VCF_CUTOFF", 0.25f, 0.75f, true);
        // Controller 0 is a valid number and must not be taken for a missing one. It also differs
        // from controller 20 in range and inversion.
        p.midiLearn.assignMidiCc (0, "SYNTH_VCF_RESO", 0.0f, 1.0f, false);

        p.masterEq.bands[2].gain = 6.0f;
        p.masterEq.bands[7].active = true;
        p.masterEq.bands[7].type = MasterEqualizer::notch;
        p.masterEq.bands[7].freq = 3000.0f;
        p.masterEq.updateCoefficients();

        for (int i = 0; i < StepSequencer::maxSteps; ++i)
        {
            // Levels run through tenths from 0 to 1: steps 0 to 3 get 0, 0.7, 0.3 and 1. Shapes
            // repeat after five steps and gates after three, so a shifted or swapped step is
            // likely to show in at least one of the lists.
            p.stepSequencer.levels[i] = (float) ((i * 7) % 11) / 10.0f;
            p.stepSequencer.shapes[i] = i % 5;
            p.stepSequencer.gates[i] = i % 3 != 0;
        }
    }
};

// Records what the host hears: every parameter change notification.
struct HostListener : juce::AudioProcessorListener
{
    // The value is normalised to 0..1 and the parameter is known by its index alone. Later
    // notifications replace the value, while the count keeps the total.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        last[index] = value;
        ++count[index];
    }
    // Has to be present because the base class declares it pure virtual; these tests do not use
    // it.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    std::map<int, float> last;
    std::map<int, int> count;
};

// Turns an ID into the key used by HostListener's maps. The ID must exist, as the pointer is used
// without a check.
int parameterIndex (TyvAudioProcessor& p, const juce::String& id)
{
    return p.parameters.getParameter (id)->getParameterIndex();
}
} // namespace

//==============================================================================
TEST_F (SavedStateTest, AFreshInstanceRestoredElsewhereSavesTheSameDocument)
{
    // The fresh pass shows that defaults survive the trip, the changed pass that other values do.
    for (const bool changed : { false, true })
    {
        TyvAudioProcessor source;
        if (changed)
            changeEverything (source);

        const auto original = saveXml (source);
        ASSERT_NE (original, nullptr);

        TyvAudioProcessor copy;
        // The copy starts out fresh, so what it saves afterwards beyond the defaults can only have
        // come from the document.
        restoreXml (copy, *original);
        const auto again = saveXml (copy);
        ASSERT_NE (again, nullptr);

        SCOPED_TRACE (changed ? "changed instance" : "fresh instance");

        // Same attributes, in the same order, with the same values.
        ASSERT_EQ (again->getNumAttributes(), original->getNumAttributes());
        // Position matters here as well as content: name and value are compared at the same index.
        for (int i = 0; i < original->getNumAttributes(); ++i)
        {
            EXPECT_EQ (again->getAttributeName (i), original->getAttributeName (i));
            EXPECT_EQ (again->getAttributeValue (i), original->getAttributeValue (i)) << original->getAttributeName (i);
        }
        EXPECT_EQ (original->getIntAttribute ("stateVersion"), 3);

        // Exactly one of each child, the programs complete and in slot order.
        for (auto* doc : { original.get(), again.get() })
        {
            EXPECT_EQ (countChildren (*doc, "UserPrograms"), 1);
            EXPECT_EQ (countChildren (*doc, "MIDILearnState"), 1);
            EXPECT_EQ (countChildren (*doc, "MasterEqualizer"), 1);
            EXPECT_EQ (countChildren (*doc, "SequencerSteps"), 1);

            auto* programs = doc->getChildByName ("UserPrograms");
            ASSERT_NE (programs, nullptr);
            ASSERT_EQ (programs->getNumChildElements(), 16);
            for (int i = 0; i < 16; ++i)
            {
                auto* p = programs->getChildElement (i);
                EXPECT_EQ (p->getTagName(), "P");
                // The fallback of -1 keeps a missing index from passing as slot 0.
                EXPECT_EQ (p->getIntAttribute ("i", -1), i);
                // Entry 9 is "Program B-2". This holds for the stored presets too, although
                // changeEverything gives them no name, so the saved name follows the slot.
                EXPECT_EQ (p->getStringAttribute ("n"),
                           juce::String ("Program ") + (i < 8 ? "A-" : "B-") + juce::String (i % 8 + 1));
            }
        }

        // Equal documents alone would not prove that the values reached the parameters, so these
        // are compared directly.
        EXPECT_EQ (tyvtest::parameterValues (copy), tyvtest::parameterValues (source));
        // The false argument makes the order of attributes count on child elements too.
        EXPECT_TRUE (again->isEquivalentTo (original.get(), false)) << again->toString();

        // A part left out of both documents would make them agree. Checking the copy against the
        // values that were set rules that out.
        if (changed)
        {
            EXPECT_FLOAT_EQ (valueOf (copy, "SYNTH_VCF_CUTOFF"), 3.25f);
            EXPECT_EQ (copy.uiWidth, 1400);
            EXPECT_EQ (copy.uiHeight, 800);
            EXPECT_TRUE (copy.browsingFavorites);
            EXPECT_TRUE (copy.seqLocked.load());
            EXPECT_TRUE (copy.fxRackLocked.load());
            // Each position takes four bits, the first in the lowest: the order 5,4,3,2,1,0 puts 5
            // in the last hex digit and 0 in the first.
            EXPECT_EQ (copy.fxRack.packedOrder.load(), 0x012345u);
            EXPECT_EQ (copy.getPerformPadTargets (1).xParamId, "SYNTH_VOLUME");
            EXPECT_EQ (copy.getPerformPadTargets (1).yParamId, "");
            EXPECT_EQ (copy.presetLibrary.programs[3].category, "Pads");
            EXPECT_EQ (copy.presetLibrary.programs[3].fxSlots[2].typeId, 9);
            EXPECT_EQ (copy.presetLibrary.programs[15].fxRackVolume, 3.5f);
            EXPECT_EQ (copy.presetLibrary.programs[4].category, source.presetLibrary.programs[4].category)
                << "a slot the source left alone";
            const auto learned = copy.midiLearn.getMapping (20);
            EXPECT_EQ (learned.paramId, "SYNTH_VCF_CUTOFF");
            EXPECT_TRUE (learned.invert);
            EXPECT_EQ (copy.midiLearn.getMapping (0).paramId, "SYNTH_VCF_RESO");
            EXPECT_EQ (copy.masterEq.bands[2].gain, 6.0f);
            EXPECT_TRUE (copy.masterEq.bands[7].active);
            EXPECT_EQ (copy.masterEq.bands[7].type, (int) MasterEqualizer::notch);
            for (int i = 0; i < StepSequencer::maxSteps; ++i)
            {
                // Compared exactly, so a level must survive the way through text without losing
                // precision.
                EXPECT_EQ (copy.stepSequencer.levels[i].load(), source.stepSequencer.levels[i].load()) << i;
                EXPECT_EQ (copy.stepSequencer.shapes[i].load(), source.stepSequencer.shapes[i].load()) << i;
                EXPECT_EQ (copy.stepSequencer.gates[i].load(), source.stepSequencer.gates[i].load()) << i;
            }
        }
    }
}

TEST_F (SavedStateTest, TheLatestEqualiserAndProgramsAreSavedNotTheRestoredOnes)
{
    changeEverything (*processor);
    // Restoring first leaves the processor holding the document it was restored from. The edits
    // below then show whether the next save takes the live parts or repeats that older content.
    restore (*processor, save (*processor));

    processor->masterEq.bands[2].gain = -9.0f;
    processor->masterEq.bands[7].active = false;
    processor->masterEq.updateCoefficients();
    Preset lead;
    lead.category = "Lead";
    processor->presetLibrary.storeProgram (0, 3, lead);
    // Controller 20 was bound to this parameter, so it must come back unbound.
    processor->midiLearn.removeBindings ("SYNTH_VCF_CUTOFF");

    TyvAudioProcessor other;
    restore (other, save (*processor));
    EXPECT_EQ (other.masterEq.bands[2].gain, -9.0f);
    EXPECT_FALSE (other.masterEq.bands[7].active);
    EXPECT_EQ (other.presetLibrary.programs[3].category, "Lead");
    EXPECT_FALSE (other.midiLearn.getMapping (20).isBound());

    const auto doc = saveXml (other);
    // A part written beside an older copy of itself instead of replacing it would be counted
    // twice.
    EXPECT_EQ (countChildren (*doc, "UserPrograms"), 1);
    EXPECT_EQ (countChildren (*doc, "MasterEqualizer"), 1);
}

//==============================================================================
TEST_F (SavedStateTest, OlderIdsAndValuesAreConverted)
{
    struct Entry
    {
        const char* id;
        const char* value; // null: the entry has no value
    };
    struct Case
    {
        const char* name;
        const char* version; // null: no stateVersion attribute
        std::vector<Entry> entries;
        const char* checkId;
        float before;
        float expected;
    };

    // An older "off" entry is inverted, and 0.2 still counts as 0. Without a value it means off
    // for the vibrato but on for the ensemble. Before version 3 the oversampling entry held a
    // factor: up to 1 becomes choice 0, and 2 or 4 becomes choice 1, so "2" gives 1 in version 2
    // and stays 2 in version 3. A state without a version counts as an old one. In each row the
    // starting value differs from the expected one, so doing nothing cannot pass.
    const Case cases[] = {
        { "vibrato off 0 means on", "2", { { "STRINGS_VIBRATO_OFF", "0" } }, "STRINGS_VIBRATO_ON", 0, 1 },
        { "vibrato off 1 means off", "2", { { "STRINGS_VIBRATO_OFF", "1" } }, "STRINGS_VIBRATO_ON", 1, 0 },
        { "vibrato off without value", "2", { { "STRINGS_VIBRATO_OFF", nullptr } }, "STRINGS_VIBRATO_ON", 1, 0 },
        { "vibrato off in a current state", "3", { { "STRINGS_VIBRATO_OFF", "0.2" } }, "STRINGS_VIBRATO_ON", 0, 1 },
        { "a later current entry wins", "2", { { "STRINGS_VIBRATO_OFF", "0" }, { "STRINGS_VIBRATO_ON", "0" } },
          "STRINGS_VIBRATO_ON", 1, 0 },
        { "a later older entry wins", "2", { { "STRINGS_VIBRATO_ON", "1" }, { "STRINGS_VIBRATO_OFF", "1" } },
          "STRINGS_VIBRATO_ON", 1, 0 },
        { "an unreadable older entry leaves the default", "2", { { "STRINGS_VIBRATO_OFF", "nan" } }, "STRINGS_VIBRATO_ON", 1, 0 },
        { "ensemble off 1 means off", nullptr, { { "STRINGS_ENSEMBLE_OFF", "1" } }, "STRINGS_ENSEMBLE_ON", 1, 0 },
        { "ensemble off 0 means on", nullptr, { { "STRINGS_ENSEMBLE_OFF", "0" } }, "STRINGS_ENSEMBLE_ON", 0, 1 },
        { "ensemble off without value", nullptr, { { "STRINGS_ENSEMBLE_OFF", nullptr } }, "STRINGS_ENSEMBLE_ON", 0, 1 },
        { "factor 1 was 2x", "2", { { "SYNTH_VOICE_OVERSAMPLING", "1" } }, "SYNTH_VOICE_OVERSAMPLING", 2, 0 },
        { "factor 0 was 2x", "2", { { "SYNTH_VOICE_OVERSAMPLING", "0" } }, "SYNTH_VOICE_OVERSAMPLING", 2, 0 },
        { "factor 2 was 4x", "2", { { "SYNTH_VOICE_OVERSAMPLING", "2" } }, "SYNTH_VOICE_OVERSAMPLING", 0, 1 },
        { "factor 4 was 4x", "2", { { "SYNTH_VOICE_OVERSAMPLING", "4" } }, "SYNTH_VOICE_OVERSAMPLING", 0, 1 },
        { "factor 1.6 rounds to 2", "2", { { "SYNTH_VOICE_OVERSAMPLING", "1.6" } }, "SYNTH_VOICE_OVERSAMPLING", 0, 1 },
        { "factor without value was 1", "2", { { "SYNTH_VOICE_OVERSAMPLING", nullptr } }, "SYNTH_VOICE_OVERSAMPLING", 2,
          0 },
        { "no version is version 1", nullptr, { { "SYNTH_VOICE_OVERSAMPLING", "2" } }, "SYNTH_VOICE_OVERSAMPLING", 0, 1 },
        { "version 3 keeps the choice 2", "3", { { "SYNTH_VOICE_OVERSAMPLING", "2" } }, "SYNTH_VOICE_OVERSAMPLING", 0, 2 },
        { "version 3 keeps the choice 1", "3", { { "SYNTH_VOICE_OVERSAMPLING", "1" } }, "SYNTH_VOICE_OVERSAMPLING", 0, 1 },
        { "an entry without value takes the default", "3", { { "SYNTH_VCF_CUTOFF", nullptr } }, "SYNTH_VCF_CUTOFF", 2, 5 },
        { "a missing entry takes the default", "3", {}, "SYNTH_VCF_RESO", 4, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setParameter (c.checkId, c.before);
        // Confirms that the parameter took the starting value; otherwise a row could pass without
        // the restore having done anything.
        ASSERT_FLOAT_EQ (valueOf (c.checkId), c.before);

        juce::XmlElement doc ("Parameters");
        if (c.version != nullptr)
            doc.setAttribute ("stateVersion", c.version);
        // A document without any parameter is refused as a whole, so the row with no entries needs
        // this one to be read at all.
        setEntry (doc, "SYNTH_VOLUME", "6.5");
        for (const auto& e : c.entries)
        {
            // Entries are appended in the order of the table, because when an older and a current
            // ID name the same setting the later entry wins.
            auto* entry = doc.createNewChildElement ("PARAM");
            entry->setAttribute ("id", e.id);
            if (e.value != nullptr)
                entry->setAttribute ("value", e.value);
        }

        // Attached after the starting value is set, so that change is not counted. It must be
        // removed before it goes out of scope, as the processor keeps a plain pointer to it.
        HostListener host;
        processor->addListener (&host);
        restoreXml (*processor, doc);
        processor->removeListener (&host);

        EXPECT_FLOAT_EQ (valueOf (c.checkId), c.expected);
        if (c.before != c.expected)
        {
            // The change reached the host like any other.
            const int index = parameterIndex (*processor, c.checkId);
            ASSERT_GT (host.count[index], 0);
            // The host is told normalised values, so the comparison uses getValue and not the
            // value in the parameter's own units.
            EXPECT_FLOAT_EQ (host.last[index], processor->parameters.getParameter (c.checkId)->getValue());
        }
    }
}

TEST_F (SavedStateTest, OlderEntriesStayInTheTreeAndConvertAgainOnTheNextRestore)
{
    // The older entry says "off" is 0, which means the vibrato is on.
    restoreText (*processor, documentWith ("stateVersion=\"2\"", "<PARAM id=\"STRINGS_VIBRATO_OFF\" value=\"0\"/>"));
    EXPECT_EQ (valueOf ("STRINGS_VIBRATO_ON"), 1.0f);

    const auto doc = saveXml (*processor);
    int olderEntries = 0;
    for (auto* child : doc->getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == "STRINGS_VIBRATO_OFF")
            ++olderEntries;
    // One entry exactly: the restore neither removes it nor adds another beside it.
    EXPECT_EQ (olderEntries, 1);

    TyvAudioProcessor other;
    // The document now carries the current version, yet the older entry must still be read as "on"
    // and not work against the converted value.
    restoreXml (other, *doc);
    EXPECT_EQ (valueOf (other, "STRINGS_VIBRATO_ON"), 1.0f);
}

TEST_F (SavedStateTest, RestoredValuesAreClampedByTheParameterAndUnreadableOnesSkipped)
{
    struct Case
    {
        const char* id;
        const char* value;
        float before;
        float expected; // in the parameter's own units
    };

    // A readable number is limited to the parameter's range and, for stepped ones, rounded: 99
    // becomes 10 and 7.4 becomes 7. 1e300 fits a double but not a float and must still end at the
    // upper limit. An unreadable value keeps the starting value of 2, whereas a missing entry
    // would give the default of 5.
    const Case cases[] = {
        { "SYNTH_VCF_CUTOFF", "3.5", 2, 3.5f },
        { "SYNTH_VCF_CUTOFF", " 7.25 ", 2, 7.25f },
        { "SYNTH_VCF_CUTOFF", "+1", 2, 1 },
        { "SYNTH_VCF_CUTOFF", "99", 2, 10 },
        { "SYNTH_VCF_CUTOFF", "-5", 2, 0 },
        { "SYNTH_VCF_CUTOFF", "1e300", 2, 10 },
        { "SYNTH_VCF_CUTOFF", "-1e300", 2, 0 },
        { "SYNTH_VCF_CUTOFF", "nan", 2, 2 },
        { "SYNTH_VCF_CUTOFF", "inf", 2, 2 },
        { "SYNTH_VCF_CUTOFF", "-inf", 2, 2 },
        { "SYNTH_VCF_CUTOFF", "1e999", 2, 2 },
        { "SYNTH_VCF_CUTOFF", "abc", 2, 2 },
        { "SYNTH_VCF_CUTOFF", "", 2, 2 },
        { "SYNTH_VCF_CUTOFF", "3.5abc", 2, 2 },
        { "FLANGER_SPEED", "0", 5, 0.1f },
        { "SEQ_LENGTH", "40", 16, 32 },
        { "SEQ_LENGTH", "7.4", 16, 7 },
        { "OVERSAMPLING", "7", 0, 3 },
        { "FX_SLOT_0_TYPE", "-3", 16, 0 },
        { "SEQ_ON", "2", 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = \"" + c.value + "\"");
        setParameter (c.id, c.before);

        HostListener host;
        processor->addListener (&host);
        restoreText (*processor, documentWith ("stateVersion=\"3\"", "<PARAM id=\"" + juce::String (c.id)
                                                                          + "\" value=\"" + c.value + "\"/>"));
        processor->removeListener (&host);

        const float v = valueOf (c.id);
        EXPECT_TRUE (std::isfinite (v));
        EXPECT_FLOAT_EQ (v, c.expected);
        // The fallback lies outside the range of all these parameters, so an ID the cache does not
        // know fails the comparison.
        EXPECT_FLOAT_EQ (processor->parameterCache.read (c.id, -1000.0f), c.expected); // what the engine reads

        const int index = parameterIndex (*processor, c.id);
        // In this table the starting and expected values are equal just for the unreadable rows,
        // which must not cause a notification, not even one that repeats the old value.
        if (c.before != c.expected)
            EXPECT_FLOAT_EQ (host.last[index], processor->parameters.getParameter (c.id)->getValue());
        else
            EXPECT_EQ (host.count[index], 0) << "an unreadable value is not written at all";
    }
}

//==============================================================================
TEST_F (SavedStateTest, FxOrderIsAppliedOnlyWhenItIsAPermutation)
{
    struct Case
    {
        const char* text; // null: no attribute
        std::array<int, 6> expected;
    };
    // Differs from the plain order 0 to 5 and from both orders that are accepted below, so a
    // refused text that resets the rack shows as clearly as one that is applied.
    constexpr std::array<int, 6> start { 2, 3, 4, 5, 0, 1 };

    // Six whole numbers, each of 0 to 5 once, are required; blanks around them are allowed. A
    // trailing comma counts as a seventh, empty item, and "1.0" is not a whole number.
    const Case cases[] = {
        { "5,4,3,2,1,0", { 5, 4, 3, 2, 1, 0 } },
        { "1, 0, 2,3 ,4,5", { 1, 0, 2, 3, 4, 5 } },
        { "0,1,2", start },
        { "0,0,1,2,3,4", start },
        { "1,0,2,3,4,6", start },
        { "1,0,2,3,4,5,", start },
        { "1,0,2,3,4,5,6", start },
        { "4294967297,0,2,3,4,5", start }, // would wrap to 1 if read carelessly
        { "a,b,c,d,e,f", start },
        { "1.0,0,2,3,4,5", start },
        { "", start },
        { nullptr, start },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text != nullptr ? c.text : "(missing)");
        // Put back for each row, as an accepted order would otherwise become the next row's start.
        // The assertion confirms that the rack took it.
        ASSERT_TRUE (processor->fxRack.setSlotOrder (start.data()));

        juce::String attributes = "stateVersion=\"3\"";
        if (c.text != nullptr)
            attributes << " fxOrder=\"" << c.text << "\"";
        restoreText (*processor, documentWith (attributes, {}));

        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (processor->fxRack.order[i], c.expected[(size_t) i]) << "position " << i;

        // No audio runs in this test, so the step that fills audioOrder is called by hand before
        // it is compared with the order above.
        processor->fxRack.unpackOrder(); // what the audio thread will play
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (processor->fxRack.audioOrder[i], c.expected[(size_t) i]) << "position " << i;
    }
}

//==============================================================================
TEST_F (SavedStateTest, RestoredPadPositionsDoNotOverwriteRestoredTargetValues)
{
    // Whether a restore's own writes of the pads would reach their targets
    // depends on the order of the entries and on whether a pad's value
    // changes, so the cases cover targets on both sides of the pads' IDs and
    // pad positions both equal to and different from the instance's.
    struct Case
    {
        const char* name;
        const char* config; // null: the state has none
        const char* padOneX;
        const char* padFourY;
    };
    // The current form has 13 items, the first of them ahead of the pads; the older form has 12
    // and starts with the first pad's X target. Reading one as the other would shift the targets
    // by a place.
    const Case cases[] = {
        { "default targets", nullptr, "SYNTH_VCF_CUTOFF", "FLANGER_SPEED" },
        { "current form", "1;BRASS_VOLUME;SYNTH_EG_ATTACK;0;A;B;0;C;D;0;E;ARP_GATE;1", "BRASS_VOLUME", "ARP_GATE" },
        { "older form", "BRASS_VOLUME;SYNTH_EG_ATTACK;0;A;B;0;C;D;0;E;ARP_GATE;1", "BRASS_VOLUME", "ARP_GATE" },
    };
    // A pad at 0.5 or 0.9 would give the cutoff 5 or 9, so the 2 restored here cannot be mistaken
    // for a forwarded value.
    const std::pair<const char*, float> restoredValues[] = {
        { "SYNTH_VCF_CUTOFF", 2.0f }, { "FLANGER_SPEED", 2.0f }, { "BRASS_VOLUME", 2.0f }, { "ARP_GATE", 40.0f },
    };

    for (const auto& c : cases)
    {
        for (const float pad : { 0.5f, 0.9f })
        {
            SCOPED_TRACE (juce::String (c.name) + ", pads at " + juce::String (pad));
            TyvAudioProcessor source;
            // Starts from a complete saved document and replaces single entries, so the order of
            // the entries is the one a real save produces.
            auto doc = saveXml (source);
            setEntry (*doc, "PERF_PAD1_X", juce::String (pad));
            setEntry (*doc, "PERF_PAD4_Y", juce::String (pad));
            for (const auto& [id, value] : restoredValues)
                setEntry (*doc, id, juce::String (value));
            if (c.config != nullptr)
                doc->setAttribute ("performXYConfig", c.config);

            TyvAudioProcessor target;
            restoreXml (target, *doc);
            // A move noted during the restore but held back until later would overwrite its target
            // here, after the restore has already returned.
            target.forwardPadMoves(); // nothing of the restore is left to forward

            EXPECT_FLOAT_EQ (valueOf (target, "PERF_PAD1_X"), pad);
            EXPECT_FLOAT_EQ (valueOf (target, "PERF_PAD4_Y"), pad);
            for (const auto& [id, value] : restoredValues)
                EXPECT_FLOAT_EQ (valueOf (target, id), value) << id << " overwritten by a pad";
            EXPECT_FALSE (target.restoringState.load());

            EXPECT_EQ (target.getPerformPadTargets (0).xParamId, c.padOneX);
            EXPECT_EQ (target.getPerformPadTargets (3).yParamId, c.padFourY);
            if (c.config != nullptr)
            {
                // The text is kept as it came; the older form is not rewritten into the current
                // one.
                EXPECT_EQ (target.performXYConfig.get(), c.config);
                // These names belong to no parameter used here; they mark positions, so a shift by
                // one item is noticed in the middle pads as well.
                EXPECT_EQ (target.getPerformPadTargets (1).xParamId, "A");
                EXPECT_EQ (target.getPerformPadTargets (2).yParamId, "D");
            }

            // Once restored, the pads drive their targets again.
            target.parameters.getParameter ("PERF_PAD1_X")->setValueNotifyingHost (0.25f);
            target.forwardPadMoves();
            EXPECT_FLOAT_EQ (valueOf (target, c.padOneX), 2.5f);
        }
    }
}

TEST_F (SavedStateTest, AStateWithoutAPadConfigurationReappliesTheStoredOne)
{
    const juce::String config = "0;SYNTH_VCF_RESO;;0;;;0;;;0;;;0";
    processor->performXYConfig.set (config);
    // Changes the live target of the first pad's X and leaves the stored text alone, so the two
    // now disagree.
    processor->setPerformPadTarget (0, true, "SYNTH_VOLUME"); // set after the configuration was stored

    restoreText (*processor, documentWith ("stateVersion=\"3\"", {}));
    EXPECT_EQ (processor->performXYConfig.get(), config);
    // The stored text wins over the later live change, because a restore without its own
    // configuration applies the stored one again.
    EXPECT_EQ (processor->getPerformPadTargets (0).xParamId, "SYNTH_VCF_RESO");

    // Too few items: the string is kept, the targets stay.
    processor->setPerformPadTarget (0, true, "SYNTH_VOLUME");
    // Two items are too few for four pads, so the text cannot be applied, and the live target set
    // just before must survive.
    restoreText (*processor, documentWith ("performXYConfig=\"A;B\"", {}));
    EXPECT_EQ (processor->performXYConfig.get(), "A;B");
    EXPECT_EQ (processor->getPerformPadTargets (0).xParamId, "SYNTH_VOLUME");
}

//==============================================================================
TEST_F (SavedStateTest, MissingAttributesTakeTheirDefaults)
{
    changeEverything (*processor);
    for (const char* name : { "User 1", "User 2" }) // three entries, with "Default"
    {
        Preset user;
        user.name = name;
        processor->presetLibrary.saveUserPreset (user);
    }
    // Index 2 is the last of the three user presets, so it is a valid choice that differs from the
    // first entry.
    processor->currentProgram = 2;
    // The element belongs to a temporary document that is gone after this statement, so its text
    // is copied, not a pointer kept. The other parts are kept as text in the same way.
    const auto programsBefore = saveXml (*processor)->getChildByName ("UserPrograms")->toString();
    const auto eqBefore = processor->masterEq.toXml()->toString();
    const auto learnBefore = processor->midiLearn.toXml()->toString();
    const auto stepsBefore = SequencerSteps::capture (processor->stepSequencer).toXml()->toString();

    restoreText (*processor, documentWith ({}, {}));

    // Missing attributes fall into two groups. The window size and both locks go back to defaults,
    // while the favourites switch, the current program, the effect order and the pad targets stay
    // as changeEverything and the lines above left them.
    EXPECT_EQ (processor->uiWidth, 1260);
    EXPECT_EQ (processor->uiHeight, 690);
    EXPECT_TRUE (processor->browsingFavorites) << "kept when missing";
    EXPECT_FALSE (processor->seqLocked.load());
    EXPECT_FALSE (processor->fxRackLocked.load());
    EXPECT_EQ (processor->currentProgram, 2);
    EXPECT_EQ (processor->fxRack.order[0], 5);
    EXPECT_EQ (processor->getPerformPadTargets (1).xParamId, "SYNTH_VOLUME");
    // Missing child elements leave their parts untouched; they do not reset them.
    EXPECT_EQ (saveXml (*processor)->getChildByName ("UserPrograms")->toString(), programsBefore);
    EXPECT_EQ (processor->masterEq.toXml()->toString(), eqBefore);
    EXPECT_EQ (processor->midiLearn.toXml()->toString(), learnBefore);
    EXPECT_EQ (SequencerSteps::capture (processor->stepSequencer).toXml()->toString(), stepsBefore);

    // Parameters the document does not name return to their defaults.
    EXPECT_FLOAT_EQ (valueOf ("SYNTH_VCF_CUTOFF"), 5.0f);
    // This value comes from the entry that documentWith puts into each document it builds.
    EXPECT_FLOAT_EQ (valueOf ("SYNTH_VOLUME"), 6.5f);
}

TEST_F (SavedStateTest, AHostSavingFromInsideARestoreGetsAnAnswer)
{
    // Some hosts ask for the state while they handle a parameter notification.
    struct SavingHost : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor* p, int, float) override
        {
            // Saves on the first notification alone, at a point where the restore is still running
            // further up the same call stack. A lock that the restore held across notifications
            // and the save also needed would hang here.
            if (saved.getSize() == 0)
                p->getStateInformation (saved);
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        juce::MemoryBlock saved;
    } host;

    TyvAudioProcessor source;
    // Must differ from the receiving processor's cutoff, since a value that does not change may
    // send no notification and the host would then not save.
    source.parameters.getParameter ("SYNTH_VCF_CUTOFF")->setValueNotifyingHost (0.125f);
    const auto blob = save (source);

    processor->addListener (&host);
    restore (*processor, blob);
    processor->removeListener (&host);

    // More than a bare header. The contents are not compared, because a save taken midway may hold
    // old and new values side by side.
    EXPECT_GT (host.saved.getSize(), 100u);
    // The nested save must not stop the restore or leave its flag raised.
    EXPECT_FLOAT_EQ (valueOf ("SYNTH_VCF_CUTOFF"), 1.25f);
    EXPECT_FALSE (processor->restoringState.load());
}
