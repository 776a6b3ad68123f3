/*
 * Checks the MENU button's popup without showing it. The menu is built from a State read from the
 * editor, items are looked up by caption, and an item's id is passed to the same handler that
 * takes a real choice. A built menu is a snapshot whose ticks and enabled flags do not follow
 * later changes, so the tests build a new one after each action. Effects are read from the editor,
 * the parameters and the undo history.
 */
#include "ui/MenuTestSupport.h"
#include "ui/editor/EditorTestSupport.h"
#include "ui/editor/GlobalMenu.h"

// The MENU button's menu, built as it would open and handled as if chosen.

namespace
{
namespace Menu = TyvUI::GlobalMenu;
using tyvtest::menuItem;
using tyvtest::menuItems;

// Used as the key to find the item, so it has to match the menu's text exactly.
constexpr const char* saturationCaption = "Master Console Saturation (analog glue)";

class GlobalMenuTest : public tyvtest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        open();
    }

    // Reads the editor's state anew at each call, so the result shows the ticks as they are now.
    juce::PopupMenu build() { return Menu::build (Menu::stateOf (*editor), &editor->lookAndFeel); }

    // The zoom captions that are ticked.
    std::vector<juce::String> tickedZooms()
    {
        // Returns all ticked captions and not just the first, so that two ticks at once fail a
        // test. Without the submenu the list is empty, which fails the comparisons too.
        const auto menu = build();
        const auto zoom = menuItem (menu, "Interface Scale / Zoom");
        std::vector<juce::String> ticked;
        if (zoom.subMenu != nullptr)
            for (const auto& item : menuItems (*zoom.subMenu))
                if (item.ticked)
                    ticked.push_back (item.text);
        return ticked;
    }

    // Takes the id a popup would return, including 0 for a dismissed menu.
    void choose (int itemId) { Menu::handle (*editor, itemId); }
};
} // namespace

TEST_F (GlobalMenuTest, ItemsInOrderWithThisPlatformsShortcutModifier)
{
    const auto menu = build();
    std::vector<juce::String> texts;
    // Separators are written as "---" so that their places are compared along with the captions.
    for (const auto& item : menuItems (menu))
        texts.push_back (item.separator ? juce::String ("---") : item.text);

#if JUCE_MAC
    const juce::String undo = "Undo (Cmd+Z)", redo = "Redo (Cmd+Shift+Z)";
#else
    const juce::String undo = "Undo (Ctrl+Z)", redo = "Redo (Ctrl+Shift+Z)";
#endif
    EXPECT_EQ (texts, (std::vector<juce::String> { "TYVESSA / CONTROL", "Interface Scale / Zoom", "---", "POLY-AFTERTOUCH / MPE...", "---",
                                                   "FX Rack View", "Shaper Step Sequencer", "Oscilloscope / Spectrum",
                                                   "Zen Performance Cover", "---", saturationCaption, "---", undo, redo }));
    EXPECT_TRUE (menuItems (menu)[0].header);

    const auto zoom = menuItem (menu, "Interface Scale / Zoom");
    // Has to stop the test here, as the next line follows the pointer.
    ASSERT_NE (zoom.subMenu, nullptr);
    EXPECT_EQ (tyvtest::menuTexts (*zoom.subMenu), (std::vector<juce::String> { "75% (Compact)", "100% (Standard 1080p)", "125% (Comfort)",
                                                                               "150% (2K / 1440p)", "200% (4K Ultra-HD)" }));
}

// The 100 % zoom is 1560 wide and a new window 1540, so the tick cannot depend on an exact match
// of the width.
TEST_F (GlobalMenuTest, ANewInstanceAt1540x720TicksTheStandardZoom)
{
    ASSERT_EQ (editor->getWidth(), 1540);
    ASSERT_EQ (editor->getHeight(), 720);
    EXPECT_EQ (tickedZooms(), std::vector<juce::String> { "100% (Standard 1080p)" });
}

