#include "ui/editor/EditorWindowSupport.h"
#include "ui/editor/GlobalMenu.h"

// The editor in a real window, as a host shows it: the preset menu opens
// over it with the editor's look, and never outlives the bar or the editor
// that opened it.

namespace
{
namespace Menu = TyvUI::GlobalMenu;

class EditorWindowTest : public tyvtest::EditorWindowTest
{
protected:
    void clickName()
    {
        editor->presetBar.mouseDown (tyvtest::mouseAt (editor->presetBar, { 150.0f, 14.0f }));
        pump (200);
    }
};
} // namespace

TEST_F (EditorWindowTest, PresetMenuOpensWithTheEditorsLookAndGoesWithTheEditor)
{
    clickName();
    auto* menu = shownMenu();
    ASSERT_NE (menu, nullptr) << "clicking the name opened no menu";
    EXPECT_EQ (&menu->getLookAndFeel(), &editor->lookAndFeel);

    close();
    pump (200);
    EXPECT_EQ (shownMenu(), nullptr) << "a menu outlived its editor";
    EXPECT_EQ (processor->getCurrentProgram(), 4) << "closing chose something";
}

TEST_F (EditorWindowTest, HidingTheEditorOrTheBarTakesTheMenuAway)
{
    clickName();
    ASSERT_NE (shownMenu(), nullptr);
    editor->setVisible (false);
    pump (200);
    EXPECT_EQ (shownMenu(), nullptr);

    // Shown again, the window takes the focus back, as a host's would: a
    // menu closes itself while its application has none.
    editor->setVisible (true);
    editor->toFront (true);
    pump (200);
    clickName();
    ASSERT_NE (shownMenu(), nullptr);
    editor->presetBar.setVisible (false);
    pump (200);
    EXPECT_EQ (shownMenu(), nullptr);
    EXPECT_EQ (processor->getCurrentProgram(), 4);
}

// On the screen, no zoom step and no drag makes the window larger than the
// display's user area; the largest zoom gives the largest window that fits.
TEST_F (EditorWindowTest, TheWindowStaysWithinTheScreen)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (editor->getScreenBounds());
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;
    if (area.getWidth() >= TyvAudioProcessorEditor::maxWidth && area.getHeight() >= TyvAudioProcessorEditor::maxHeight)
        GTEST_SKIP() << "the screen has room for the largest zoom";

    const auto withinTheScreen = [&] (const char* what) {
        SCOPED_TRACE (what);
        EXPECT_LE (editor->getWidth(), area.getWidth());
        EXPECT_LE (editor->getHeight(), area.getHeight());
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), TyvAudioProcessorEditor::aspectRatio, 0.003);
        EXPECT_EQ (processor->uiWidth.load(), editor->getWidth());
    };

    Menu::handle (*editor, Menu::firstZoomId + 4); // 200 %
    pump (100);
    withinTheScreen ("zoomed to 200 %");
    EXPECT_TRUE (editor->getWidth() == area.getWidth() || editor->getHeight() >= area.getHeight() - 1)
        << "the largest window that fits";
    // The menu ticks no zoom step that the window does not have.
    EXPECT_FLOAT_EQ (editor->uiScale, (float) editor->getWidth() / 1560.0f);

    Menu::handle (*editor, Menu::firstZoomId + 1); // 100 % fits as it is
    EXPECT_EQ (editor->getWidth(), 1560);
    EXPECT_EQ (editor->getHeight(), 720);
    EXPECT_FLOAT_EQ (editor->uiScale, 1.0f);

    // A corner dragged far past the screen's edge.
    editor->setBoundsConstrained (editor->getBounds().withSize (area.getWidth() + 600, area.getHeight() + 300));
    pump (100);
    withinTheScreen ("dragged past the edge");

    // A window that opened at a size saved on a larger screen is brought
    // within this one when it is placed, as the standalone program places it.
    editor->setSize (TyvAudioProcessorEditor::maxWidth, TyvAudioProcessorEditor::maxHeight);
    editor->setBoundsConstrained (editor->getBounds());
    withinTheScreen ("placed after opening larger than the screen");
}
