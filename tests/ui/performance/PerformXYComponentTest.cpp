/*
 * Drives the performance page as a mouse, a menu, a host and a saved configuration would, and
 * checks that the puck on screen, the PERF_PAD parameters and the parameters they are assigned to
 * stay in step. A drag writes the pad's parameters and its targets at once, whereas a host move
 * reaches the targets through the processor's forwardPadMoves and the puck through the page's
 * followTargets. The tests call those two by hand instead of waiting for a timer. The page and the
 * processor each hold the pad targets, so several tests compare both. The last fixture repeats the
 * configuration round trip through a whole editor.
 */
#include <gtest/gtest.h>

#include "support/TestNames.h"
#include "ui/editor/EditorTestSupport.h"
#include "ui/performance/PerformAutoMap.h"
#include "ui/performance/PerformXYComponent.h"
#include "ui/performance/SeqPageTestSupport.h"

using TyvUI::PerformXYComponent;

namespace
{
// The example of a saved configuration: auto-map on, the default targets,
// spring on pad 2 only.
const juce::String defaultConfig ("1;SYNTH_VCF_CUTOFF;SYNTH_EG_DECAY;0;SYNTH_CROSS_MOD;SYNTH_FILTER_FM;1;"
                                  "SYNTH_EG_SUSTAIN;SYNTH_EG_RELEASE;0;SYNTH_JUNO_CHORUS;FLANGER_SPEED;0");

juce::String arrowCaption (const juce::String& axis, const juce::String& name)
{
    // The suffix is not ASCII, so it has to go through fromUTF8; the plain juce::String
    // constructor expects ASCII text.
    return axis + ": " + name + juce::String::fromUTF8 (" \xe2\x96\xbe");
}

// Gives each test its own prepared processor and a page of fixed size with the default targets on
// its pads. Pads are indexed from 0 here, while the parameter names count from 1: page.pads[1]
// belongs to PERF_PAD2_X and PERF_PAD2_Y.
class PerformPageTest : public tyvtest::UiTest
{
protected:
    void SetUp() override
    {
        tyvtest::prepareProcessor (processor);
        // The pixel positions in the layout test hold for this size only.
        page.setSize (1466, 444);
        // Known targets, whatever the first preset's auto-map chose.
        const auto defaults = defaultPerformPadTargets();
        // Goes through the page rather than the processor, so that buttons, pucks and processor
        // all take the same targets.
        for (int i = 0; i < 4; ++i)
            page.assignPad (i, defaults[(size_t) i].xParamId, defaults[(size_t) i].yParamId);
    }

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        // Throws on an unknown ID so that a mistyped name fails the test with that name in the
        // message, instead of crashing on a null pointer.
        auto* p = processor.parameters.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (("no parameter " + id).toStdString());
        return *p;
    }

    // The value in the 0 to 1 form that pads and pucks use, not in the parameter's own units.
    float normalised (const juce::String& id) { return param (id).getValue(); }

    // A point on pad `index` at fractions of its width (from the left) and height (from the bottom).
    juce::Point<float> onPad (int index, float fx, float fy)
    {
        // Screen y grows downwards, so the height is subtracted from the bottom edge. With a pad
        // 292 high starting at 110, the bottom is 402 and fy 0.75 gives 402 - 219 = 183. Fractions
        // outside 0 to 1 are allowed and give points beyond the pad.
        const auto& area = page.pads[(size_t) index].padBounds;
        return { area.getX() + fx * area.getWidth(), area.getBottom() - fy * area.getHeight() };
    }

    // Must be declared before the page, which is built from references to it; members are
    // destroyed in reverse order, so the page also goes first.
    TyvAudioProcessor processor;
    PerformXYComponent page { processor, processor.parameters };
};