TEST_F (GlobalMenuTest, EachZoomSizesTheWindowAndIsTickedUntilAnotherIsChosen)
{
    // Each size is 1560 by 720 times the zoom: 75 % gives 1170 by 540, 200 % gives 3120 by 1440.
    const struct
    {
        int item;
        int width, height;
    } cases[] = { { 0, 1170, 540 }, { 1, 1560, 720 }, { 2, 1950, 900 }, { 3, 2340, 1080 }, { 4, 3120, 1440 } };

    for (const auto& c : cases)
    {
        choose (Menu::firstZoomId + c.item);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_EQ (processor->uiWidth.load(), c.width) << "the size is saved with the state";
        // A list with one entry: the tick of the zoom chosen before has to be gone.
        EXPECT_EQ (tickedZooms(), std::vector<juce::String> { Menu::zooms[c.item].caption });
    }

    // Resizing by hand keeps the tick of the zoom chosen last.
    choose (Menu::firstZoomId + 2);
    // 2000 is about 128 % of 1560 and matches no zoom step; the height of 923 keeps the same
    // shape, as 720 * 2000 / 1560 is 923.
    editor->setSize (2000, 923);
    EXPECT_EQ (tickedZooms(), std::vector<juce::String> { "125% (Comfort)" });
}

TEST_F (GlobalMenuTest, SaturationIsDisabledWithoutItsParameter)
{
    // A State filled in by hand, because the real processor has the parameter and could not show
    // this case.
    Menu::State state;
    state.hasSaturation = false;
    const auto item = menuItem (Menu::build (state), saturationCaption);
    // Proves that the item was found before its flags are read.
    ASSERT_EQ (item.text, saturationCaption);
    EXPECT_FALSE (item.enabled);
    EXPECT_FALSE (item.ticked);

    // The processor has it.
    EXPECT_TRUE (menuItem (build(), saturationCaption).enabled);
}

TEST_F (GlobalMenuTest, SaturationSetsTheOppositeOfItsTickAsOneUndoStep)
{
    set ("MASTER_CONSOLE", 0.0f);
    const auto offered = menuItem (build(), saturationCaption);
    EXPECT_FALSE (offered.ticked);
    // Setting the value through the test's helper leaves no undo step, so the history is still
    // empty here.
    EXPECT_FALSE (menuItem (build(), Menu::undoCaption()).enabled);

    // Something else switches it on while the menu shows; the choice still
    // means "on", as its tick said.
    set ("MASTER_CONSOLE", 1.0f);
    // Uses the id from the menu built while the switch was off. A plain toggle would turn 1 back
    // to 0; staying at 1 shows that the id itself carries the wanted state.
    choose (offered.id);
    EXPECT_EQ (valueOf ("MASTER_CONSOLE"), 1.0f);

    const auto ticked = menuItem (build(), saturationCaption);
    EXPECT_TRUE (ticked.ticked);
    choose (ticked.id);
    EXPECT_EQ (valueOf ("MASTER_CONSOLE"), 0.0f);

    // The switch was a user's edit: the menu's undo brings it back, redo repeats it.
    ASSERT_TRUE (menuItem (build(), Menu::undoCaption()).enabled);
    // Redo becomes available only after the undo below.
    EXPECT_FALSE (menuItem (build(), Menu::redoCaption()).enabled);
    choose (Menu::undoId);
    EXPECT_EQ (valueOf ("MASTER_CONSOLE"), 1.0f);
    EXPECT_TRUE (menuItem (build(), Menu::redoCaption()).enabled);
    choose (Menu::redoId);
    EXPECT_EQ (valueOf ("MASTER_CONSOLE"), 0.0f);
}

