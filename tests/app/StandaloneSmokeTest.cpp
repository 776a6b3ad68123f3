#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "app/StandaloneProcess.h"
#include "app/X11Windows.h"
#include "ui/UiTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <thread>

// Starts the built standalone program on the test display, waits for its
// window, keeps a screenshot of it and closes it through the window manager's
// close request. Every wait is bounded, so a program that hangs fails the
// test rather than stalling the suite.

namespace
{
using Clock = std::chrono::steady_clock;
using tyvtest::showsTheFaceplate;
using tyvtest::toImage;

class StandaloneSmokeTest : public testing::Test
{
protected:
    bool start() { return program.start(); }
    int waitForExit (std::chrono::seconds limit) { return program.waitForExit (limit); }

    tyvtest::StandaloneProcess program;
};
} // namespace

TEST_F (StandaloneSmokeTest, OpensShowsTheFaceplateAndClosesOnRequest)
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        GTEST_SKIP() << "needs a display (scripts/test.sh starts one)";

    tyvtest::x11::Connection x;
    ASSERT_TRUE (x.isOpen()) << "cannot reach display " << display;
    ASSERT_TRUE (start()) << TYVESSA_STANDALONE_PATH;

    unsigned long window = 0;
    for (const auto end = Clock::now() + std::chrono::seconds (30); window == 0 && Clock::now() < end;)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        ASSERT_EQ (program.isRunning(), true) << "the program ended before showing its window";
        window = x.findWindow ((long) program.id(), "Tyvessa");
    }
    ASSERT_NE (window, 0ul) << "no window appeared";

    // The window is mapped before it is painted: look until the faceplate shows.
    juce::Image shot;
    for (const auto end = Clock::now() + std::chrono::seconds (20); Clock::now() < end;)
    {
        const auto capture = x.capture (window);
        if (! capture.isEmpty())
        {
            shot = toImage (capture);
            if (showsTheFaceplate (shot))
                break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    ASSERT_TRUE (shot.isValid()) << "the window could not be read";
    tyvtest::saveArtefact (shot, "standalone-window");

    // A new instance opens its editor at 1540 x 720 below the title bar.
    EXPECT_GE (shot.getWidth(), 1540);
    EXPECT_GT (shot.getHeight(), 720);
    EXPECT_TRUE (showsTheFaceplate (shot)) << tyvtest::describe (shot.getPixelAt (20, shot.getHeight() - 40)) << " "
                                           << tyvtest::describe (shot.getPixelAt (shot.getWidth() / 2, shot.getHeight() - 120));

    ASSERT_TRUE (x.requestClose (window));
    EXPECT_EQ (waitForExit (std::chrono::seconds (30)), 0) << "the program did not close cleanly";
}
