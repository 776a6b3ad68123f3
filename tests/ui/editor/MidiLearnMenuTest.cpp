/*
 * Checks the MIDI-learn menu from three sides: the items built from the processor's state, the
 * effect of a chosen item on the mapping table, and the search for the control a mouse press
 * belongs to. Most cases put bindings into the table through assignMidiCc, learn or fromXml, build
 * a menu and read its texts and ticks, or pass an item ID to the handler and read the table back.
 * A built menu is a picture of one moment, so it has to be built again after each change before
 * its texts mean anything. The later cases follow an inverted range into the engine and send
 * presses to real controls.
 */
#include "support/ProcessorFixture.h"
#include "ui/MenuTestSupport.h"
#include "ui/editor/EditorTestSupport.h"
#include "ui/editor/MidiLearnMenu.h"

// The menu a right click on a bound control opens, built as it would open
// and handled as if chosen, over the processor's own MIDI-learn table.

namespace
{
namespace Menu = TyvUI::MidiLearnMenu;
using tyvtest::menuItem;
using tyvtest::menuItems;

// Most cases act on the cutoff; the resonance is the neighbour that must keep its binding, or lose
// it when its controller is taken.
constexpr const char* cutoff = "SYNTH_VCF_CUTOFF";
constexpr const char* resonance = "SYNTH_VCF_RESO";

// Opens an editor for each test, because build takes its look and feel from one, while the table
// it reads belongs to the processor.
class MidiLearnMenuTest : public tyvtest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        open();
    }

    MidiLearnTable& table() { return processor->midiLearn; }

    // Takes the state afresh at each call, so a menu held from before a change still has the old
    // texts. Another id gives the menu that control would open over the same table.
    juce::PopupMenu build (const juce::String& id = cutoff) { return Menu::build (Menu::stateOf (*processor, id), &editor->lookAndFeel); }

    // Hands back the handler's own answer. The cases expect true for learn, cancel and remove, and
    // false for ranges, quick assignments and IDs that do nothing.
    bool choose (int item, const juce::String& id = cutoff) { return Menu::handle (table(), id, item); }

    // The ticked items of a submenu of the menu.
    std::vector<juce::String> ticked (const juce::PopupMenu& menu, const juce::String& submenu)
    {
        // A missing submenu gives an empty list, the same as a submenu without ticks, so a case
        // that expects no ticks has to check first that the submenu exists.
        std::vector<juce::String> texts;
        // Kept in a local because the item owns its submenu, which the loop walks through.
        const auto sub = menuItem (menu, submenu);
        if (sub.subMenu != nullptr)
            for (const auto& item : menuItems (*sub.subMenu))
                if (item.ticked)
                    texts.push_back (item.text);
        return texts;
    }

    // Built from the parameter's own name, at most 64 characters of it, so the expected titles
    // follow when the parameter is renamed.
    juce::String title() { return "MIDI Learn: " + parameter (cutoff).getName (64); }
};

// The parameter each controller drives, for the controllers a case names.
using Bindings = std::map<int, juce::String>;

// Asks for every controller number and leaves out the unbound ones, so comparing the whole map
// also shows a stray binding that a look at one controller would miss. The controller is the key:
// two controllers of one parameter are two entries.
Bindings bindingsOf (const MidiLearnTable& table)
{
    Bindings bound;
    for (int cc = 0; cc < MidiLearnTable::numControllers; ++cc)
        if (const auto m = table.getMapping (cc); m.isBound())
            bound[cc] = m.paramId;
    return bound;
}
} // namespace

