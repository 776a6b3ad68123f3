/*
 * Exercises the table that binds MIDI controllers to parameters and lets their values drive them.
 * A binding comes from a learn request completed by the next usable controller, from direct
 * assignment or from restored XML, and carries a range and an invert flag beside the parameter ID.
 * The result of handling a controller tells whether the table consumed the message. Most tests
 * call prepare first, because until then bindings are recorded but no parameter moves. The closing
 * tests check that the audio path does not allocate and that an editor thread can change the table
 * while another thread feeds it controllers.
 */
#include "support/AllocationCounter.h"
#include "support/ProcessorFixture.h"

#include <atomic>
#include <thread>

using tyvtest::ProcessorFixture;

namespace
{
constexpr const char* cutoff = "SYNTH_VCF_CUTOFF"; // 0..10, linear
constexpr const char* resonance = "SYNTH_VCF_RESO";

class MidiLearnTest : public ProcessorFixture
{
protected:
    MidiLearnTable& table() { return processor->midiLearn; }

    // True means the table consumed the message, by driving a bound parameter or by completing a
    // learn request. False means it had no use for it.
    bool controller (int cc, int value) { return table().handleController (cc, value); }

    float engineValue (const char* id) { return tyvtest::engineValue (*processor, id); }

    // The message that completes the request also drives the parameter, so with the default value
    // 0 and a full range the parameter ends up at its minimum. The helper has to return void
    // because ASSERT_TRUE leaves the function with a plain return.
    void learn (int cc, const char* id, int value = 0)
    {
        table().learn (id);
        ASSERT_TRUE (controller (cc, value));
    }

    static void expectMapping (const MidiLearnMapping& m, const juce::String& id, float min, float max, bool invert)
    {
        EXPECT_EQ (m.paramId, id);
        EXPECT_FLOAT_EQ (m.min, min);
        EXPECT_FLOAT_EQ (m.max, max);
        EXPECT_EQ (m.invert, invert);
    }
};
} // namespace

// Learns controller 20 once and then only switches the range, so every row runs through the same
// binding.
TEST_F (MidiLearnTest, LearnedControllerDrivesItsParameterThroughEachEditorRange)
{
    prepare();
    learn (20, cutoff);

    struct Case
    {
        int range; // index into the editor's choices
        int value;
        float expectedCutoff; // on the parameter's 0..10 scale
    };
    // The choices in order are the full range, the full range inverted, the lower half, the upper
    // half and the middle half. Row { 1, 100 } maps to 1 - 100/127 = 27/127, or about 2.13 on the
    // 0..10 scale. 127 / 2 is an integer division and gives 63.
    const Case cases[] = {
        { 0, 0, 0.0f },   { 0, 127, 10.0f },  { 0, 127 / 2, 10.0f * 63.0f / 127.0f },
        { 1, 0, 10.0f },  { 1, 127, 0.0f },   { 1, 100, 10.0f * 27.0f / 127.0f },
        { 2, 0, 0.0f },   { 2, 127, 5.0f },
        { 3, 0, 5.0f },   { 3, 127, 10.0f },
        { 4, 0, 2.5f },   { 4, 127, 7.5f },
    };

    for (const auto& c : cases)
    {
        table().setMidiRangeForParameter (cutoff, c.range);
        EXPECT_TRUE (controller (20, c.value));
        // The parameter keeps to its 0.01 steps.
        EXPECT_NEAR (engineValue (cutoff), c.expectedCutoff, 0.0051f)
            << midiLearnRangeChoices[c.range].name << " value " << c.value;
    }
}

TEST_F (MidiLearnTest, CustomRangesReverseAndClamp)
{
    prepare();

    struct Case
    {
        float min, max;
        bool invert;
        int value;
        float expectedCutoff;
    };
    // The value runs from min at 0 to max at 127, and inverting swaps the two ends. With -0.5 to
    // 1.5 the ends fall outside the parameter's range, so value 127 asks for 1.5 and stops at 1,
    // which is 10 on the cutoff scale.
    const Case cases[] = {
        { 0.8f, 0.2f, false, 0, 8.0f },   // min above max reverses the direction
        { 0.8f, 0.2f, false, 127, 2.0f },
        { 0.8f, 0.2f, true, 0, 2.0f },    // and inverting reverses it back
        { -0.5f, 1.5f, false, 0, 0.0f },  // clamped to the parameter's range
        { -0.5f, 1.5f, false, 127, 10.0f },
        { 0.0f, 1.0f, false, 500, 10.0f }, // out-of-range controller values are clamped
        { 0.0f, 1.0f, false, -3, 0.0f },
    };

    for (const auto& c : cases)
    {
        // No row expects 5, so a controller that moved nothing would fail every row.
        setParameter (cutoff, 5.0f);
        table().assignMidiCc (7, cutoff, c.min, c.max, c.invert);
        EXPECT_TRUE (controller (7, c.value));
        EXPECT_NEAR (engineValue (cutoff), c.expectedCutoff, 1.0e-4f)
            << c.min << ".." << c.max << (c.invert ? " inverted" : "") << " value " << c.value;
    }
}

