/*
 * Opens the save dialog from an editor on the desktop, closes the editor underneath it, and checks
 * that no modal component is left and that no preset was added.
 */
#include "ui/editor/EditorTestSupport.h"

// The save dialog in a real window closes with the editor instead of
// reaching a browser that is gone.

namespace
{
class SaveDialogWindowTest : public tyvtest::EditorTest
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "opens a dialog window: needs a display";

        EditorTest::SetUp();
        auto& e = open();
        e.addToDesktop (0);
        e.setVisible (true);
        pump (200);
        browser = e.getPresetBrowser();
        ASSERT_NE (browser, nullptr);
    }

    static void pump (int milliseconds) { tyvtest::runMessageLoop (milliseconds); }

    TyvUI::PresetBrowserComponent* browser = nullptr;
};

TEST_F (SaveDialogWindowTest, ClosingTheEditorClosesAnOpenDialog)
{
    const int size = processor->presetLibrary.size();
    browser->showSavePresetDialog();
    ASSERT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    close();
    // A modal component's dismissal reaches its callback through the message loop, so the loop
    // runs before the checks. `browser` points into the closed editor and must not be used from
    // here on.
    pump (200);

    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (processor->presetLibrary.size(), size);
}
} // namespace
