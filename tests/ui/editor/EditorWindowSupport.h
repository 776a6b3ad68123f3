#pragma once

#include "ui/editor/EditorTestSupport.h"

// The editor in a real window, as a host shows it. Needs a display (the
// test script starts a virtual one); without one the tests are skipped.
namespace tyvtest
{
class EditorWindowTest : public EditorTest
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
        // A menu closes itself while its application has no focus, as it
        // does when the user switches away.
        e.toFront (true);
        pump (300);
    }

    // Runs the message loop for a while, so that windows map and menus show.
    // Not JUCE's runDispatchLoop: once it is stopped, the message manager
    // refuses every message posted after (timers, asynchronous calls) for
    // the rest of the test.
    static void pump (int milliseconds) { runMessageLoop (milliseconds); }

    // Runs the message loop until a menu shows (at most half a second), and
    // no longer: a menu left showing closes itself when the window has no focus.
    juce::Component* waitForMenu()
    {
        const auto end = juce::Time::getMillisecondCounter() + 500;
        while (shownMenu() == nullptr && juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        return shownMenu();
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

    // The window with the shown menu drawn where it lies on the screen.
    juce::Image windowWithMenu()
    {
        auto image = snapshot();
        if (auto* menu = shownMenu())
        {
            const auto at = menu->getScreenPosition() - editor->getScreenPosition();
            juce::Graphics g (image);
            g.drawImageAt (menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f), at.x, at.y);
        }
        return image;
    }
};
} // namespace tyvtest