//==============================================================================
TEST_F (PerformPageTest, TheLayoutGivesFourCardsWithSquarePads)
{
    for (int i = 0; i < 4; ++i)
    {
        const auto& pad = page.pads[(size_t) i];
        // Cards are 347 wide and start 361 apart, which leaves gaps of 14. The last one ends at 18
        // + 3 * 361 + 347 = 1448, leaving the same margin of 18 on the right of the 1466 wide
        // page.
        EXPECT_FLOAT_EQ (pad.cardBounds.getX(), 18.0f + (float) i * 361.0f);
        EXPECT_FLOAT_EQ (pad.cardBounds.getWidth(), 347.0f);
        EXPECT_FLOAT_EQ (pad.padBounds.getWidth(), 292.0f);
        EXPECT_FLOAT_EQ (pad.padBounds.getHeight(), 292.0f);
        EXPECT_FLOAT_EQ (pad.padBounds.getY(), 110.0f);
    }
    EXPECT_EQ (page.pads[0].xAssignButton->getButtonText(), arrowCaption ("X", "VCF Cutoff"));
    EXPECT_EQ (page.pads[3].yAssignButton->getButtonText(), arrowCaption ("Y", "Flanger Speed"));
}

TEST_F (PerformPageTest, APressMovesThePuckAndWritesBothPadParametersAndBothTargets)
{
    // Created after SetUp, so gestures from assigning the default targets are not counted.
    tyvtest::GestureCounter gestures (processor);
    page.mouseDown (tyvtest::mouseAt (page, onPad (1, 0.25f, 0.75f)));

    const auto& pad = page.pads[1];
    EXPECT_NEAR (pad.puckX, 0.25f, 1e-3f);
    EXPECT_NEAR (pad.puckY, 0.75f, 1e-3f);
    EXPECT_NEAR (normalised ("PERF_PAD2_X"), 0.25f, 1e-3f);
    EXPECT_NEAR (normalised ("PERF_PAD2_Y"), 0.75f, 1e-3f);
    EXPECT_NEAR (normalised ("SYNTH_CROSS_MOD"), 0.25f, 1e-2f);
    EXPECT_NEAR (normalised ("SYNTH_FILTER_FM"), 0.75f, 1e-2f);

    // One gesture per parameter for the whole drag, opened on the press.
    for (const char* id : { "PERF_PAD2_X", "PERF_PAD2_Y", "SYNTH_CROSS_MOD", "SYNTH_FILTER_FM" })
    {
        EXPECT_EQ (gestures.begins (id), 1) << id;
        EXPECT_EQ (gestures.ends (id), 0) << id;
    }
    // The total shows that no parameter beyond the four listed had a gesture opened.
    EXPECT_EQ (gestures.totalBegins(), 4);

    // The mouse leaves the pad to the right and below, yet the drag goes on: 1.6 is held at 1 and
    // -0.4 at 0. The number of begins must stay at four, since a drag reuses the gestures opened
    // by the press.
    page.mouseDrag (tyvtest::dragAt (page, onPad (1, 1.6f, -0.4f)));
    EXPECT_FLOAT_EQ (pad.puckX, 1.0f);
    EXPECT_FLOAT_EQ (pad.puckY, 0.0f);
    EXPECT_FLOAT_EQ (normalised ("PERF_PAD2_X"), 1.0f);
    EXPECT_FLOAT_EQ (normalised ("SYNTH_FILTER_FM"), 0.0f);
    EXPECT_EQ (gestures.totalBegins(), 4);

    page.mouseUp (tyvtest::mouseAt (page, onPad (1, 1.6f, -0.4f)));
    EXPECT_FALSE (pad.dragging);
    EXPECT_EQ (gestures.totalEnds(), 4);
    EXPECT_EQ (gestures.ends ("SYNTH_CROSS_MOD"), 1);
    // Without SPRING the puck stays where it was let go.
    EXPECT_FLOAT_EQ (pad.puckX, 1.0f);
}

