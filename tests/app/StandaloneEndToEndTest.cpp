#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "app/StandaloneProcess.h"
#include "app/X11Windows.h"
#include "ui/UiTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// The standalone program in a real window, played by synthetic mouse and
// key input as a user would: one launch with its own home folder and ALSA
// pointed at a null device (so that the audio callback runs without a sound
// card), a series of steps, each checked on a screenshot that is kept as an
// artefact. Every wait polls with a deadline.

namespace
{
using Clock = std::chrono::steady_clock;

constexpr float designWidth = 1560.0f, designHeight = 720.0f;

void pause (int ms) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); }

bool isDark (juce::Colour c) { return c.getPerceivedBrightness() < 0.2f; }
bool isWarm (juce::Colour c) { return c.getRed() > c.getBlue() + 60 && c.getRed() > 150; }
bool isIvory (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 195 && c.getBlue() > 180; }
bool isWood (juce::Colour c) { return c.getRed() > c.getBlue() + 25 && c.getRed() < 160 && c.getGreen() < c.getRed(); }

bool near (juce::Colour a, juce::Colour b, int tolerance = 24)
{
    return std::abs (a.getRed() - b.getRed()) < tolerance && std::abs (a.getGreen() - b.getGreen()) < tolerance
           && std::abs (a.getBlue() - b.getBlue()) < tolerance;
}

// Points of the design canvas: middle C's white key below the black keys,
// C sharp's black key, the cover's chosen swatch and the menu and Zen
// buttons.
constexpr float middleCx = 630.0f, middleCy = 670.0f, cSharpX = 658.0f, cSharpY = 580.0f;
constexpr float swatchDotX = 1386.0f, swatchDotY = 494.0f;
constexpr float menuButtonX = 944.0f, menuButtonY = 26.0f, zenButtonX = 944.0f, zenButtonY = 59.0f;

// The rectangle every page covers, the scope's plot inside it and a rotary
// knob (the flanger's speed).
const juce::Rectangle<float> pageArea { 47.0f, 82.0f, 1466.0f, 444.0f };
const juce::Rectangle<float> scopePlot { 59.0f, 122.0f, 1442.0f, 372.0f };
const juce::Rectangle<float> knob { 222.0f, 122.0f, 34.0f, 34.0f };

// What a fresh instance's pages paint where the faceplate does not: the FX
// rack's lit power lamp, the sequencer's amber step bars, the scope's chosen
// green swatch, the perform page's lit auto-map button and the cover's
// chosen swatch.
bool isAmberLamp (juce::Colour c)
{
    return c.getRed() > 150 && c.getGreen() > 70 && c.getGreen() < 200 && c.getRed() > c.getGreen() + 50 && c.getBlue() < 90;
}
bool isAmberBar (juce::Colour c) { return c.getRed() > 120 && c.getRed() > c.getGreen() + 40 && c.getGreen() > c.getBlue() + 40; }
bool isScopeGreen (juce::Colour c) { return c.getGreen() > 150 && c.getGreen() > c.getRed() + 100 && c.getBlue() > 100; }
bool isPeach (juce::Colour c) { return c.getRed() > 230 && c.getGreen() > 200 && c.getBlue() > 170 && c.getRed() > c.getBlue() + 25; }
bool isBright (juce::Colour c) { return c.getBrightness() > 0.85f; }

// One page button and where its page shows itself.
struct PageCase
{
    const char* name;
    float buttonX, buttonY;
    float markX, markY;
    bool (*marks) (juce::Colour);
};