// A parameter that is learned again keeps the range it already had: the new controller takes over
// min, max and invert from the old one.
TEST_F (MidiLearnTest, LearnMovesTheBindingWithItsRangeToTheNewController)
{
    prepare();
    table().assignMidiCc (21, cutoff, 0.25f, 0.75f, true);

    table().learn (cutoff);
    EXPECT_TRUE (table().isLearnArmed());
    // Value 0 on an inverted 0.25 to 0.75 range gives the upper end, hence the cutoff of 7.5
    // checked below.
    EXPECT_TRUE (controller (20, 0));

    expectMapping (table().getMapping (20), cutoff, 0.25f, 0.75f, true);
    expectMapping (table().getMapping (21), {}, 0.25f, 0.75f, true); // the ID goes, the range stays
    EXPECT_FALSE (table().isLearnArmed());
    EXPECT_TRUE (table().getPendingParamId().isEmpty());

    const auto last = table().getLastLearned();
    EXPECT_EQ (last.cc, 20);
    EXPECT_EQ (last.paramId, cutoff);

    // The message that completed the request already drove the parameter.
    EXPECT_NEAR (engineValue (cutoff), 7.5f, 1.0e-4f);

    // If controller 21 were still bound, value 127 would pull the cutoff down to 2.5.
    EXPECT_FALSE (controller (21, 127)) << "the old controller is free again";
    EXPECT_NEAR (engineValue (cutoff), 7.5f, 1.0e-4f);
}

// While a request is waiting, even a controller that already has a job completes it. The old
// parameter loses the controller and must not receive this last value.
TEST_F (MidiLearnTest, ABoundControllerCompletesALearnRequestInsteadOfDriving)
{
    prepare();
    learn (20, resonance);
    // Any value away from the top will do: if resonance still followed controller 20, value 127
    // would move it off 3.
    setParameter (resonance, 3.0f);

    table().learn (cutoff);
    EXPECT_TRUE (controller (20, 127));

    expectMapping (table().getMapping (20), cutoff, 0.0f, 1.0f, false);
    // -1 means that no controller drives the parameter.
    EXPECT_EQ (table().findController (resonance), -1);
    EXPECT_NEAR (engineValue (resonance), 3.0f, 1.0e-4f);
    EXPECT_NEAR (engineValue (cutoff), 10.0f, 1.0e-4f);
}

// Tries all three ways to create a binding: a learn request, a direct assignment and a restored
// state. Controllers 120, 121 and 123 are MIDI channel mode messages and must be refused by each.
TEST_F (MidiLearnTest, ReservedControllersCanNeverBeBound)
{
    prepare();

    for (int cc : { 120, 121, 123 })
    {
        table().learn (cutoff);
        EXPECT_FALSE (controller (cc, 64)) << cc << " keeps its built-in meaning";
        EXPECT_TRUE (table().isLearnArmed()) << cc << " does not complete the request";

        table().assignMidiCc (cc, resonance, 0.0f, 1.0f, false);
        EXPECT_FALSE (table().getMapping (cc).isBound()) << cc;

        juce::XmlElement state ("MIDILearnState");
        auto* m = state.createNewChildElement ("Mapping");
        m->setAttribute ("cc", cc);
        m->setAttribute ("paramID", resonance);
        table().fromXml (state);
        EXPECT_FALSE (table().getMapping (cc).isBound()) << cc;
        EXPECT_FALSE (controller (cc, 64)) << cc;
    }

    // Their neighbours are ordinary controllers.
    for (int cc : { 119, 122, 124, 127 })
    {
        // The cutoff moves on to the next controller in every pass, so the search has to find the
        // newest one and not an earlier one.
        table().learn (cutoff);
        EXPECT_TRUE (controller (cc, 127)) << cc;
        EXPECT_EQ (table().findController (cutoff), cc);
    }
}