TEST_F (MidiLearnMenuTest, UnmappedOffersLearnAndTheQuickSubmenuOnly)
{
    const auto menu = build();
    EXPECT_EQ (tyvtest::menuTexts (menu), (std::vector<juce::String> { title(), "Learn MIDI CC", "Quick CC Assignment" }));
    EXPECT_TRUE (menuItems (menu)[0].header);

    const auto quick = menuItem (menu, "Quick CC Assignment");
    ASSERT_NE (quick.subMenu, nullptr);
    // Expression is fourth in this list, which agrees with the firstQuickId + 3 that a later case
    // chooses for CC 11.
    EXPECT_EQ (tyvtest::menuTexts (*quick.subMenu),
               (std::vector<juce::String> { "Modulation Wheel (CC 1)", "Breath Controller (CC 2)", "Foot Controller (CC 4)",
                                            "Expression (CC 11)", "Filter Cutoff / Timbre (CC 74)", "General Slider 1 (CC 16)",
                                            "General Slider 2 (CC 17)", "General Slider 3 (CC 18)", "General Slider 4 (CC 19)" }));
    EXPECT_TRUE (ticked (menu, "Quick CC Assignment").empty());
}

TEST_F (MidiLearnMenuTest, MappedOffersRelearnRemoveAndTicksItsRangeAndController)
{
    // The numbers are picked to tick one item in each submenu: 0.25 to 0.75 upright is the centre
    // choice, and 74 is among the quick controllers.
    table().assignMidiCc (74, cutoff, 0.25f, 0.75f, false);
    const auto menu = build();
    EXPECT_EQ (tyvtest::menuTexts (menu), (std::vector<juce::String> { title(), "Re-Learn MIDI CC (Current: CC 74)", "Remove CC Assignment",
                                                                       "Min/Max Range & Direction", "Quick CC Assignment" }));
    EXPECT_EQ (ticked (menu, "Min/Max Range & Direction"), std::vector<juce::String> { "Center Range (25% -> 75%)" });
    EXPECT_EQ (ticked (menu, "Quick CC Assignment"), std::vector<juce::String> { "Filter Cutoff / Timbre (CC 74)" });

    // Another controller of the same parameter (as a restored state may
    // hold): the lowest is the one shown.
    auto state = juce::parseXML (R"(<MIDILearnState>
        <Mapping cc="40" paramID="SYNTH_VCF_CUTOFF" min="0" max="1" inv="0"/>
        <Mapping cc="9" paramID="SYNTH_VCF_CUTOFF" min="0" max="0.5" inv="0"/>
    </MIDILearnState>)");
    // Loading replaces what the table held, so the parameter now has controllers 40 and 9. The XML
    // names 40 first, which shows that the number decides and not the order of the entries. The
    // ticked range is controller 9's as well, 0 to 0.5, and not the full range of 40.
    table().fromXml (*state);
    EXPECT_TRUE (menuItem (build(), "Re-Learn MIDI CC (Current: CC 9)").enabled);
    EXPECT_EQ (ticked (build(), "Min/Max Range & Direction"), std::vector<juce::String> { "Lower Half (0% -> 50%)" });
}

TEST_F (MidiLearnMenuTest, WaitingShowsTheDisabledLineAndCancel)
{
    EXPECT_TRUE (choose (Menu::learnId)) << "the learn banner must appear at once";
    EXPECT_TRUE (table().isLearnArmed());
    EXPECT_EQ (table().getPendingParamId(), cutoff);

    auto menu = build();
    EXPECT_EQ (tyvtest::menuTexts (menu), (std::vector<juce::String> { title(), ">> Waiting for MIDI CC... (move a hardware knob or fader)",
                                                                       "Cancel MIDI Learn", "Quick CC Assignment" }));
    EXPECT_FALSE (menuItem (menu, ">> Waiting for MIDI CC... (move a hardware knob or fader)").enabled);
    // Another control does not wait.
    EXPECT_TRUE (menuItem (build (resonance), "Learn MIDI CC").enabled);

    // A mapped parameter that waits for a new controller keeps its removal and ranges.
    table().assignMidiCc (1, cutoff, 0.0f, 1.0f, false);
    // Armed after the assignment, so that the binding and the pending learn surely exist together
    // when the menu is built.
    table().learn (cutoff);
    EXPECT_EQ (tyvtest::menuTexts (build()),
               (std::vector<juce::String> { title(), ">> Waiting for MIDI CC... (move a hardware knob or fader)", "Cancel MIDI Learn",
                                            "Remove CC Assignment", "Min/Max Range & Direction", "Quick CC Assignment" }));

    // Cancelling ends the wait and nothing else: the binding to CC 1 is still there, so the next
    // menu offers to learn it again.
    EXPECT_TRUE (choose (Menu::cancelId));
    EXPECT_FALSE (table().isLearnArmed());
    EXPECT_TRUE (table().getPendingParamId().isEmpty());
    EXPECT_TRUE (menuItem (build(), "Re-Learn MIDI CC (Current: CC 1)").enabled);

    // Learning for one control replaces a pending learn of another.
    choose (Menu::learnId, resonance);
    choose (Menu::learnId, cutoff);
    EXPECT_EQ (table().getPendingParamId(), cutoff);
}