TEST_F (PerformPageTest, ReleaseWithSpringReturnsPuckPadParametersAndTargetsToTheCentre)
{
    // triggerClick only posts a message, so the spring flag does not change until the queue has
    // been drained.
    page.pads[2].springButton->triggerClick();
    tyvtest::drainMessages();
    ASSERT_TRUE (page.pads[2].spring);

    // Pressed well away from the middle, so that 0.5 afterwards can only come from the spring.
    page.mouseDown (tyvtest::mouseAt (page, onPad (2, 0.9f, 0.1f)));
    page.mouseUp (tyvtest::mouseAt (page, onPad (2, 0.9f, 0.1f)));
    for (const char* id : { "PERF_PAD3_X", "PERF_PAD3_Y", "SYNTH_EG_SUSTAIN", "SYNTH_EG_RELEASE" })
        EXPECT_NEAR (normalised (id), 0.5f, 1e-3f) << id;
    EXPECT_FLOAT_EQ (page.pads[2].puckX, 0.5f);
}

TEST_F (PerformPageTest, DoubleClickAndTheCentreButtonCentreInsideOneGesture)
{
    // Moves the pad off centre first. The press is finished before the counter exists, so each
    // parameter's count of one below belongs to the double click alone.
    page.mouseDown (tyvtest::mouseAt (page, onPad (0, 0.1f, 0.1f)));
    page.mouseUp (tyvtest::mouseAt (page, onPad (0, 0.1f, 0.1f)));

    tyvtest::GestureCounter gestures (processor);
    page.mouseDoubleClick (tyvtest::mouseAt (page, onPad (0, 0.1f, 0.1f)));
    for (const char* id : { "PERF_PAD1_X", "PERF_PAD1_Y", "SYNTH_VCF_CUTOFF", "SYNTH_EG_DECAY" })
    {
        EXPECT_NEAR (normalised (id), 0.5f, 1e-3f) << id;
        EXPECT_EQ (gestures.begins (id), 1) << id;
        EXPECT_EQ (gestures.ends (id), 1) << id;
    }

    // The Y target of pad 4 is put at its lower end so that the centre button has a visible
    // distance to move it.
    tyvtest::setParameter (processor, "FLANGER_SPEED", 0.0f);
    page.pads[3].centreButton->triggerClick();
    tyvtest::drainMessages();
    EXPECT_NEAR (normalised ("FLANGER_SPEED"), 0.5f, 1e-3f);
    EXPECT_EQ (gestures.ends ("FLANGER_SPEED"), 1);
}

TEST_F (PerformPageTest, APressOutsideEveryPadDoesNothing)
{
    tyvtest::GestureCounter gestures (processor);
    const auto& area = page.pads[0].padBounds;
    page.mouseDown (tyvtest::mouseAt (page, { area.getRight(), area.getCentreY() })); // the right edge is outside
    // Left of the first card, which starts at x = 18.
    page.mouseDown (tyvtest::mouseAt (page, { 10.0f, 20.0f }));
    // A release that follows no accepted press must also leave the gestures alone.
    page.mouseUp (tyvtest::mouseAt (page, { 10.0f, 20.0f }));
    EXPECT_EQ (gestures.totalBegins(), 0);
    for (const auto& pad : page.pads)
        EXPECT_FALSE (pad.dragging);
}

TEST_F (PerformPageTest, ClosingThePageMidDragEndsItsGestures)
{
    tyvtest::GestureCounter gestures (processor);
    {
        // A second page on the same processor, destroyed at the end of this block with its drag
        // still open; its destructor has to close the gestures, or the host would see them as held
        // for good.
        PerformXYComponent other (processor, processor.parameters);
        other.setSize (1466, 444);
        // onPad reads the geometry of the fixture's page, which fits here because both pages have
        // the same size.
        other.mouseDown (tyvtest::mouseAt (other, onPad (0, 0.3f, 0.3f)));
        EXPECT_GE (gestures.totalBegins(), 4);
    }
    // Compared with the begins rather than with a number, so the check holds however many gestures
    // the press opened.
    EXPECT_EQ (gestures.totalEnds(), gestures.totalBegins());
}