// The table answers for numbers 0 to 127. One step beyond either end is refused, and the request
// keeps waiting for a usable controller.
TEST_F (MidiLearnTest, ControllersOutsideTheMidiRangeAreRejected)
{
    prepare();
    table().learn (cutoff);
    EXPECT_FALSE (controller (-1, 64));
    EXPECT_FALSE (controller (128, 64));
    EXPECT_TRUE (table().isLearnArmed());
    EXPECT_EQ (table().getLastLearnedCc(), -1);
}

// The first message returns true because it completes the request, although no parameter can move
// yet. The second finds only a binding it can't apply and returns false. After prepare the same
// binding works without being learned again.
TEST_F (MidiLearnTest, BeforePrepareLearningRecordsTheBindingButDrivesNothing)
{
    const float before = engineValue (cutoff);
    table().learn (cutoff);
    EXPECT_TRUE (controller (30, 127));
    EXPECT_EQ (table().getMapping (30).paramId, cutoff);
    EXPECT_EQ (engineValue (cutoff), before);

    EXPECT_FALSE (controller (30, 127)) << "a binding without a tree is not consumed";

    prepare();
    EXPECT_TRUE (controller (30, 127));
    EXPECT_NEAR (engineValue (cutoff), 10.0f, 1.0e-4f);
}

// Cancelling leaves nothing behind, while a request with an empty ID still counts as a request: it
// ends with the next controller, which is reported as last learned but stays unbound.
TEST_F (MidiLearnTest, CancelAndEmptyRequests)
{
    prepare();

    table().learn (cutoff);
    table().cancelLearn();
    EXPECT_FALSE (table().isLearnArmed());
    EXPECT_FALSE (controller (20, 64)) << "nothing pending, nothing bound";
    EXPECT_EQ (table().findController (cutoff), -1);

    // A request for no parameter still swallows the message that completes it.
    table().learn ({});
    EXPECT_TRUE (controller (20, 64));
    EXPECT_FALSE (table().isLearnArmed());
    EXPECT_FALSE (table().getMapping (20).isBound());
    EXPECT_EQ (table().getLastLearnedCc(), 20);
}

// The binding is kept and saved although nothing answers to its ID, so loading and saving a state
// does not lose entries for parameters this build does not know. The message itself is not
// consumed.
TEST_F (MidiLearnTest, ABindingToAnUnknownParameterStaysButDoesNothing)
{
    prepare();
    table().assignMidiCc (5, "NO_SUCH_PARAMETER", 0.0f, 1.0f, false);
    EXPECT_FALSE (controller (5, 100));

    const auto xml = table().toXml();
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("paramID"), "NO_SUCH_PARAMETER");
}

TEST_F (MidiLearnTest, DirectAssignment)
{
    prepare();

    table().assignMidiCc (-1, cutoff, 0.0f, 1.0f, false);
    table().assignMidiCc (128, cutoff, 0.0f, 1.0f, false);
    EXPECT_EQ (table().findController (cutoff), -1);

    // Assigning the cutoff to controller 2 takes it away from controller 1, because direct
    // assignment leaves a parameter with a single controller. The old slot keeps its range and
    // loses only the ID.
    table().assignMidiCc (1, cutoff, 0.1f, 0.9f, true);
    table().assignMidiCc (2, cutoff, 0.0f, 0.5f, false);
    expectMapping (table().getMapping (1), {}, 0.1f, 0.9f, true); // only the ID is cleared
    expectMapping (table().getMapping (2), cutoff, 0.0f, 0.5f, false);

    // Assigning over another binding replaces it.
    table().assignMidiCc (2, resonance, 0.0f, 1.0f, false);
    // The cutoff is now bound nowhere: it lost controller 1 to the move and controller 2 to the
    // resonance.
    EXPECT_EQ (table().findController (cutoff), -1);
    EXPECT_EQ (table().findController (resonance), 2);

    // Values that are no numbers fall back to the full range.
    table().assignMidiCc (3, cutoff, std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(), false);
    expectMapping (table().getMapping (3), cutoff, 0.0f, 1.0f, false);
    EXPECT_TRUE (controller (3, 127));
    EXPECT_NEAR (engineValue (cutoff), 10.0f, 1.0e-4f);
}

