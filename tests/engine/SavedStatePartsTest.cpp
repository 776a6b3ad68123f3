/*
 * Restores saved states that are whole, edited or malformed, and checks which members of the
 * processor change and which keep their live value. Most tests build a small document with
 * documentWith, or edit a saved one with setEntry, and pass it as a binary blob through
 * setStateInformation, as a host does. The table-driven tests reset the members to known values
 * before each row, because a refused value shows up as the old one still being there. The last
 * three tests check when the effects rack is prepared, which depends on the calling thread and on
 * whether prepare has run.
 */
#include "engine/SavedStateFixture.h"
#include "engine/SequencerStepsXml.h"

#include <string>
#include <thread>

using SavedStatePartsTest = tyvtest::SavedStateFixture;

TEST_F (SavedStatePartsTest, EditorSizeIsTakenOnlyWhenAWindowCouldHaveIt)
{
    // The limits 100 and 16384 are themselves accepted, while 99 is refused, not raised to 100.
    // The last row is 2^32 + 1200: cut to 32 bits it would pass as a plausible width of 1200, so
    // it must be refused before any narrowing.
    struct Case
    {
        const char* width;
        int expected;
    };
    const Case cases[] = {
        { "1300", 1300 }, { "100", 100 },  { "16384", 16384 }, { "0", 900 },     { "-5", 900 },
        { "99", 900 },    { "abc", 900 },  { "1e9", 900 },     { "99999999999", 900 }, { "4294968496", 900 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        // 900 is the live width that a refused value must leave in place. The height in the same
        // document is valid, so checking for 700 shows that a bad width does not take the height
        // down with it.
        processor->uiWidth = 900;
        restoreText (*processor, documentWith ("uiWidth=\"" + juce::String (c.width) + "\" uiHeight=\"700\"", {}));
        EXPECT_EQ (processor->uiWidth, c.expected);
        EXPECT_EQ (processor->uiHeight, 700);
    }

    TyvAudioProcessor fresh;
    const auto doc = saveXml (fresh);
    EXPECT_EQ (doc->getIntAttribute ("uiWidth"), 1540);
    EXPECT_EQ (doc->getIntAttribute ("uiHeight"), 720);
}

TEST_F (SavedStatePartsTest, CurrentProgramIsTakenOnlyWithinTheLibrary)
{
    struct Case
    {
        const char* index;
        int expected;
    };
    // The last valid index then belongs to a user preset, so the accepted range has to cover the
    // whole library and not just the factory presets.
    for (const char* name : { "User 1", "User 2" }) // after the factory set
    {
        Preset user;
        user.name = name;
        processor->presetLibrary.saveUserPreset (user);
    }
    const int size = processor->presetLibrary.size();
    ASSERT_EQ (size, processor->presetLibrary.getFactoryCount() + 2);
    // These strings need names because the cases below keep raw pointers from c_str(), which must
    // stay valid until the loop ends.
    const auto last = std::to_string (size - 1), beyond = std::to_string (size);
    const Case cases[] = { { "2", 2 },           { "0", 0 },  { last.c_str(), size - 1 },  { beyond.c_str(), 1 },
                           { "5000", 1 },        { "-1", 1 }, { "4294967298", 1 },          { "x", 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        // Program 1 marks a refused index, since no accepted row selects it. The row 4294967298 is
        // 2^32 + 2, which would turn into the valid index 2 if it were cut to 32 bits.
        processor->currentProgram = 1;
        // Restoring the index selects a program without loading it: the gain must stay as it was
        // and no program change may be left pending, or the preset would overwrite the restored
        // parameters.
        const auto gainBefore = processor->presetGain.load();
        restoreText (*processor, documentWith ("currentPresetIndex=\"" + juce::String (c.index) + "\"", {}));
        EXPECT_EQ (processor->currentProgram, c.expected);
        EXPECT_FALSE (processor->programChangePending.load()) << "the preset is not applied";
        EXPECT_EQ (processor->presetGain.load(), gainBefore);
    }
}

TEST_F (SavedStatePartsTest, ProgramSlotsAreFilledByIndexAndNamedBySlot)
{
    // All 16 slots get a marker category first, so a slot hit by mistake is noticed. Slots count
    // through two banks of eight: 9 is bank 1, slot 1, hence the name B-2 below.
    Preset kept;
    kept.category = "Kept";
    for (int i = 0; i < 16; ++i)
        processor->presetLibrary.storeProgram (i / 8, i % 8, kept);

    // An empty index leaves the attribute out altogether. Both name attributes are decoys, because
    // a slot's name must come from its position.
    auto entry = [] (const juce::String& tag, const juce::String& index, const juce::String& category) {
        return "<" + tag + (index.isEmpty() ? juce::String() : " i=\"" + index + "\"") + " category=\"" + category
               + "\" n=\"Ignored\" name=\"Also ignored\" fx_vol=\"2.5\"/>";
    };

    // Order matters here. The entries with a missing or textual index follow the one for slot 0,
    // and would replace Zero if they were read as 0. Likewise 4294967305 is 2^32 + 9 and would
    // replace Nine if it wrapped.
    const juce::String programs = "<UserPrograms>" + entry ("P", "9", "Nine") + entry ("X", "0", "Zero")
                                  + entry ("P", "16", "Beyond") + entry ("P", "-1", "Before") + entry ("P", {}, "None")
                                  + entry ("P", "x", "Text") + entry ("P", "4294967305", "Wraps")
                                  + entry ("P", "15", "First") + entry ("P", "15", "Second") + "</UserPrograms>";
    restoreText (*processor, documentWith ({}, programs));

    const auto& slots = processor->presetLibrary.programs;
    EXPECT_EQ (slots[9].category, "Nine");
    EXPECT_EQ (slots[9].name, "Program B-2");
    EXPECT_EQ (slots[9].fxRackVolume, 2.5f);
    EXPECT_EQ (slots[0].category, "Zero") << "the element's tag is not used";
    EXPECT_EQ (slots[0].name, "Program A-1");
    EXPECT_EQ (slots[15].category, "Second") << "a later entry for a slot wins";
    for (int i : { 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14 })
        EXPECT_EQ (slots[(size_t) i].category, "Kept") << "slot " << i;
}

//==============================================================================
TEST_F (SavedStatePartsTest, SequencerStepsSurviveASaveAndAStateWithoutThemKeepsTheLiveOnes)
{
    auto& seq = processor->stepSequencer;
    for (int i = 0; i < StepSequencer::maxSteps; ++i)
    {
        // Multiples of 1/32 are exact in a float, up to 31/32 = 0.96875 in the last step, so the
        // levels can be compared for equality after the trip through text.
        seq.levels[i] = 0.03125f * (float) i;
        seq.shapes[i] = (i * 3) % 5;
        seq.gates[i] = (i & 1) != 0;
    }
    seq.length = 24;
    seq.triggerMode = TyvDSP::TriggerMode::freeRun;
    const auto drawn = SequencerSteps::capture (seq);
    const auto blob = save (*processor);

    TyvAudioProcessor other;
    restore (other, blob);
    const auto restored = SequencerSteps::capture (other.stepSequencer);
    for (int i = 0; i < StepSequencer::maxSteps; ++i)
    {
        EXPECT_EQ (restored.levels[i], drawn.levels[i]) << i;
        EXPECT_EQ (restored.shapes[i], drawn.shapes[i]) << i;
        EXPECT_EQ (restored.gates[i], drawn.gates[i]) << i;
    }
    EXPECT_EQ (restored.length, 24);
    EXPECT_EQ (restored.triggerMode, (int) TyvDSP::TriggerMode::freeRun);

    // A state written before the steps were saved leaves the live steps alone.
    auto older = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    older->removeChildElement (older->getChildByName ("SequencerSteps"), true);
    TyvAudioProcessor third;
    const auto before = SequencerSteps::capture (third.stepSequencer).toXml()->toString();
    restoreXml (third, *older);
    EXPECT_EQ (SequencerSteps::capture (third.stepSequencer).toXml()->toString(), before);
    // The parameters of the same document are still restored; just the steps are left alone.
    EXPECT_FLOAT_EQ (valueOf (third, "SEQ_LENGTH"), valueOf ("SEQ_LENGTH"));
}

TEST_F (SavedStatePartsTest, SequencerStepsAreClampedAndMalformedEntriesIgnored)
{
    // Numbers out of range are clamped: level 2 becomes 1, shape 9 becomes 4. One unreadable
    // attribute discards its whole step, so with level "nan" the valid shape 2 is not taken
    // either. A shape too large for an int counts as unreadable and is not clamped to 4.
    // Attributes left out keep the live value, and index 32 must not land on step 31.
    struct Case
    {
        const char* step; // attributes of one Step element
        int index;        // the step to check
        float level;
        int shape;
        bool gate;
    };
    // Every step starts at level 0.5, shape 1, gate on.
    const Case cases[] = {
        { "index=\"3\" level=\"0.25\" shape=\"2\" gate=\"0\"", 3, 0.25f, 2, false },
        { "index=\"3\" level=\"2\"", 3, 1.0f, 1, true },
        { "index=\"3\" level=\"-1\" shape=\"9\"", 3, 0.0f, 4, true },
        { "index=\"3\" shape=\"-3\" gate=\"7\"", 3, 0.5f, 0, true },
        { "index=\"3\" level=\"nan\" shape=\"2\"", 3, 0.5f, 1, true },
        { "index=\"3\" level=\"0.1\" gate=\"x\"", 3, 0.5f, 1, true },
        { "index=\"3\" shape=\"99999999999\"", 3, 0.5f, 1, true },
        { "index=\"31\" level=\"0\"", 31, 0.0f, 1, true },
        { "index=\"32\" level=\"0\"", 31, 0.5f, 1, true },
        { "index=\"-1\" level=\"0\"", 0, 0.5f, 1, true },
        { "level=\"0\"", 0, 0.5f, 1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.step);
        for (int i = 0; i < StepSequencer::maxSteps; ++i)
        {
            processor->stepSequencer.levels[i] = 0.5f;
            processor->stepSequencer.shapes[i] = 1;
            processor->stepSequencer.gates[i] = true;
        }

        restoreText (*processor, documentWith ({}, "<SequencerSteps><Step " + juce::String (c.step)
                                                       + "/></SequencerSteps>"));
        const auto& seq = processor->stepSequencer;
        EXPECT_EQ (seq.levels[c.index].load(), c.level);
        EXPECT_EQ (seq.shapes[c.index].load(), c.shape);
        EXPECT_EQ (seq.gates[c.index].load(), c.gate);
    }

    struct Bounds
    {
        const char* attributes;
        int length;
        int trigger;
    };
    // Length is held to 2..32 and trigger to 0..2. Text that is no whole number is ignored
    // instead: "1e3" must become neither 1 nor the upper limit 2.
    const Bounds bounds[] = {
        { "length=\"50\" trigger=\"7\"", 32, 2 }, { "length=\"1\" trigger=\"-1\"", 2, 0 },
        { "length=\"12\" trigger=\"1\"", 12, 1 }, { "length=\"x\" trigger=\"1e3\"", 16, 0 },
    };
    for (const auto& b : bounds)
    {
        SCOPED_TRACE (b.attributes);
        processor->stepSequencer.length = 16;
        processor->stepSequencer.triggerMode = TyvDSP::TriggerMode::noteRetrig;
        restoreText (*processor, documentWith ({}, "<SequencerSteps " + juce::String (b.attributes) + "/>"));
        EXPECT_EQ (processor->stepSequencer.length.load(), b.length);
        EXPECT_EQ ((int) processor->stepSequencer.triggerMode.load(), b.trigger);
    }
}

//==============================================================================
TEST_F (SavedStatePartsTest, ARestoreOnTheMessageThreadPreparesTheRackAtOnce)
{
    tyvtest::startFromDefaultPreset (*processor); // an empty rack to start from
    prepare (48000.0, 256);
    ASSERT_EQ (processor->fxRack.preparedType[0], fxTypeEmpty);
    ASSERT_EQ (processor->getLatencySamples(), 0);

    // Saved after the reset to the default preset, so the slots not edited below stay empty.
    auto doc = saveXml (*processor);
    setEntry (*doc, "FX_SLOT_0_TYPE", "9");
    setEntry (*doc, "FX_SLOT_0_ON", "1");
    setEntry (*doc, "FX_SLOT_4_TYPE", "30");
    setEntry (*doc, "OVERSAMPLING", "2");
    setEntry (*doc, "FX_RACK_ON", "1"); // only a rack that is on delays the audio

    restoreXml (*processor, *doc);
    EXPECT_EQ (processor->fxRack.preparedType[0], 9);
    EXPECT_EQ (processor->fxRack.preparedType[4], 30);
    EXPECT_EQ (processor->fxOversamplingIndex, 2);
    // Oversampling index 2 means four times the host rate, so the rack must already run at 192000
    // Hz when the restore returns, with no timer tick in between.
    EXPECT_DOUBLE_EQ (processor->fxRack.sampleRate, 4 * 48000.0);
    EXPECT_GT (processor->getLatencySamples(), 0);
}

TEST_F (SavedStatePartsTest, ARestoreOnAnotherThreadLeavesTheRackToTheNextTick)
{
    tyvtest::startFromDefaultPreset (*processor); // an empty rack to start from
    prepare (48000.0, 256);
    auto doc = saveXml (*processor);
    setEntry (*doc, "FX_SLOT_0_TYPE", "9");
    const auto blob = toBlob (*doc);

    std::thread host ([&] { restore (*processor, blob); });
    // Joining first means the checks below see a finished restore: the parameter already holds 9
    // while the rack still has its old type.
    host.join();

    EXPECT_EQ (valueOf ("FX_SLOT_0_TYPE"), 9.0f);
    EXPECT_EQ (processor->fxRack.preparedType[0], fxTypeEmpty) << "prepared off the message thread";

    processor->timerCallback(); // the engine timer's next tick
    EXPECT_EQ (processor->fxRack.preparedType[0], 9);
}

TEST_F (SavedStatePartsTest, ARestoreBeforePrepareLeavesTheRackForPrepare)
{
    auto doc = saveXml (*processor);
    setEntry (*doc, "FX_SLOT_0_TYPE", "9");
    restoreXml (*processor, *doc);
    // Without a prepare call the restore changes parameters alone; -1 shows that the slot has not
    // been prepared for any type yet.
    EXPECT_EQ (processor->fxRack.preparedType[0], -1);

    prepare();
    EXPECT_EQ (processor->fxRack.preparedType[0], 9);
}
