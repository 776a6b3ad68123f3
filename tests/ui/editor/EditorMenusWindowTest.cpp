#include "ui/editor/EditorWindowSupport.h"

// The global menu and the MIDI-learn menu as a user opens them in a real
// window: by a click on MENU and by a right click on a bound knob. Both are
// kept as pictures of the window with the menu over it.

namespace
{
using MenusWindowTest = tyvtest::EditorWindowTest;
} // namespace

TEST_F (MenusWindowTest, MenuButtonOpensTheGlobalMenuOverTheWindow)
{
    // What its click runs (the button does not toggle); a posted click
    // would not arrive once the fixture's first message loop has ended.
    ASSERT_NE (editor->menuPageButton.onClick, nullptr);
    editor->menuPageButton.onClick();
    auto* menu = waitForMenu();
    ASSERT_NE (menu, nullptr) << "clicking MENU opened no menu";
    EXPECT_EQ (&menu->getLookAndFeel(), &editor->lookAndFeel);
    // It opens from the button: below it, starting near its left edge.
    const auto button = editor->menuPageButton.getScreenBounds();
    EXPECT_GE (menu->getScreenY(), button.getY());
    EXPECT_LE (std::abs (menu->getScreenX() - button.getX()), 200);
    tyvtest::saveArtefact (windowWithMenu(), "editor-global-menu");

    close();
    pump (200);
    EXPECT_EQ (shownMenu(), nullptr) << "the menu outlived its editor";
}

TEST_F (MenusWindowTest, RightClickOnAKnobOpensItsMidiLearnMenu)
{
    auto* knob = editor->panelControl ("SYNTH_VCF_CUTOFF");
    ASSERT_NE (knob, nullptr);
    ASSERT_TRUE (knob->isShowing());
    processor->midiLearn.assignMidiCc (74, "SYNTH_VCF_CUTOFF", 0.0f, 1.0f, true);

    editor->mouseDown (tyvtest::rightClickAt (*knob, knob->getLocalBounds().getCentre().toFloat()));
    auto* menu = waitForMenu();
    ASSERT_NE (menu, nullptr) << "a right click on the cutoff knob opened no menu";
    EXPECT_EQ (&menu->getLookAndFeel(), &editor->lookAndFeel);
    tyvtest::saveArtefact (windowWithMenu(), "editor-midi-learn-menu");

    // Hiding the editor takes the menu away and chooses nothing.
    editor->setVisible (false);
    pump (200);
    EXPECT_EQ (shownMenu(), nullptr);
    EXPECT_EQ (processor->midiLearn.findController ("SYNTH_VCF_CUTOFF"), 74);
    EXPECT_FALSE (processor->midiLearn.isLearnArmed());
}

TEST_F (MenusWindowTest, RightClicksOnTheOscilloscopeOpenNoLearnMenu)
{
    editor->setScopePageVisible (true);
    auto* knob = editor->panelControl ("TOTAL_VOLUME");
    ASSERT_NE (knob, nullptr);
    editor->mouseDown (tyvtest::rightClickAt (*knob, {}));
    editor->mouseDown (tyvtest::rightClickAt (*editor->scopePage, { 300.0f, 200.0f }));
    EXPECT_EQ (waitForMenu(), nullptr);
}