// Restoring is the one way shown here to bind several controllers to one parameter, so changing
// the range and removing bindings must not stop at the first match.
TEST_F (MidiLearnTest, RemoveAndSetRangeTouchEveryBindingOfTheParameter)
{
    prepare();

    // A restored state may bind one parameter to several controllers.
    auto state = juce::parseXML (R"(<MIDILearnState>
        <Mapping cc="3" paramID="SYNTH_VCF_CUTOFF" min="0.1" max="0.2" inv="0"/>
        <Mapping cc="9" paramID="SYNTH_VCF_CUTOFF" min="0.3" max="0.4" inv="0"/>
        <Mapping cc="4" paramID="SYNTH_VCF_RESO" min="0.5" max="0.6" inv="1"/>
    </MIDILearnState>)");
    ASSERT_NE (state, nullptr);
    table().fromXml (*state);

    // Value 127 picks each binding's max, so 0.2 gives 2 and 0.4 gives 4. That shows both
    // controllers drive the cutoff with their own range.
    EXPECT_TRUE (controller (3, 127));
    EXPECT_NEAR (engineValue (cutoff), 2.0f, 1.0e-4f);
    EXPECT_TRUE (controller (9, 127));
    EXPECT_NEAR (engineValue (cutoff), 4.0f, 1.0e-4f);

    table().setMidiRangeForParameter (cutoff, 1); // inverted full range
    // Valid choices run from 0 to one below the count, so this call and the next are just past
    // each end. Both leave the inverted range set above.
    table().setMidiRangeForParameter (cutoff, numMidiLearnRangeChoices); // no such choice: ignored
    table().setMidiRangeForParameter (cutoff, -1);
    expectMapping (table().getMapping (3), cutoff, 0.0f, 1.0f, true);
    expectMapping (table().getMapping (9), cutoff, 0.0f, 1.0f, true);
    expectMapping (table().getMapping (4), resonance, 0.5f, 0.6f, true);

    table().removeBindings (cutoff);
    // Removal also puts the range back to its defaults, unlike a move to another controller, which
    // leaves the old range in the slot.
    expectMapping (table().getMapping (3), {}, 0.0f, 1.0f, false);
    expectMapping (table().getMapping (9), {}, 0.0f, 1.0f, false);
    expectMapping (table().getMapping (4), resonance, 0.5f, 0.6f, true);
    EXPECT_FALSE (controller (3, 0));

    // Unbound slots have an empty ID as well, so an empty request must not be treated as a match
    // for anything.
    table().removeBindings ({}); // removes nothing
    EXPECT_TRUE (table().getMapping (4).isBound());
}

// The numbers are chosen to be awkward: 1/3 and 0.1 have no exact binary form, so the XML text
// must carry enough digits to bring back the very same floats. Controllers 0 and 127 cover both
// ends of the table.
TEST_F (MidiLearnTest, XmlRoundTripKeepsEveryBindingExactly)
{
    prepare();
    table().assignMidiCc (0, cutoff, 1.0f / 3.0f, 0.1f, true);
    table().assignMidiCc (127, resonance, 0.0f, 1.0f, false);
    table().assignMidiCc (64, "NO_SUCH_PARAMETER", 0.123456789f, 0.987654321f, false);

    const auto xml = table().toXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "MIDILearnState");
    // Only bound controllers are written. They were assigned in the order 0, 127, 64 but come out
    // sorted.
    ASSERT_EQ (xml->getNumChildElements(), 3);

    // Ascending controller order, attributes in a fixed order.
    const auto* first = xml->getChildElement (0);
    EXPECT_EQ (first->getTagName(), "Mapping");
    // The default of -1 matters for this entry: with JUCE's usual default of 0, a missing
    // attribute would look like controller 0.
    EXPECT_EQ (first->getIntAttribute ("cc", -1), 0);
    const juce::StringArray expectedNames { "cc", "paramID", "min", "max", "inv" };
    ASSERT_EQ (first->getNumAttributes(), expectedNames.size());
    for (int i = 0; i < expectedNames.size(); ++i)
        EXPECT_EQ (first->getAttributeName (i), expectedNames[i]);
    EXPECT_EQ (xml->getChildElement (1)->getIntAttribute ("cc"), 64);
    EXPECT_EQ (xml->getChildElement (2)->getIntAttribute ("cc"), 127);

    // Through text and into a fresh table.
    const auto reparsed = juce::parseXML (xml->toString());
    ASSERT_NE (reparsed, nullptr);
    // A bare table without a processor can restore and report bindings; it needs one only to drive
    // parameters.
    MidiLearnTable restored;
    restored.fromXml (*reparsed);

    // Goes through the unbound controllers as well, so a binding that appeared in the wrong slot
    // would be found.
    for (int cc = 0; cc < MidiLearnTable::numControllers; ++cc)
    {
        const auto a = table().getMapping (cc);
        const auto b = restored.getMapping (cc);
        EXPECT_EQ (a.paramId, b.paramId) << cc;
        EXPECT_EQ (a.min, b.min) << cc; // bit-exact
        EXPECT_EQ (a.max, b.max) << cc;
        EXPECT_EQ (a.invert, b.invert) << cc;
    }

    MidiLearnTable empty;
    EXPECT_EQ (empty.toXml()->getNumChildElements(), 0);
}