TEST_F (GlobalMenuTest, UndoAndRedoGoThroughTheProcessorsHistory)
{
    auto& cutoff = parameter ("SYNTH_VCF_CUTOFF");
    const float before = cutoff.getValue();
    // The gesture around the change marks it as a user's edit, which is what puts it in the undo
    // history.
    cutoff.beginChangeGesture();
    cutoff.setValueNotifyingHost (0.9f);
    cutoff.endChangeGesture();
    // If the value had been 0.9 already, the undo below would prove nothing.
    ASSERT_NE (before, 0.9f);

    const auto undo = menuItem (build(), Menu::undoCaption());
    EXPECT_TRUE (undo.enabled);
    EXPECT_FALSE (undo.ticked);
    choose (undo.id);
    EXPECT_FLOAT_EQ (cutoff.getValue(), before);
    choose (Menu::redoId);
    EXPECT_FLOAT_EQ (cutoff.getValue(), 0.9f);

    // Host automation is no user's edit: nothing new to undo.
    processor->undoManager.clearUndoHistory();
    cutoff.setValueNotifyingHost (0.1f);
    EXPECT_FALSE (menuItem (build(), Menu::undoCaption()).enabled);
}

TEST_F (GlobalMenuTest, ViewItemsToggleTheirPagesAndTickTheOpenOne)
{
    // The last member points to the editor's flag for the page, so one loop can check all four.
    const struct
    {
        int item;
        const char* caption;
        bool TyvAudioProcessorEditor::*open;
    } views[] = {
        { Menu::fxViewId, "FX Rack View", &TyvAudioProcessorEditor::fxPageOpen },
        { Menu::seqViewId, "Shaper Step Sequencer", &TyvAudioProcessorEditor::seqPageOpen },
        { Menu::scopeViewId, "Oscilloscope / Spectrum", &TyvAudioProcessorEditor::scopePageOpen },
        { Menu::zenViewId, "Zen Performance Cover", &TyvAudioProcessorEditor::zenPageOpen },
    };

    for (const auto& view : views)
    {
        // The page opened in the previous pass is not closed first: choosing another view has to
        // replace it.
        choose (view.item);
        EXPECT_TRUE (editor.get()->*view.open) << view.caption;
        const auto menu = build();
        // Compares addresses within the same array, so a tick is expected on the page just opened
        // and on no other.
        for (const auto& other : views)
            EXPECT_EQ (menuItem (menu, other.caption).ticked, &other == &view) << other.caption << " with " << view.caption << " open";
    }

    // Choosing the open page's item closes it and the faceplate returns.
    choose (Menu::zenViewId);
    EXPECT_FALSE (editor->zenPageOpen);
    EXPECT_TRUE (editor->isPanelVisible());
}

TEST_F (GlobalMenuTest, MpeItemShowsAndHidesTheDrawer)
{
    ASSERT_NE (editor->mpeDrawer, nullptr);
    EXPECT_FALSE (menuItem (build(), "POLY-AFTERTOUCH / MPE...").ticked);

    // The same id opens and closes the drawer, and the tick follows its visibility.
    choose (Menu::mpeDrawerId);
    EXPECT_TRUE (editor->mpeDrawer->isVisible());
    EXPECT_TRUE (menuItem (build(), "POLY-AFTERTOUCH / MPE...").ticked);

    choose (Menu::mpeDrawerId);
    EXPECT_FALSE (editor->mpeDrawer->isVisible());

    // Without a drawer the item does nothing.
    editor->mpeDrawer.reset();
    choose (Menu::mpeDrawerId);
    EXPECT_FALSE (menuItem (build(), "POLY-AFTERTOUCH / MPE...").ticked);
}

TEST_F (GlobalMenuTest, DismissingOrAnUnknownItemChangesNothing)
{
    const auto size = editor->getBounds();
    const float console = valueOf ("MASTER_CONSOLE");
    // 0 is what a dismissed popup returns; the others belong to no item. The checks below cover
    // the three kinds of effect a choice could have: window size, parameter and open page.
    for (int item : { 0, -1, 6, 99, 1000 })
        choose (item);
    EXPECT_EQ (editor->getBounds(), size);
    EXPECT_EQ (valueOf ("MASTER_CONSOLE"), console);
    EXPECT_TRUE (editor->isPanelVisible());
}
