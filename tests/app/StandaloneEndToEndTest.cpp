#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "app/StandaloneProcess.h"
#include "app/X11Windows.h"
#include "ui/UiTestSupport.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

// The standalone program in a real window, played by synthetic mouse and
// key input as a user would: one launch with its own home folder and ALSA
// pointed at a null device (so that the audio callback runs without a sound
// card), a series of steps, each checked on a screenshot that is kept as an
// artefact. Every wait is bounded.

namespace
{
using Clock = std::chrono::steady_clock;

constexpr float designWidth = 1560.0f, designHeight = 720.0f;

void pause (int ms) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); }

bool isDark (juce::Colour c) { return c.getPerceivedBrightness() < 0.2f; }
bool isWarm (juce::Colour c) { return c.getRed() > c.getBlue() + 60 && c.getRed() > 150; }
bool isIvory (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 195 && c.getBlue() > 180; }
bool isWood (juce::Colour c) { return c.getRed() > c.getBlue() + 25 && c.getRed() < 160 && c.getGreen() < c.getRed(); }

class StandaloneEndToEndTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv ("DISPLAY");
        if (display == nullptr || *display == 0)
            GTEST_SKIP() << "needs a display (scripts/test.sh starts one)";
        if (! x.isOpen() || ! x.canFakeInput())
            GTEST_SKIP() << "the display offers no synthetic input (XTEST)";

        home = juce::File::createTempFile ("tyvessa-e2e");
        ASSERT_TRUE (home.createDirectory());
        home.getChildFile (".config").createDirectory();
        // ALSA's null device takes every block at once: the program's audio
        // callback runs (faster than real time, busy) without a sound card.
        ASSERT_TRUE (home.getChildFile (".asoundrc").replaceWithText ("pcm.!default {\n    type null\n}\n"));
    }

    void TearDown() override
    {
        program.reset();
        home.deleteRecursively();
    }

    // Starts the program and waits for its window to show the faceplate.
    void launch()
    {
        program = std::make_unique<tyvtest::StandaloneProcess>();
        ASSERT_TRUE (program->start ({ { "HOME", home.getFullPathName().toStdString() },
                                       { "XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toStdString() } }));

        for (const auto end = Clock::now() + std::chrono::seconds (20); window == 0 && Clock::now() < end;)
        {
            pause (100);
            ASSERT_TRUE (program->isRunning()) << "the program ended before showing its window";
            window = x.findWindow ((long) program->id(), "Tyvessa");
        }
        ASSERT_NE (window, 0ul) << "no window appeared";

        // Mapped before it is painted: look until the faceplate shows.
        ASSERT_TRUE (waitFor ([this] (const juce::Image& image) { return tyvtest::showsTheFaceplate (image) && ! editor.isEmpty(); }, 15000))
            << "the faceplate never showed";
    }

    juce::Image grab()
    {
        const auto capture = x.capture (window);
        shot = capture.isEmpty() ? juce::Image() : tyvtest::toImage (capture);
        if (shot.isValid())
            editor = findEditor (shot);
        return shot;
    }

    // The editor inside the window, found by the wooden cheeks that run down
    // both sides of the faceplate; empty when they cannot be seen.
    static juce::Rectangle<int> findEditor (const juce::Image& image)
    {
        const auto wood = [&image] (int px, int py) { return isWood (image.getPixelAt (px, py)); };
        const int w = image.getWidth(), h = image.getHeight(), row = h - 40;
        int left = 0, right = w - 1;
        while (left < w / 4 && ! wood (left, row))
            ++left;
        while (right > w * 3 / 4 && ! wood (right, row))
            --right;
        const int column = left + 20;
        int top = 0, bottom = h - 1;
        while (top < h / 4 && ! wood (column, top))
            ++top;
        while (bottom > h * 3 / 4 && ! wood (column, bottom))
            --bottom;
        if (left >= w / 4 || right <= w * 3 / 4 || top >= h / 4 || bottom <= h * 3 / 4)
            return {};
        return { left, top, right - left + 1, bottom - top + 1 };
    }

    // Polls the window until `ready` holds for a screenshot, within `limitMs`.
    bool waitFor (const std::function<bool (const juce::Image&)>& ready, int limitMs)
    {
        for (const auto end = Clock::now() + std::chrono::milliseconds (limitMs); Clock::now() < end; pause (80))
            if (grab().isValid() && ready (shot))
                return true;
        return false;
    }

    // Window pixel of a point of the design canvas.
    juce::Point<int> toWindow (float designX, float designY) const
    {
        return { editor.getX() + juce::roundToInt (designX * (float) editor.getWidth() / designWidth),
                 editor.getY() + juce::roundToInt (designY * (float) editor.getHeight() / designHeight) };
    }

    juce::Colour at (float designX, float designY) const
    {
        const auto p = toWindow (designX, designY);
        return shot.getPixelAt (p.x, p.y);
    }

    juce::Point<int> toScreen (float designX, float designY)
    {
        int ox = 0, oy = 0;
        x.screenPosition (window, ox, oy);
        return toWindow (designX, designY) + juce::Point<int> (ox, oy);
    }

    void clickDesign (float designX, float designY, int button = 1)
    {
        const auto p = toScreen (designX, designY);
        x.click (p.x, p.y, button);
    }

    void keep (const juce::String& name) { tyvtest::saveArtefact (shot, "e2e-" + name); }

    tyvtest::x11::Connection x;
    juce::File home;
    std::unique_ptr<tyvtest::StandaloneProcess> program;
    unsigned long window = 0;
    juce::Image shot;
    juce::Rectangle<int> editor;
};

// Points of the design canvas: middle C's white key below the black keys,
// C sharp's black key, the Zen button and the cover's chosen swatch.
constexpr float middleCx = 630.0f, middleCy = 670.0f, cSharpX = 658.0f, cSharpY = 580.0f;
constexpr float zenButtonX = 944.0f, zenButtonY = 59.0f;
constexpr float swatchDotX = 1386.0f, swatchDotY = 494.0f;

TEST_F (StandaloneEndToEndTest, PlaysAndShowsItsPagesInARealWindow)
{
    launch();
    if (HasFatalFailure())
        return;
    keep ("1-faceplate");

    // A new instance opens its editor at 1540 x 720.
    // Measured on screenshots until the faceplate is painted whole.
    EXPECT_TRUE (waitFor ([this] (const juce::Image&) { return editor.getWidth() == 1540 && editor.getHeight() == 720; }, 5000))
        << editor.toString();

    // The faceplate: wooden cheeks, ivory and black keys, the Zen button's violet.
    EXPECT_TRUE (isWood (at (20.0f, 300.0f))) << tyvtest::describe (at (20.0f, 300.0f));
    EXPECT_TRUE (isWood (at (1540.0f, 300.0f))) << tyvtest::describe (at (1540.0f, 300.0f));
    EXPECT_TRUE (isIvory (at (middleCx, middleCy))) << tyvtest::describe (at (middleCx, middleCy));
    EXPECT_TRUE (isDark (at (cSharpX, cSharpY))) << tyvtest::describe (at (cSharpX, cSharpY));
    const auto zenButton = at (zenButtonX - 25.0f, zenButtonY);
    EXPECT_GT (zenButton.getBlue(), zenButton.getGreen() + 8) << tyvtest::describe (zenButton);

    // A held key sounds through the audio callback, which reports it held,
    // and the key lights; released, it goes dark again.
    {
        const auto key = toScreen (middleCx, middleCy);
        // A loaded machine may start the audio callback late: a press that
        // lit nothing is let go and tried again, a few times at most.
        bool lit = false;
        for (int attempt = 0; attempt < 3 && ! lit; ++attempt)
        {
            x.moveMouse (key.x, key.y);
            pause (60);
            x.pressButton (1);
            lit = waitFor ([this] (const juce::Image&) { return isWarm (at (middleCx, middleCy)); }, 4000);
            if (lit)
                keep ("2-key-held");
            x.releaseButton (1);
        }
        EXPECT_TRUE (lit) << "the held key never lit: " << tyvtest::describe (at (middleCx, middleCy));
        EXPECT_TRUE (waitFor ([this] (const juce::Image&) { return isIvory (at (middleCx, middleCy)); }, 5000))
            << "the released key stayed lit";
    }

    // The Zen button opens the cover over the faceplate and closes it again.
    {
        // Closed, the point shows the faceplate again, whatever it draws there.
        grab();
        const auto faceplateThere = at (swatchDotX, swatchDotY);
        const auto showsFaceplate = [&] (juce::Colour c) {
            return std::abs (c.getRed() - faceplateThere.getRed()) < 24 && std::abs (c.getGreen() - faceplateThere.getGreen()) < 24
                   && std::abs (c.getBlue() - faceplateThere.getBlue()) < 24;
        };
        clickDesign (zenButtonX, zenButtonY);
        const bool open = waitFor ([&] (const juce::Image&) { return at (swatchDotX, swatchDotY).getBrightness() > 0.85f && ! showsFaceplate (at (swatchDotX, swatchDotY)); }, 3000);
        keep ("3-zen");
        EXPECT_TRUE (open) << "no cover: " << tyvtest::describe (at (swatchDotX, swatchDotY));
        // Apart by more than a double-click's time, so that the second click
        // is a click of its own.
        pause (700);
        clickDesign (zenButtonX, zenButtonY);
        EXPECT_TRUE (waitFor ([&] (const juce::Image&) { return showsFaceplate (at (swatchDotX, swatchDotY)); }, 5000))
            << "the cover did not close: " << tyvtest::describe (at (swatchDotX, swatchDotY)) << " where the faceplate showed "
            << tyvtest::describe (faceplateThere);
        keep ("4-zen-closed");
    }

    ASSERT_TRUE (x.requestClose (window));
    EXPECT_EQ (program->waitForExit (std::chrono::seconds (20)), 0) << "the program did not close cleanly";
}
} // namespace