// A restored state replaces all bindings at once, but a learn request the user has started stays
// armed and keeps its parameter.
TEST_F (MidiLearnTest, RestoringReplacesBindingsButNotTheLearnRequest)
{
    prepare();
    table().assignMidiCc (10, cutoff, 0.0f, 1.0f, false);
    table().learn (resonance);

    table().fromXml (juce::XmlElement ("SomethingElse"));
    EXPECT_EQ (table().findController (cutoff), 10) << "a wrong tag changes nothing";

    auto state = juce::parseXML (R"(<MIDILearnState>
        <Mapping cc="11" paramID="SYNTH_VCF_CUTOFF" min="0.2" max="0.4" inv="0"/>
        <Mapping cc="11" paramID="SYNTH_VCF_CUTOFF" min="0.6" max="0.8" inv="1"/>
    </MIDILearnState>)");
    ASSERT_NE (state, nullptr);
    table().fromXml (*state);

    EXPECT_FALSE (table().getMapping (10).isBound()) << "restoring replaces every binding";
    expectMapping (table().getMapping (11), cutoff, 0.6f, 0.8f, true); // the later duplicate wins
    EXPECT_TRUE (table().isLearnArmed());
    EXPECT_EQ (table().getPendingParamId(), resonance);
}

TEST_F (MidiLearnTest, MalformedStateKeepsEverythingValid)
{
    prepare();

    // Only controllers 0, 7, 8 and 12 end up bound. The entries with a missing, empty or
    // non-numeric cc follow the valid one for controller 0 on purpose of the check below: if they
    // were read as 0, resonance would overwrite the cutoff there. Bad numbers, missing or empty
    // IDs and the misspelt tag are skipped one by one, without giving up on the rest.
    auto state = juce::parseXML (R"(<MIDILearnState>
        <Mapping cc="0" paramID="SYNTH_VCF_CUTOFF"/>
        <Mapping paramID="SYNTH_VCF_RESO"/>
        <Mapping cc="abc" paramID="SYNTH_VCF_RESO"/>
        <Mapping cc="" paramID="SYNTH_VCF_RESO"/>
        <Mapping cc="-1" paramID="SYNTH_VCF_RESO"/>
        <Mapping cc="128" paramID="SYNTH_VCF_RESO"/>
        <Mapping cc="99999999999999" paramID="SYNTH_VCF_RESO"/>
        <Mapping cc="5"/>
        <Mapping cc="6" paramID=""/>
        <Mapping cc="7" paramID="SYNTH_VCF_RESO" min="nan" max="inf" inv="x"/>
        <Mapping cc="8" paramID="SYNTH_EG_DECAY" min="garbage" max="0.5"/>
        <Mapp cc="9" paramID="SYNTH_VCF_RESO"/>
        <Mapping cc="12" paramID="SYNTH_EG_SUSTAIN" min="0.25" max="0.75" inv="1"><Child/></Mapping>
    </MIDILearnState>)");
    ASSERT_NE (state, nullptr);
    table().fromXml (*state);

    expectMapping (table().getMapping (0), cutoff, 0.0f, 1.0f, false);   // missing range: defaults
    expectMapping (table().getMapping (7), resonance, 0.0f, 1.0f, false); // not-a-number range: defaults
    // Each limit falls back on its own: the unreadable min becomes 0, while the valid max of 0.5
    // is kept.
    expectMapping (table().getMapping (8), "SYNTH_EG_DECAY", 0.0f, 0.5f, false);
    expectMapping (table().getMapping (12), "SYNTH_EG_SUSTAIN", 0.25f, 0.75f, true);

    int bound = 0;
    for (int cc = 0; cc < MidiLearnTable::numControllers; ++cc)
        bound += table().getMapping (cc).isBound() ? 1 : 0;
    EXPECT_EQ (bound, 4);

    // Every binding still drives its parameter to a finite value.
    for (int cc : { 0, 7, 8, 12 })
        EXPECT_TRUE (controller (cc, 90)) << cc;
    for (const char* id : { cutoff, resonance, "SYNTH_EG_DECAY", "SYNTH_EG_SUSTAIN" })
        EXPECT_TRUE (std::isfinite (engineValue (id))) << id;

    // Text that does not parse never reaches the table.
    EXPECT_EQ (juce::parseXML ("<MIDILearnState><Mapping cc=\"1\" paramID="), nullptr);
}