//==============================================================================
TEST_F (PerformPageTest, HostAutomationOfAPadMovesItsTargetsValueInTheEngine)
{
    page.assignPad (1, "DELAY_MIX", "REVERB_MIX");

    // The host writes the pad's parameter; the processor's pad timer forwards it.
    param ("PERF_PAD2_Y").setValueNotifyingHost (0.8f);
    // Order matters: the pad's move is forwarded to the target first, then a block is processed,
    // and only then is the engine's value read.
    processor.forwardPadMoves();
    tyvtest::processOneBlock (processor);

    auto& reverbMix = param ("REVERB_MIX");
    // The engine works in the parameter's own units, so the expected value is 0.8 converted to the
    // range of REVERB_MIX.
    EXPECT_NEAR (tyvtest::engineValue (processor, "REVERB_MIX"), reverbMix.convertFrom0to1 (0.8f), 1e-3f);

    // The puck follows the target at the next tick.
    page.followTargets();
    EXPECT_NEAR (page.pads[1].puckY, 0.8f, 1e-3f);
}

TEST_F (PerformPageTest, PucksFollowTargetsMovedElsewhereExceptWhileDragged)
{
    param ("SYNTH_EG_RELEASE").setValueNotifyingHost (0.9f);
    param ("SYNTH_VCF_CUTOFF").setValueNotifyingHost (0.2f);
    page.mouseDown (tyvtest::mouseAt (page, onPad (0, 0.6f, 0.6f)));
    // Changes the target of the dragged axis behind the page's back; followTargets must leave that
    // puck at 0.6 until the mouse is released.
    param ("SYNTH_VCF_CUTOFF").setValueNotifyingHost (0.1f);

    page.followTargets();
    EXPECT_NEAR (page.pads[2].puckY, 0.9f, 1e-4f);
    EXPECT_NEAR (page.pads[0].puckX, 0.6f, 1e-3f); // the dragged pad stays under the mouse
    page.mouseUp (tyvtest::mouseAt (page, onPad (0, 0.6f, 0.6f)));

    // A move within 0.002 is not followed.
    const float before = page.pads[2].puckY;
    // Takes the target from about 0.9 to about 0.901, half of the distance that would move the
    // puck.
    param ("SYNTH_EG_RELEASE").setValueNotifyingHost (before + 0.001f);
    page.followTargets();
    EXPECT_FLOAT_EQ (page.pads[2].puckY, before);
}

TEST_F (PerformPageTest, ATargetFromTheMenuMovesThePuckWithoutMovingTheTarget)
{
    // Walks the menu for the X axis of pad 1 without showing it, then feeds item numbers straight
    // to the result handler.
    auto menu = page.createParamMenu (0, true);
    juce::PopupMenu::MenuItemIterator categories (menu);
    juce::StringArray titles;
    // Item IDs run on from one sub-menu to the next and start at 1, because a popup menu reports 0
    // when it is dismissed.
    int expectedId = 1;
    bool ordered = true;
    int ticked = 0;
    while (categories.next())
    {
        titles.add (categories.getItem().text);
        juce::PopupMenu::MenuItemIterator items (*categories.getItem().subMenu);
        while (items.next())
        {
            // The && stops the count at the first item out of order, so a wrong sequence fails
            // both the order check and the final count.
            ordered = ordered && items.getItem().itemID == expectedId++;
            if (items.getItem().isTicked)
                ticked = items.getItem().itemID;
        }
    }
    EXPECT_EQ (titles, juce::StringArray ({ "FILTER", "OSC & MOD", "ENVELOPE", "LFO & MOD", "FLANGER", "BRASS", "STRINGS",
                                            "ARPEGGIATOR", "EFFECTS", "MASTER" }));
    EXPECT_TRUE (ordered);
    // One past the last item: the table has 58 rows, 8 + 9 + 5 + 3 + 4 + 11 + 8 + 2 + 7 + 1.
    EXPECT_EQ (expectedId, 59);
    EXPECT_EQ (ticked, 1); // VCF Cutoff, pad 1's X

    param ("FLANGER_SPEED").setValueNotifyingHost (0.3f);
    // The four categories before FLANGER hold 8 + 9 + 5 + 3 = 25 rows, so 26 is its first item.
    page.handleParamMenuResult (0, true, 26); // "Flanger Speed"
    const auto& pad = page.pads[0];
    EXPECT_EQ (pad.xParamId, "FLANGER_SPEED");
    EXPECT_EQ (pad.yParamId, "SYNTH_EG_DECAY");
    EXPECT_EQ (processor.getPerformPadTargets (0).xParamId, "FLANGER_SPEED");
    // The puck and the pad parameter jump to the new target's value of 0.3; writing the old pad
    // position to the target instead would change the sound on a mere reassignment.
    EXPECT_NEAR (pad.puckX, 0.3f, 1e-4f);
    EXPECT_NEAR (normalised ("PERF_PAD1_X"), 0.3f, 1e-4f);
    EXPECT_EQ (pad.xAssignButton->getButtonText(), arrowCaption ("X", "Flanger Speed"));

    // Taking the target's place is not a move: nothing is forwarded later,
    // even when the target has moved on meanwhile.
    param ("FLANGER_SPEED").setValueNotifyingHost (0.9f);
    processor.forwardPadMoves();
    EXPECT_NEAR (normalised ("FLANGER_SPEED"), 0.9f, 1e-4f);

    page.handleParamMenuResult (0, false, 0); // dismissed
    // One past the last item, so it must be ignored just like the 0 above.
    page.handleParamMenuResult (0, false, 59);
    EXPECT_EQ (pad.yParamId, "SYNTH_EG_DECAY");
}

