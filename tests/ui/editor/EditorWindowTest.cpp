#include "ui/editor/EditorWindowSupport.h"

// The editor in a real window, as a host shows it: the preset menu opens
// over it with the editor's look, and never outlives the bar or the editor
// that opened it.

namespace
{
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
