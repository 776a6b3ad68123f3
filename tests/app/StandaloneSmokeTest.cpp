#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "app/X11Windows.h"
#include "ui/UiTestSupport.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

// Starts the built standalone program on the test display, waits for its
// window, keeps a screenshot of it and closes it through the window manager's
// close request. Every wait is bounded, so a program that hangs fails the
// test rather than stalling the suite.

namespace
{
using Clock = std::chrono::steady_clock;

class StandaloneSmokeTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // A program still running after a failure is ended here.
        if (pid > 0 && waitpid (pid, nullptr, WNOHANG) == 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    bool start()
    {
        const std::string path (TYVESSA_STANDALONE_PATH);
        char* argv[] = { const_cast<char*> (path.c_str()), nullptr };
        return posix_spawn (&pid, path.c_str(), nullptr, nullptr, argv, environ) == 0;
    }

    // The program's exit status once it has ended, within `limit`; -1 when it
    // is still running.
    int waitForExit (std::chrono::seconds limit)
    {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end)
        {
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = 0;
                return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
        return -1;
    }

    pid_t pid = 0;
};

juce::Image toImage (const tyvtest::x11::Capture& capture)
{
    juce::Image image (juce::Image::RGB, capture.width, capture.height, false, juce::SoftwareImageType());
    for (int y = 0; y < capture.height; ++y)
        for (int x = 0; x < capture.width; ++x)
            image.setPixelAt (x, y, juce::Colour (capture.argb[(size_t) y * (size_t) capture.width + (size_t) x]));
    return image;
}

// The left wooden cheek of the faceplate, near the bottom of the window where
// no title bar can be: a warm brown.
bool showsTheFaceplate (const juce::Image& image)
{
    const auto wood = image.getPixelAt (20, image.getHeight() - 40);
    const auto panel = image.getPixelAt (image.getWidth() / 2, image.getHeight() - 120);
    return wood.getRed() > wood.getBlue() + 25 && wood.getRed() > 40 && panel.getPerceivedBrightness() < 0.3f;
}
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
        ASSERT_EQ (waitpid (pid, nullptr, WNOHANG), 0) << "the program ended before showing its window";
        window = x.findWindow ((long) pid, "Tyvessa");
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