TEST_F (PerformPageTest, ValueTextUsesTheParameterOrAPercentage)
{
    // For a known ID the text comes from the parameter's current value; the 0.1 passed in plays no
    // part.
    EXPECT_EQ (page.getValueText ("SYNTH_VCF_CUTOFF", 0.1f), param ("SYNTH_VCF_CUTOFF").getCurrentValueAsText());
    EXPECT_EQ (page.getValueText ("NOT_A_PARAMETER", 0.5f), "50%");
    // An exact half goes to the even neighbour: 12.5 becomes 12 here, and 13.5 becomes 14 below.
    EXPECT_EQ (page.getValueText ("NOT_A_PARAMETER", 0.125f), "12%");
    EXPECT_EQ (page.getValueText ("NOT_A_PARAMETER", 0.135f), "14%");
}

//==============================================================================
TEST_F (PerformPageTest, AutoMapFollowsTheSwitchWhileAdaptAlwaysRetargets)
{
    // The category alone decides for the bass rule, so the other fields can keep their defaults.
    Preset bass;
    bass.category = "Bass";
    bass.name = "Deep";
    const auto bassTargets = TyvUI::performAutoMapTargets (TyvUI::PerformAutoMapRule::bass);

    page.setAutoMap (false);
    EXPECT_EQ (page.autoMapButton->getButtonText(), "AUTO-MAP: OFF");
    // Not forced and with the switch off, so the pads must keep the default targets.
    page.autoMapToPreset (bass, false);
    EXPECT_EQ (page.pads[0].yParamId, "SYNTH_EG_DECAY");

    page.autoMapToPreset (bass, true);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (page.pads[(size_t) i].xParamId, bassTargets[(size_t) i].xParamId);
        EXPECT_EQ (page.pads[(size_t) i].yParamId, bassTargets[(size_t) i].yParamId);
        EXPECT_TRUE (processor.getPerformPadTargets (i) == bassTargets[(size_t) i]);
    }

    // The expected targets come from the library preset of the current program, which is what
    // adaptToPatch has to look at.
    const auto current = processor.presetLibrary.get (processor.currentProgram.load());
    const auto expected = TyvUI::performAutoMapTargets (TyvUI::choosePerformAutoMapRule (current));
    page.adaptToPatch();
    EXPECT_EQ (page.adaptButton->getButtonText(), juce::String::fromUTF8 ("\xe2\x9c\x93 ADAPTED"));
    EXPECT_EQ (page.pads[3].yParamId, expected[3].yParamId);
    // Adapting by hand must not turn the switch back on.
    EXPECT_FALSE (page.autoMap);
}

