/*
 * Fills six slots, shows the page in an editor on the desktop, runs the message loop so that it
 * can be laid out and painted, and saves a picture. The checks ask only that the page exists and
 * is showing.
 */
#include "ui/editor/EditorTestSupport.h"

#include "ui/fxrack/FXRackViewComponent.h"

// The FX rack page in a real window, with a few modules, kept as a picture.

namespace
{
class FXRackPageWindowTest : public tyvtest::EditorTest
{
protected:
    static void pump (int milliseconds) { tyvtest::runMessageLoop (milliseconds); }
};
} // namespace

TEST_F (FXRackPageWindowTest, ScreenshotWithAFewModules)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "puts a window on screen: needs a display";

    const int types[6] { 0, 1, 12, 35, 43, 44 };
    for (int n = 0; n < 6; ++n)
    {
        set ("FX_SLOT_" + juce::String (n) + "_TYPE", (float) types[n]);
        // Slot 4 alone is switched off, which puts a module in its off state into the picture too.
        set ("FX_SLOT_" + juce::String (n) + "_ON", n == 4 ? 0.0f : 1.0f);
    }
    set ("FX_RACK_ON", 1.0f);

    auto& e = open();
    e.addToDesktop (0);
    e.setVisible (true);
    e.setFxPageVisible (true);
    pump (400);

    auto* page = dynamic_cast<TyvUI::FXRackViewComponent*> (e.fxPage.get());
    ASSERT_NE (page, nullptr);
    EXPECT_TRUE (page->isShowing());
    tyvtest::saveArtefact (snapshot(), "fx-rack-page");
}
