#include "ui/editor/EditorTestSupport.h"

// The editor in a real window, as a host shows it: the preset menu opens
// over it with the editor's look, and never outlives the bar or the editor
// that opened it.

namespace
{
class EditorWindowTest : public tyvtest::EditorTest
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "opens windows and menus: needs a display";

        EditorTest::SetUp();
        processor->setCurrentProgram (4);
        auto& e = open();
        e.addToDesktop (0);
        e.setVisible (true);
        pump (300);
    }

    // Runs the message loop for a while, so that windows map and menus show.
    static void pump (int milliseconds)
    {
        juce::Timer::callAfterDelay (milliseconds, [] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
        juce::MessageManager::getInstance()->runDispatchLoop();
    }

    void clickName()
    {
        editor->presetBar.mouseDown (tyvtest::mouseAt (editor->presetBar, { 150.0f, 14.0f }));
        pump (200);
    }

    // The menu window on the desktop, if one is showing.
    juce::Component* shownMenu() const
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        {
            auto* c = juce::Desktop::getInstance().getComponent (i);
            if (c != editor.get() && c->isVisible() && dynamic_cast<juce::TooltipWindow*> (c) == nullptr && c->isShowing())
                return c;
        }
        return nullptr;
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

    editor->setVisible (true);
    clickName();
    ASSERT_NE (shownMenu(), nullptr);
    editor->presetBar.setVisible (false);
    pump (200);
    EXPECT_EQ (shownMenu(), nullptr);
    EXPECT_EQ (processor->getCurrentProgram(), 4);
}