//==============================================================================
struct ConfigCase
{
    // Also the source of the test's name, so it has to differ from row to row.
    const char* description;
    const char* config;
    bool autoMapAfter; // the page starts with AUTO-MAP off
    const char* pad1X; // the defaults when the string is ignored
    const char* pad4Y;
    bool pad2Spring;
};

void PrintTo (const ConfigCase& c, std::ostream* os) { *os << c.description; }

// PerformPageTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class ConfigStringTest : public PerformPageTest, public testing::WithParamInterface<ConfigCase>
{
};

// The number of fields decides how a string is read. Thirteen are the auto-map flag followed by X,
// Y and spring for each of four pads; twelve are the same without the flag; fewer are ignored.
TEST_P (ConfigStringTest, AppliesTargetsSpringsAndAutoMapByItsLength)
{
    const auto& c = GetParam();
    // Starting from off makes a flag of 1 visible, and shows that the twelve-field form leaves the
    // switch alone.
    page.setAutoMap (false);
    page.applyConfigString (juce::String::fromUTF8 (c.config));

    EXPECT_EQ (page.autoMap, c.autoMapAfter);
    EXPECT_EQ (page.autoMapButton->getToggleState(), c.autoMapAfter);
    EXPECT_EQ (page.pads[0].xParamId, c.pad1X);
    EXPECT_EQ (page.pads[3].yParamId, c.pad4Y);
    EXPECT_EQ (page.pads[1].spring, c.pad2Spring);
    EXPECT_EQ (page.pads[1].springButton->getToggleState(), c.pad2Spring);

    // The processor keeps the string and drives the same targets.
    EXPECT_EQ (processor.performXYConfig.get(), juce::String::fromUTF8 (c.config));
    EXPECT_EQ (processor.getPerformPadTargets (0).xParamId, c.pad1X);
    EXPECT_EQ (processor.getPerformPadTargets (3).yParamId, c.pad4Y);
    // The caption of an ID outside the target table is the ID itself, which is what the
    // NO_SUCH_PARAM row relies on.
    EXPECT_EQ (page.pads[0].xAssignButton->getButtonText(), arrowCaption ("X", TyvUI::performTargetCaption (c.pad1X)));
}