const PageCase pages[] = {
    { "fx", 855.0f, 26.0f, 78.0f, 102.0f, isAmberLamp },
    { "seq", 765.0f, 26.0f, 112.0f, 250.0f, isAmberBar },
    { "osc", 855.0f, 59.0f, 1055.0f, 102.0f, isScopeGreen },
    { "perf", 765.0f, 59.0f, 1252.0f, 108.0f, isPeach },
    { "zen", zenButtonX, zenButtonY, swatchDotX, swatchDotY, isBright },
};
constexpr int scopePage = 2;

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
        ASSERT_TRUE (waitFor ([this] { return tyvtest::showsTheFaceplate (shot) && ! editor.isEmpty(); }, 15000))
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

    // Polls the window until `ready` holds for a fresh screenshot, within
    // `limitMs`, keeping the program awake to the input it was given.
    bool waitFor (const std::function<bool()>& ready, int limitMs)
    {
        for (const auto end = Clock::now() + std::chrono::milliseconds (limitMs); Clock::now() < end; pause (80))
        {
            if (grab().isValid() && ready())
                return true;
            x.wake (window);
        }
        return false;
    }

    // Asks the window to close, as the window manager's close button would,
    // and waits for the program to end on its own, within 20 s.
    void closeTheProgram()
    {
        ASSERT_TRUE (x.requestClose (window));
        int status = -1;
        for (int second = 0; second < 20 && status == -1; ++second)
        {
            x.wake (window);
            status = program->waitForExit (std::chrono::seconds (1));
        }
        EXPECT_EQ (status, 0) << "the program did not close cleanly";
    }

    // Polls the program's windows until `ready` holds for the number of
    // windows beside the main one (its pop-up menus), within `limitMs`.
    bool waitForMenus (const std::function<bool (int)>& ready, int limitMs)
    {
        for (const auto end = Clock::now() + std::chrono::milliseconds (limitMs); Clock::now() < end; pause (80))
        {
            int menus = 0;
            for (const auto& w : x.windowsOf ((long) program->id()))
                menus += w.id != window && w.width > 20 && w.height > 20 ? 1 : 0;
            if (ready (menus))
                return true;
            x.wake (window);
        }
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

    void keep (const juce::String& name)
    {
        if (shot.isValid())
            tyvtest::saveArtefact (shot, "e2e-" + name);
    }

    // The faceplate's own look: wooden cheeks, ivory and black keys, the Zen
    // button's violet; at whatever size the editor has.
    void expectTheFaceplate()
    {
        EXPECT_TRUE (isWood (at (20.0f, 300.0f))) << tyvtest::describe (at (20.0f, 300.0f));
        EXPECT_TRUE (isWood (at (1540.0f, 300.0f))) << tyvtest::describe (at (1540.0f, 300.0f));
        EXPECT_TRUE (isIvory (at (middleCx, middleCy))) << tyvtest::describe (at (middleCx, middleCy));
        EXPECT_TRUE (isDark (at (cSharpX, cSharpY))) << tyvtest::describe (at (cSharpX, cSharpY));
        const auto zenButton = at (zenButtonX - 25.0f, zenButtonY);
        EXPECT_GT (zenButton.getBlue(), zenButton.getGreen() + 8) << tyvtest::describe (zenButton);
    }

    // The faceplate's bright artwork under the pages (captions, knob caps,
    // lit switches), as it shows with no page open: a page hides nearly all
    // of it, and once the page is closed it all shows again.
    struct Artwork
    {
        std::vector<juce::Point<float>> points;
        std::vector<juce::Colour> colours;
    };

    Artwork artworkUnderPages() const
    {
        Artwork art;
        for (float py = pageArea.getY() + 8.0f; py < pageArea.getBottom(); py += 10.0f)
            for (float px = pageArea.getX() + 8.0f; px < pageArea.getRight(); px += 10.0f)
                if (const auto c = at (px, py); std::max ({ c.getRed(), c.getGreen(), c.getBlue() }) > 150)
                {
                    art.points.push_back ({ px, py });
                    art.colours.push_back (c);
                }
        return art;
    }

    int showing (const Artwork& art) const
    {
        int count = 0;
        for (size_t i = 0; i < art.points.size(); ++i)
            count += near (at (art.points[i].x, art.points[i].y), art.colours[i]) ? 1 : 0;
        return count;
    }

    bool hidesTheFaceplate (const Artwork& art) const { return showing (art) < (int) art.points.size() / 10; }
    bool showsTheFaceplate (const Artwork& art) const { return showing (art) >= (int) art.points.size() * 49 / 50; }

    // Holds the left button on a design point until `lit` holds; a press
    // that a loaded machine answered with nothing is let go and tried again.
    bool holdUntil (float designX, float designY, const std::function<bool()>& lit)
    {
        const auto key = toScreen (designX, designY);
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            x.moveMouse (key.x, key.y);
            pause (60);
            x.pressButton (1);
            if (waitFor (lit, 4000))
                return true;
            x.releaseButton (1);
            pause (100);
        }
        return false;
    }

    tyvtest::x11::Connection x;
    juce::File home;
    std::unique_ptr<tyvtest::StandaloneProcess> program;
    unsigned long window = 0;
    juce::Image shot;
    juce::Rectangle<int> editor;
};