TEST_F (MidiLearnMenuTest, TheTitleFallsBackToTheIdOfAnUnknownParameter)
{
    // No parameter has this ID, so there is no name to show, and building the state must cope with
    // that.
    EXPECT_EQ (menuItems (build ("NO_SUCH_PARAMETER"))[0].text, "MIDI Learn: NO_SUCH_PARAMETER");
}

// A plain TEST is enough, since isRangeTicked works from an index and a mapping and needs no
// processor or editor.
TEST (MidiLearnRangeTicks, EachStoredRangeTicksItsItem)
{
    // Inversion is settled before the ends are compared. That is why 1 to 0 without the flag ticks
    // item 1 just as 0 to 1 with it does, and why 0.25 to 0.75 inverted ticks item 1 and not item
    // 4.
    const struct
    {
        float min, max;
        bool invert;
        int ticked; // index into midiLearnRangeChoices, -1 for none
    } cases[] = {
        { 0.0f, 1.0f, false, 0 },   { 0.0f, 1.0f, true, 1 },    { 1.0f, 0.0f, false, 1 }, // stored with its ends swapped
        { 0.0f, 0.5f, false, 2 },   { 0.5f, 1.0f, false, 3 },   { 0.25f, 0.75f, false, 4 },
        { 0.25f, 0.75f, true, 1 }, // any inverted range reads as inverted
        { 0.3f, 0.6f, false, -1 },
    };

    for (const auto& c : cases)
    {
        MidiLearnMapping m;
        m.paramId = cutoff;
        m.min = c.min;
        m.max = c.max;
        m.invert = c.invert;
        // Tries the mapping against every choice, so a second ticked item fails the case too. With
        // ticked at -1 the comparison is false at each index, so 0.3 to 0.6 must tick nothing.
        for (int i = 0; i < numMidiLearnRangeChoices; ++i)
            EXPECT_EQ (Menu::isRangeTicked (i, m), i == c.ticked)
                << c.min << ".." << c.max << (c.invert ? " inverted" : "") << ": " << midiLearnRangeChoices[i].name;
    }
}