// With thirteen fields, pad 1's X is field 1 counting from 0, pad 2's spring field 6 and pad 4's Y
// field 11; with twelve, each sits one place earlier. The eleven-field row begins with 1 and still
// expects auto-map off, so a string that is too short must not be applied in part.
INSTANTIATE_TEST_SUITE_P (
    PerformPage, ConfigStringTest,
    testing::Values (
        ConfigCase { "13 fields set auto-map, targets and springs",
                     "1;SYNTH_VCF_RESO;DELAY_MIX;0;LFO_SPEED;LFO_DEPTH;1;SYNTH_EG_ATTACK;SYNTH_EG_RELEASE;0;REVERB_SIZE;REVERB_MIX;1",
                     true, "SYNTH_VCF_RESO", "REVERB_MIX", true },
        ConfigCase { "13 fields with auto-map off",
                     "0;SYNTH_VCF_RESO;DELAY_MIX;0;LFO_SPEED;LFO_DEPTH;0;SYNTH_EG_ATTACK;SYNTH_EG_RELEASE;0;REVERB_SIZE;REVERB_MIX;0",
                     false, "SYNTH_VCF_RESO", "REVERB_MIX", false },
        ConfigCase { "12 fields keep auto-map as it is",
                     "ARP_GATE;ARP_SWING;0;DELAY_TIME;DELAY_FEEDBACK;1;BRASS_VOLUME;STRINGS_VOLUME;0;TOTAL_VOLUME;SYNTH_SUB_LEVEL;0",
                     false, "ARP_GATE", "SYNTH_SUB_LEVEL", true },
        ConfigCase { "11 fields change nothing",
                     "1;ARP_GATE;ARP_SWING;0;DELAY_TIME;DELAY_FEEDBACK;1;BRASS_VOLUME;STRINGS_VOLUME;0;TOTAL_VOLUME",
                     false, "SYNTH_VCF_CUTOFF", "FLANGER_SPEED", false },
        ConfigCase { "fields after the 13th are ignored",
                     "1;SYNTH_VCF_RESO;DELAY_MIX;0;LFO_SPEED;LFO_DEPTH;1;SYNTH_EG_ATTACK;SYNTH_EG_RELEASE;0;REVERB_SIZE;REVERB_MIX;0;X;Y;1",
                     true, "SYNTH_VCF_RESO", "REVERB_MIX", true },
        ConfigCase { "an unknown ID is kept and shown as it is",
                     "1;NO_SUCH_PARAM;DELAY_MIX;0;LFO_SPEED;LFO_DEPTH;0;SYNTH_EG_ATTACK;SYNTH_EG_RELEASE;0;REVERB_SIZE;REVERB_MIX;0",
                     true, "NO_SUCH_PARAM", "REVERB_MIX", false },
        ConfigCase { "garbage changes nothing", "not a configuration \xc3\xa9 at all", false, "SYNTH_VCF_CUTOFF", "FLANGER_SPEED", false },
        ConfigCase { "an empty string changes nothing", "", false, "SYNTH_VCF_CUTOFF", "FLANGER_SPEED", false }),
    [] (const testing::TestParamInfo<ConfigCase>& row) { return tyvtest::behaviourName (row.param.description); });

TEST_F (PerformPageTest, TheConfigStringIsTheThirteenFieldFormAndRoundTrips)
{
    PerformXYComponent fresh (processor, processor.parameters);
    // A new page starts with auto-map on, which is why other tests switch it off first.
    EXPECT_TRUE (fresh.getConfigString().startsWith ("1;"));

    page.setAutoMap (true);
    page.pads[1].springButton->triggerClick();
    tyvtest::drainMessages();
    EXPECT_EQ (page.getConfigString(), defaultConfig);

    // Turned off so that the final comparison proves the flag was read from the string and not
    // merely left on.
    fresh.setAutoMap (false);
    fresh.applyConfigString (page.getConfigString());
    EXPECT_EQ (fresh.getConfigString(), defaultConfig);
}

TEST_F (PerformPageTest, AMissingTargetIsSkippedByDragsAndFollowsThePadParameter)
{
    // Pad 1 gets an X target that does not exist and a Y target that does, so one drag covers both
    // cases.
    page.applyConfigString ("1;NO_SUCH_PARAM;DELAY_MIX;0;LFO_SPEED;LFO_DEPTH;0;SYNTH_EG_ATTACK;SYNTH_EG_RELEASE;0;REVERB_SIZE;REVERB_MIX;0");
    page.mouseDown (tyvtest::mouseAt (page, onPad (0, 0.7f, 0.2f)));
    page.mouseUp (tyvtest::mouseAt (page, onPad (0, 0.7f, 0.2f)));
    EXPECT_NEAR (normalised ("PERF_PAD1_X"), 0.7f, 1e-3f);
    EXPECT_NEAR (normalised ("DELAY_MIX"), 0.2f, 1e-3f);

    // With no target to read, the puck takes its position from the pad's own parameter.
    param ("PERF_PAD1_X").setValueNotifyingHost (0.4f);
    page.followTargets();
    EXPECT_NEAR (page.pads[0].puckX, 0.4f, 1e-4f);

    // Drawing has to cope with the unknown ID too; the image is saved for viewing and its pixels
    // are not checked.
    const auto image = tyvtest::render (page);
    tyvtest::saveArtefact (image, "perform-page");
}