TEST_F (StandaloneEndToEndTest, PlaysAndShowsItsPagesInARealWindow)
{
    launch();
    if (HasFatalFailure())
        return;
    keep ("1-faceplate");

    // A new instance opens its editor at 1540 x 720.
    // Measured on screenshots until the faceplate is painted whole.
    EXPECT_TRUE (waitFor ([this] { return editor.getWidth() == 1540 && editor.getHeight() == 720; }, 5000)) << editor.toString();
    expectTheFaceplate();
    const auto art = artworkUnderPages();
    ASSERT_GT (art.points.size(), 100u) << "too little of the faceplate's artwork shows";
    const auto artShowing = [&] {
        return std::to_string (showing (art)) + " of " + std::to_string (art.points.size()) + " points of the faceplate show";
    };

    // A held key sounds through the audio callback, which reports it held,
    // and the key lights; released, it goes dark again.
    {
        const bool lit = holdUntil (middleCx, middleCy, [this] { return isWarm (at (middleCx, middleCy)); });
        if (lit)
            keep ("2-key-held");
        x.releaseButton (1);
        EXPECT_TRUE (lit) << "the held key never lit: " << tyvtest::describe (at (middleCx, middleCy));
        EXPECT_TRUE (waitFor ([this] { return isIvory (at (middleCx, middleCy)); }, 5000)) << "the released key stayed lit";
    }

    // Each page button opens its page over the faceplate, and a second click
    // closes it again.
    const auto openPage = [&] (const PageCase& page) {
        clickDesign (page.buttonX, page.buttonY);
        const bool open = waitFor ([&] { return hidesTheFaceplate (art) && page.marks (at (page.markX, page.markY)); }, 10000);
        EXPECT_TRUE (open) << "the " << page.name << " page did not show: " << artShowing() << ", its mark "
                           << tyvtest::describe (at (page.markX, page.markY));
    };
    const auto closePage = [&] (const PageCase& page) {
        // Apart by more than a double-click's time from the click that
        // opened it, so that this is a click of its own.
        pause (700);
        clickDesign (page.buttonX, page.buttonY);
        EXPECT_TRUE (waitFor ([&] { return showsTheFaceplate (art); }, 5000))
            << "the " << page.name << " page did not close: " << artShowing();
    };
    for (const auto& page : pages)
    {
        openPage (page);
        keep (juce::String ("3-page-") + page.name);
        closePage (page);
        keep (juce::String ("3-page-") + page.name + "-closed");
    }

    // With the scope page open, a held key lights and the scope draws the
    // note: the trace leaves the centre line across the plot.
    {
        const auto columnsOffCentre = [this] {
            const auto topLeft = toWindow (scopePlot.getX(), scopePlot.getY());
            const auto bottomRight = toWindow (scopePlot.getRight(), scopePlot.getBottom());
            const int centre = (topLeft.y + bottomRight.y) / 2, margin = (bottomRight.y - topLeft.y) / 12;
            int columns = 0;
            for (int i = 1; i < 40; ++i)
            {
                const int px = topLeft.x + (bottomRight.x - topLeft.x) * i / 40;
                for (int py = topLeft.y + 4; py < bottomRight.y - 4; ++py)
                {
                    const auto c = shot.getPixelAt (px, py);
                    if (std::abs (py - centre) > margin && c.getBrightness() > 0.6f && c.getSaturation() > 0.4f)
                    {
                        ++columns;
                        break;
                    }
                }
            }
            return columns;
        };
        openPage (pages[scopePage]);
        const bool drawn =
            holdUntil (middleCx, middleCy, [&] { return isWarm (at (middleCx, middleCy)) && columnsOffCentre() >= 8; });
        keep ("4-scope-note");
        x.releaseButton (1);
        EXPECT_TRUE (drawn) << "the trace left the centre line in " << columnsOffCentre() << " of 39 columns, the key showed "
                            << tyvtest::describe (at (middleCx, middleCy));
        closePage (pages[scopePage]);
    }

    // A right click on a knob opens the MIDI-learn menu, a window of its own
    // beside the editor; Escape closes it and leaves the knob as it was.
    {
        // The knob's whole square, to see its pointer wherever it stands.
        std::vector<juce::Point<float>> knobPoints;
        for (float py = knob.getY(); py < knob.getBottom(); py += 2.0f)
            for (float px = knob.getX(); px < knob.getRight(); px += 2.0f)
                knobPoints.push_back ({ px, py });
        grab();
        std::vector<juce::Colour> knobBefore;
        for (const auto& p : knobPoints)
            knobBefore.push_back (at (p.x, p.y));
        const auto knobAsBefore = [&] {
            for (size_t i = 0; i < knobPoints.size(); ++i)
                if (! near (at (knobPoints[i].x, knobPoints[i].y), knobBefore[i], 16))
                    return false;
            return true;
        };

        clickDesign (knob.getCentreX(), knob.getCentreY(), 3);
        const bool shown = waitForMenus ([] (int menus) { return menus == 1; }, 10000);
        if (const auto screen = x.captureScreen(); ! screen.isEmpty())
            tyvtest::saveArtefact (tyvtest::toImage (screen), "e2e-5-midi-learn-menu");
        EXPECT_TRUE (shown) << "no menu window appeared";

        x.tapKey ("Escape");
        EXPECT_TRUE (waitForMenus ([] (int menus) { return menus == 0; }, 10000)) << "Escape left the menu open";
        EXPECT_TRUE (waitFor (knobAsBefore, 3000)) << "the knob changed";
        keep ("5-midi-learn-closed");
    }

    // 150 % zoom from the global menu, reached with the keyboard: the zoom
    // submenu is the menu's first item, 150 % the fourth of the submenu.
    {
        int screenWidth = 0, screenHeight = 0;
        x.screenSize (screenWidth, screenHeight);
        if (screenWidth < 2340 + 20 || screenHeight < 1080 + 60)
        {
            closeTheProgram();
            GTEST_SKIP() << "the display (" << screenWidth << " x " << screenHeight << ") is too small for the 150 % zoom";
        }

        // Moved to the screen's top-left first, where the larger window fits.
        x.moveWindow (window, 0, 0);
        EXPECT_TRUE (waitFor ([this] {
            int left = 0, top = 0;
            return x.screenPosition (window, left, top) && left < 40 && top < 60;
        }, 5000)) << "the window stayed where it was";

        clickDesign (menuButtonX, menuButtonY);
        ASSERT_TRUE (waitForMenus ([] (int menus) { return menus == 1; }, 10000)) << "the global menu did not open";
        x.tapKey ("Down");
        x.tapKey ("Right");
        ASSERT_TRUE (waitForMenus ([] (int menus) { return menus == 2; }, 10000)) << "the zoom submenu did not open";
        for (int i = 0; i < 3; ++i)
            x.tapKey ("Down");
        pause (300);
        if (const auto screen = x.captureScreen(); ! screen.isEmpty())
            tyvtest::saveArtefact (tyvtest::toImage (screen), "e2e-6-zoom-menu");
        x.tapKey ("Return");

        EXPECT_TRUE (waitFor ([this] { return editor.getWidth() == 2340 && editor.getHeight() == 1080; }, 10000)) << editor.toString();
        keep ("6-zoom-150");
        expectTheFaceplate();
    }

    closeTheProgram();
}
} // namespace