// Covers the three paths a controller can take on the audio thread: completing a learn request,
// driving a bound parameter and finding nothing bound.
TEST_F (MidiLearnTest, TheAudioPathAllocatesNothing)
{
    prepare();
    table().assignMidiCc (1, cutoff, 0.0f, 1.0f, false);
    table().assignMidiCc (2, resonance, 0.0f, 1.0f, false);
    // The request is armed here, outside the counted section, so only its completion is measured.
    table().learn (cutoff); // moves cutoff off controller 1 on the audio path

    size_t allocations = 0;
    std::thread audio ([&] {
        // Created inside the thread's own function, so what std::thread allocates to start up is
        // not counted.
        tyvtest::AllocationCounter counter;
        controller (3, 10); // learn, releasing controller 1's ID
        for (int i = 0; i < 200; ++i)
        {
            controller (3, i % 128);
            controller (2, (i * 7) % 128);
            controller (1, 64); // unbound
        }
        // Read while the counter still exists; it goes out of scope when the thread function ends.
        allocations = counter.count();
    });
    audio.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (table().findController (cutoff), 3);
}

// The editor reads the table while the audio path learns and applies.
TEST_F (MidiLearnTest, EditorAndAudioThreadsShareTheTableSafely)
{
    prepare();
    // The last ID matches no parameter, so the threads also meet bindings that can't be applied.
    const char* ids[] = { cutoff, resonance, "SYNTH_EG_DECAY", "SYNTH_EG_SUSTAIN", "NO_SUCH_PARAMETER" };

    std::atomic<bool> done { false };
    std::thread audio ([&] {
        int i = 0;
        while (! done.load())
        {
            // Stays within controllers 0 to 39, the same span the other thread assigns and reads,
            // so the two keep meeting in the same slots.
            controller (i % 40, i % 128);
            ++i;
        }
    });

    for (int i = 0; i < 20000; ++i)
    {
        // Fresh strings each time, so that releasing one is a real free.
        const juce::String id (ids[i % 5]);
        (void) table().getLastLearned();
        // Eight operations and five IDs share no factor, so within 40 rounds every operation meets
        // every ID.
        switch (i % 8)
        {
            case 0:
            case 1: table().learn (id); break;
            case 2: table().assignMidiCc (i % 40, id, 0.0f, 1.0f, (i & 16) != 0); break;
            case 3: (void) table().toXml(); break;
            case 4: table().setMidiRangeForParameter (id, i % numMidiLearnRangeChoices); break;
            case 5: table().removeBindings (id); break;
            // Saves and restores in one step while the audio thread may complete a learn in
            // between, which replaces the whole table under its feet.
            case 6: table().fromXml (*table().toXml()); break;
            default: (void) table().getMapping (i % 40); (void) table().getPendingParamId(); break;
        }
    }
    done = true;
    audio.join();

    // The controller and ID are fetched together. If a controller was learned, its ID must be
    // empty or one of the strings above; a string read halfway through a change would match none
    // of them.
    const auto last = table().getLastLearned();
    if (last.cc >= 0)
    {
        EXPECT_TRUE (last.paramId.isEmpty() || juce::StringArray (ids, 5).contains (last.paramId));
    }
    // The unknown ID is left out because it has no value to read.
    for (const char* id : { cutoff, resonance, "SYNTH_EG_DECAY", "SYNTH_EG_SUSTAIN" })
        EXPECT_TRUE (std::isfinite (engineValue (id)));
}