// A puck at the pad's lower edge, still or dragged, stays off the strip
// between the pad and its readout and off the readout itself.
TEST_F (PerformPageTest, APuckAtTheBottomEdgeStaysOffTheReadout)
{
    for (const bool dragging : { false, true })
    {
        SCOPED_TRACE (dragging ? "dragged" : "still");
        auto& pad = page.pads[0];
        // Puck and drag flag are set directly, so no gesture is opened and no parameter is
        // written.
        pad.puckX = 0.8f;
        pad.puckY = 0.0f;
        pad.dragging = dragging;
        const auto image = tyvtest::render (page);
        tyvtest::saveArtefact (image, dragging ? "perform-puck-at-bottom-dragged" : "perform-puck-at-bottom");

        const auto& area = pad.padBounds;
        const float puckX = area.getX() + 0.8f * area.getWidth();
        const float clearX = area.getX() + 0.2f * area.getWidth(); // the same rows, far from the puck
        // The card between the pad and the readout, then the readout's top edge.
        for (const float below : { 2.5f, 4.5f, 7.5f })
        {
            const float y = area.getBottom() + below;
            // The puck is at 0.8 of the width and the comparison point at 0.2 in the same row, so
            // a difference above the tolerance means that part of the puck was drawn below the
            // pad.
            EXPECT_TRUE (tyvtest::colourNear (tyvtest::pixel (image, puckX, y), tyvtest::pixel (image, clearX, y), 4))
                << below << " px below the pad";
        }
        // Reset before the page is destroyed, since closing a page in mid-drag ends gestures and
        // none were begun here.
        pad.dragging = false;
    }
}

//==============================================================================
class PerformPageInEditorTest : public tyvtest::EditorTest
{
};

TEST_F (PerformPageInEditorTest, TheEditorAppliesTheStoredConfigurationAndHandsItBackOnClose)
{
    const juce::String stored ("0;SYNTH_VCF_RESO;DELAY_MIX;1;LFO_SPEED;LFO_DEPTH;0;SYNTH_EG_ATTACK;SYNTH_EG_RELEASE;0;REVERB_SIZE;REVERB_MIX;0");
    // Has to be stored before open, because the editor reads it while building the page.
    processor->performXYConfig.set (stored);
    auto& shown = open();
    auto* page = dynamic_cast<PerformXYComponent*> (shown.performPage.get());
    ASSERT_NE (page, nullptr);
    // The configuration must be applied although the page has not been shown yet.
    EXPECT_FALSE (page->isVisible());
    EXPECT_EQ (page->pads[0].xParamId, "SYNTH_VCF_RESO");
    EXPECT_TRUE (page->pads[0].spring);
    EXPECT_EQ (processor->getPerformPadTargets (3).yParamId, "REVERB_MIX");

    // Changes pad 3 alone, so the string handed back on close must differ from the stored one in
    // just those two IDs.
    page->assignPad (2, "ARP_GATE", "ARP_SWING");
    close();
    EXPECT_EQ (processor->performXYConfig.get(),
               "0;SYNTH_VCF_RESO;DELAY_MIX;1;LFO_SPEED;LFO_DEPTH;0;ARP_GATE;ARP_SWING;0;REVERB_SIZE;REVERB_MIX;0");
}

TEST_F (PerformPageInEditorTest, BothPagesOpenFromTheirButtonsOverTheFaceplate)
{
    auto& shown = open();
    ASSERT_NE (shown.seqPage, nullptr);
    ASSERT_NE (shown.performPage, nullptr);
    EXPECT_EQ (shown.seqPage->getComponentID(), "seqPage");
    EXPECT_EQ (shown.seqPage->getBounds().getWidth(), shown.performPage->getBounds().getWidth());
    EXPECT_GT (shown.seqPage->getWidth(), 1000);

    shown.setSeqPageVisible (true);
    EXPECT_TRUE (shown.seqPage->isVisible());
    // Opening the second page has to hide the first, as both cover the same area.
    shown.setPerformPageVisible (true);
    EXPECT_TRUE (shown.performPage->isVisible());
    EXPECT_FALSE (shown.seqPage->isVisible());
}
} // namespace