TEST_F (MidiLearnMenuTest, QuickAssignmentsTakeTheControllerAndGiveTheFullUprightRange)
{
    const struct
    {
        const char* name;
        const char* before; // a saved MIDILearnState body
        const char* parameter;
        // A CC number, which the loop below turns into the menu's item ID.
        int controller;
        // The complete table after the choice; a leftover binding fails the row.
        Bindings after;
    } cases[] = {
        { "the parameter's old controller is freed",
          R"(<Mapping cc="1" paramID="SYNTH_VCF_CUTOFF" min="0.2" max="0.8" inv="1"/>)", cutoff, 74, { { 74, cutoff } } },
        { "the controller is taken from the parameter it drove",
          R"(<Mapping cc="74" paramID="SYNTH_VCF_RESO" min="0" max="1" inv="0"/>)", cutoff, 74, { { 74, cutoff } } },
        { "other bindings stay", R"(<Mapping cc="16" paramID="SYNTH_VCF_RESO" min="0" max="1" inv="0"/>)", cutoff, 1,
          { { 1, cutoff }, { 16, resonance } } },
        { "every controller of the parameter is freed",
          R"(<Mapping cc="3" paramID="SYNTH_VCF_CUTOFF"/><Mapping cc="9" paramID="SYNTH_VCF_CUTOFF"/>)", cutoff, 19, { { 19, cutoff } } },
        { "choosing its own controller again keeps it", R"(<Mapping cc="11" paramID="SYNTH_VCF_CUTOFF" min="0.5" max="1" inv="0"/>)",
          cutoff, 11, { { 11, cutoff } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The rows share one table, and each relies on fromXml clearing what the row before it
        // left. The third row leaves CC 16 on the resonance, for instance, while the fourth
        // expects CC 19 and nothing else.
        table().fromXml (*juce::parseXML (juce::String ("<MIDILearnState>") + c.before + "</MIDILearnState>"));

        // A quick item's ID is firstQuickId plus its position in quickControllers, so the position
        // is looked up by CC number. If the number is not in that list, item stays at -1 and the
        // assertion ends the test before anything is chosen.
        int item = -1;
        for (int i = 0; i < (int) std::size (Menu::quickControllers); ++i)
            if (Menu::quickControllers[i].cc == c.controller)
                item = Menu::firstQuickId + i;
        ASSERT_GE (item, 0);
        EXPECT_FALSE (choose (item, c.parameter)) << "a quick assignment does not repaint the editor";

        EXPECT_EQ (bindingsOf (table()), c.after);
        // The saved range must not survive: not the inverted 0.2 to 0.8 of the first row, nor the
        // 0.5 to 1 of the last, where the controller itself stays the same.
        const auto m = table().getMapping (c.controller);
        EXPECT_EQ (m.min, 0.0f);
        EXPECT_EQ (m.max, 1.0f);
        EXPECT_FALSE (m.invert);
        EXPECT_EQ (ticked (build (c.parameter), "Quick CC Assignment").size(), 1u);
    }
}

TEST_F (MidiLearnMenuTest, RemoveAndRangesTouchEveryControllerOfTheParameter)
{
    // Two controllers for the cutoff, saved without a range, and one for the resonance with a
    // range of its own.
    table().fromXml (*juce::parseXML (R"(<MIDILearnState>
        <Mapping cc="3" paramID="SYNTH_VCF_CUTOFF"/><Mapping cc="9" paramID="SYNTH_VCF_CUTOFF"/>
        <Mapping cc="4" paramID="SYNTH_VCF_RESO" min="0.5" max="0.6" inv="1"/>
    </MIDILearnState>)"));

    EXPECT_FALSE (choose (Menu::firstRangeId + 3)); // upper half
    for (int cc : { 3, 9 })
    {
        EXPECT_EQ (table().getMapping (cc).min, 0.5f);
        EXPECT_EQ (table().getMapping (cc).max, 1.0f);
    }
    EXPECT_EQ (table().getMapping (4).min, 0.5f);

    // Frees controllers 3 and 9 in one go, while the resonance keeps CC 4.
    EXPECT_TRUE (choose (Menu::removeId));
    EXPECT_EQ (bindingsOf (table()), (Bindings { { 4, resonance } }));
    EXPECT_EQ (table().getMapping (3).max, 1.0f) << "a removed controller returns to the full range";
    EXPECT_EQ (tyvtest::menuTexts (build()), (std::vector<juce::String> { title(), "Learn MIDI CC", "Quick CC Assignment" }));

    // Dismissing, unknown items and an empty ID change nothing.
    for (int item : { 0, -1, (int) Menu::waitingId, Menu::firstRangeId + numMidiLearnRangeChoices, 99 })
        EXPECT_FALSE (choose (item, resonance));
    // The first quick item is the modulation wheel's, CC 1. Without a parameter to bind, it must
    // leave that controller alone.
    EXPECT_FALSE (choose (Menu::firstQuickId, {}));
    EXPECT_EQ (bindingsOf (table()), (Bindings { { 4, resonance } }));
    EXPECT_FALSE (table().isLearnArmed());
}

TEST_F (MidiLearnMenuTest, AnInvertedRangeReachesTheEngine)
{
    tyvtest::prepareProcessor (*processor);
    // This order matters: a range goes to the controllers the parameter already has, and a quick
    // assignment puts the range back to full and upright. The other way round, the inversion would
    // be lost.
    choose (Menu::firstQuickId + 3); // expression, CC 11
    choose (Menu::firstRangeId + 1); // inverted

    // Sends one controller message at the start of a 512-sample block and reads the engine once
    // the block is done, so the whole way from MIDI input to engine is covered. Controller 11 here
    // has to match the quick item chosen above.
    const auto play = [this] (int value) {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 11, value), 0);
        processor->processBlock (buffer, midi);
        return tyvtest::engineValue (*processor, cutoff);
    };

    // The cutoff knob's scale is 0..10: the pedal down closes it, up opens it.
    EXPECT_NEAR (play (127), 0.0f, 0.01f);
    EXPECT_NEAR (play (0), 10.0f, 0.01f);
    // Inverted, a value v gives (127 - v) / 127 of the scale, so 32 gives 95 / 127 of 10, about
    // 7.48. The two ends alone would not show that the line between them is straight.
    EXPECT_NEAR (play (32), 10.0f * 95.0f / 127.0f, 0.01f);
}

TEST_F (MidiLearnMenuTest, ARightPressFindsTheBoundControlAroundThePressedPart)
{
    auto knob = tyvtest::boundControl<juce::Slider> (*editor, cutoff);
    knob->setBounds (100, 100, 40, 40);
    // Has no ID of its own at first, so the search must climb to the knob. Declared after the
    // knob, it is destroyed first and takes itself out of its parent.
    juce::Component inner; // a part inside the control, as a slider's text box is
    knob->addAndMakeVisible (inner);

    const auto right = [] (juce::Component& c) { return tyvtest::rightClickAt (c, { 1.0f, 1.0f }); };
    EXPECT_EQ (Menu::learnTargetFor (right (*knob), *editor), knob.get());
    EXPECT_EQ (Menu::learnTargetFor (right (inner), *editor), knob.get());
    EXPECT_EQ (Menu::learnTargetFor (tyvtest::mouseAt (*knob, { 1.0f, 1.0f }), *editor), nullptr) << "a left press opens no menu";

    // Unbound components, the canvas, and a control with an empty ID open nothing.
    EXPECT_EQ (Menu::learnTargetFor (right (editor->content), *editor), nullptr);
    // An oscillator tab uses the right click to switch its oscillator, so it must not open this
    // menu as well.
    EXPECT_EQ (Menu::learnTargetFor (right (editor->oscTabs[1]), *editor), nullptr);
    auto empty = tyvtest::boundControl<juce::Slider> (*editor, "");
    EXPECT_EQ (Menu::learnTargetFor (right (*empty), *editor), nullptr);
    // The nearest carrier decides: an empty ID inside a bound control opens nothing.
    inner.getProperties().set ("paramID", "");
    // Before, the part lacked the property and was passed over; now it has one, though empty, and
    // the search ends there without reaching the knob.
    EXPECT_EQ (Menu::learnTargetFor (right (inner), *editor), nullptr);
}

TEST_F (MidiLearnMenuTest, TheOscilloscopeKeepsItsRightClicks)
{
    auto knob = tyvtest::boundControl<juce::Slider> (*editor, cutoff);
    ASSERT_NE (editor->scopePage, nullptr);
    // Carries a valid ID, so nothing but its place inside the scope page can explain why it gets
    // no menu.
    juce::Component insideScope;
    insideScope.getProperties().set ("paramID", resonance);
    editor->scopePage->addAndMakeVisible (insideScope);

    EXPECT_EQ (Menu::learnTargetFor (tyvtest::rightClickAt (insideScope, {}), *editor), nullptr);
    EXPECT_EQ (Menu::learnTargetFor (tyvtest::rightClickAt (*editor->scopePage, {}), *editor), nullptr);

    // While the page is open, even a bound control outside it gets no menu; closing the page gives
    // it back.
    editor->setScopePageVisible (true);
    EXPECT_EQ (Menu::learnTargetFor (tyvtest::rightClickAt (*knob, {}), *editor), nullptr);
    editor->setScopePageVisible (false);
    EXPECT_EQ (Menu::learnTargetFor (tyvtest::rightClickAt (*knob, {}), *editor), knob.get());
}

TEST_F (MidiLearnMenuTest, ALeftPressOnAKnobTargetsTheBubbleAndRestartsMutation)
{
    auto knob = tyvtest::boundControl<juce::Slider> (*editor, cutoff);
    // The bubble depends on this style, as the linear slider further down shows.
    knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob->setBounds (222, 122, 34, 34);

    processor->mutateParameters (0.18f);
    ASSERT_TRUE (processor->mutateSnapshotTaken);

    // Goes straight to the editor's handler with an event made for the knob, at the middle of its
    // 34 by 34 area.
    editor->mouseDown (tyvtest::mouseAt (*knob, { 17.0f, 17.0f }));
    EXPECT_EQ (editor->content.bubbleTarget.getComponent(), knob.get());
    EXPECT_EQ (editor->content.bubbleHoldTicks, 0);
    EXPECT_FALSE (processor->mutateSnapshotTaken);
    EXPECT_FALSE (table().isLearnArmed());

    // A linear slider restarts mutation too, but shows no bubble.
    editor->content.bubbleTarget = nullptr;
    // Sets the flag again, as the target was cleared above, so that the checks below see what the
    // linear slider's press does and not what the knob's press left.
    processor->mutateParameters (0.18f);
    auto linear = tyvtest::boundControl<juce::Slider> (*editor, "ARP_MODE");
    linear->setSliderStyle (juce::Slider::LinearHorizontal);
    editor->mouseDown (tyvtest::mouseAt (*linear, { 2.0f, 2.0f }));
    EXPECT_EQ (editor->content.bubbleTarget.getComponent(), nullptr);
    EXPECT_FALSE (processor->mutateSnapshotTaken);
}

namespace
{
// Every button of the editor that carries a parameter, wherever it is parented.
void collectBoundButtons (juce::Component& parent, std::vector<juce::Button*>& found)
{
    // Goes down through every child, bound buttons included, and adds to found without clearing
    // it. The ID is read as text, so a button without the property and one with an empty ID are
    // both left out.
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child))
            if (button->getProperties()["paramID"].toString().isNotEmpty())
                found.push_back (button);
        collectBoundButtons (*child, found);
    }
}

// A press and its release, as the button itself receives them.
void click (juce::Button& button, const juce::MouseEvent& press)
{
    // The calls go through the base class, where the mouse callbacks are public; juce::Button
    // declares its own protected.
    juce::Component& target = button;
    target.mouseDown (press);
    target.mouseUp (press);
}
} // namespace

TEST_F (MidiLearnMenuTest, ARightClickOnABoundButtonOpensItsMenuWithoutFlippingIt)
{
    std::vector<juce::Button*> buttons;
    collectBoundButtons (*editor, buttons);
    // With no buttons the loop below would pass without checking anything.
    ASSERT_FALSE (buttons.empty());

    for (auto* button : buttons)
    {
        const auto id = button->getProperties()["paramID"].toString();
        SCOPED_TRACE (id.toStdString());
        button->setVisible (true); // a hidden button takes no press
        // The value and the button's look are both noted, since a press could change one without
        // the other.
        auto& p = parameter (id);
        const float before = p.getValue();
        const bool shown = button->getToggleState();
        const auto centre = button->getLocalBounds().getCentre().toFloat();

        const auto right = tyvtest::rightClickAt (*button, centre);
        EXPECT_EQ (Menu::learnTargetFor (right, *editor), button);
        click (*button, right);
        EXPECT_EQ (p.getValue(), before);
        EXPECT_EQ (button->getToggleState(), shown);

        click (*button, tyvtest::mouseAt (*button, centre));
        EXPECT_NE (p.getValue(), before) << "a left click still flips it";
        EXPECT_NE (button->getToggleState(), shown);

        // Set from the host's side, this does two things: it shows that the button follows a
        // change it did not make, and it leaves the parameter as it was for the buttons still to
        // come.
        p.setValueNotifyingHost (before);
        EXPECT_EQ (button->getToggleState(), shown) << "and it still follows the host";
    }
}
