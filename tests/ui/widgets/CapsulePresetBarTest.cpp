/*
 * Checks how a preset bar splits its width into zones and how a press, a wheel turn or a hover in
 * a zone becomes a callback, a tooltip or a colour. The zone test calls the static zoneAt with
 * plain numbers; the others share a fixture whose 260 px bar counts its callbacks, and hand it
 * made-up mouse events directly. The counters run on through a test, so an expectation builds on
 * the presses before it.
 */
#include "ui/UiTestSupport.h"

#include "ui/widgets/CapsulePresetBar.h"

namespace
{
using Bar = TyvUI::CapsulePresetBar;
using tyvtest::mouseAt;

class CapsulePresetBarTest : public tyvtest::UiTest
{
protected:
    // The 260 px width fixes where the right-hand zones start; on another width the x values used
    // by the tests could hit other zones.
    void SetUp() override
    {
        bar.setBounds (0, 0, 260, 28);
        bar.onMenu = [this] { ++menus; };
        bar.onPrevious = [this] { ++previous; };
        bar.onNext = [this] { ++next; };
        bar.onFavourite = [this] { ++favourites; };
    }

    Bar bar;
    int menus = 0, previous = 0, next = 0, favourites = 0;
};
} // namespace

TEST (CapsulePresetBarZones, ZonesAlongTheBar)
{
    struct Row
    {
        float x;
        int width;
        Bar::Zone zone;
    };
    // Library and heart end at fixed x, 32 and 62, while the arrows are measured from the right
    // edge: 260 - 44 = 216 starts previous and 260 - 22 = 238 starts next. A limit belongs to the
    // zone on its right. At width 100 previous would start at 56, but the heart keeps what lies
    // below 62.
    const Row rows[] = {
        { 0.0f, 260, Bar::library },   { 31.9f, 260, Bar::library },  { 32.0f, 260, Bar::heart },
        { 61.9f, 260, Bar::heart },    { 62.0f, 260, Bar::nameZone }, { 215.0f, 260, Bar::nameZone },
        { 216.0f, 260, Bar::previous }, { 237.9f, 260, Bar::previous }, { 238.0f, 260, Bar::next },
        { 259.0f, 260, Bar::next },
        // Narrower than 106 px the heart wins over the arrows.
        { 60.0f, 100, Bar::heart },    { 62.0f, 100, Bar::previous }, { 78.0f, 100, Bar::next },
        { 40.0f, 60, Bar::heart },     { 61.0f, 60, Bar::heart },
    };
    for (const auto& row : rows)
        EXPECT_EQ (Bar::zoneAt (row.x, row.width), row.zone) << row.x << " on " << row.width;
}

TEST_F (CapsulePresetBarTest, ClicksReachTheirCallbacks)
{
    bar.mouseDown (mouseAt (bar, { 31.9f, 14.0f }));
    EXPECT_EQ (menus, 1);
    // The name opens the same menu as the library zone, so the one counter goes on to 2.
    bar.mouseDown (mouseAt (bar, { 62.0f, 14.0f }));
    EXPECT_EQ (menus, 2);
    bar.mouseDown (mouseAt (bar, { 216.0f, 14.0f }));
    EXPECT_EQ (previous, 1);
    bar.mouseDown (mouseAt (bar, { 238.0f, 14.0f }));
    EXPECT_EQ (next, 1);
    bar.mouseDown (mouseAt (bar, { 215.0f, 14.0f }));
    EXPECT_EQ (menus, 3);

    // The heart flips before the owner hears of it.
    bool seen = false;
    bar.onFavourite = [&] { seen = bar.isFavourite; };
    bar.mouseDown (mouseAt (bar, { 32.0f, 14.0f }));
    EXPECT_TRUE (seen);
    EXPECT_TRUE (bar.isFavourite);

    // Without a callback the heart still flips.
    bar.onFavourite = nullptr;
    bar.mouseDown (mouseAt (bar, { 40.0f, 14.0f }));
    EXPECT_FALSE (bar.isFavourite);
    bar.onMenu = nullptr;
    bar.mouseDown (mouseAt (bar, { 100.0f, 14.0f }));
    EXPECT_EQ (menus, 3);
}

TEST_F (CapsulePresetBarTest, WheelStepsOncePerEventPastItsThreshold)
{
    const auto e = mouseAt (bar, { 100.0f, 14.0f }, {});
    // Exactly 0.01 on either axis is still no step; the limit has to be passed, as 0.011 does.
    bar.mouseWheelMove (e, tyvtest::wheel (0.0f, 0.01f));
    bar.mouseWheelMove (e, tyvtest::wheel (-0.01f, 0.0f));
    EXPECT_EQ (previous + next, 0);
    bar.mouseWheelMove (e, tyvtest::wheel (0.0f, 0.011f));
    EXPECT_EQ (previous, 1);
    bar.mouseWheelMove (e, tyvtest::wheel (0.0f, -0.011f));
    EXPECT_EQ (next, 1);
    // Sideways the sign works the other way round: positive x steps on, while positive y steps
    // back.
    bar.mouseWheelMove (e, tyvtest::wheel (0.02f, 0.0f));
    EXPECT_EQ (next, 2);
    bar.mouseWheelMove (e, tyvtest::wheel (-0.02f, -0.5f)); // left and down: the first rule wins
    EXPECT_EQ (previous, 2);
    EXPECT_EQ (next, 2);
}

TEST_F (CapsulePresetBarTest, HoverSetsTheZoneTooltip)
{
    const auto move = [this] (float x) { bar.mouseMove (mouseAt (bar, { x, 14.0f }, {})); };
    move (10.0f);
    EXPECT_EQ (bar.hoverZone, Bar::library);
    EXPECT_EQ (bar.getTooltip(), "Select Preset (Click to open menu or use mouse wheel)");
    move (40.0f);
    EXPECT_EQ (bar.getTooltip(), "Mark as favorite");
    // Clicking the heart does not change the tooltip chosen on entering it.
    bar.mouseDown (mouseAt (bar, { 40.0f, 14.0f }));
    move (41.0f);
    EXPECT_EQ (bar.getTooltip(), "Mark as favorite");
    // Leaving for the name and coming back enters the heart anew, and the text is then chosen from
    // the flipped state.
    move (100.0f);
    move (40.0f);
    EXPECT_EQ (bar.getTooltip(), "Favorite active");
    move (220.0f);
    EXPECT_EQ (bar.getTooltip(), "Previous Preset");
    move (250.0f);
    EXPECT_EQ (bar.getTooltip(), "Next Preset");
    bar.mouseExit (mouseAt (bar, { 300.0f, 14.0f }, {}));
    EXPECT_EQ (bar.hoverZone, Bar::none);
}

TEST_F (CapsulePresetBarTest, DrawsTheHeartAndTheHoveredZoneInAmber)
{
    bar.name = "Warm Analog Pad";
    const auto plain = tyvtest::render (bar, 2.0f);
    bar.isFavourite = true;
    // Set by hand, with no mouse move, so the painting is tested apart from the hover handling.
    bar.hoverZone = Bar::next;
    const auto marked = tyvtest::render (bar, 2.0f);
    tyvtest::saveArtefact (plain, "capsule-bar");
    tyvtest::saveArtefact (marked, "capsule-bar-favourite-next-hovered");

    const auto isAmber = [] (juce::Colour c) { return c.getRed() > 220 && c.getGreen() > 130 && c.getGreen() < 200 && c.getBlue() < 80; };
    // The filled heart at its middle (47, 14), the unfilled one is bare there.
    EXPECT_TRUE (isAmber (tyvtest::pixel (marked, 2 * 47.0f, 2 * 15.0f)));
    EXPECT_LT (tyvtest::brightness (tyvtest::pixel (plain, 2 * 47.0f, 2 * 15.0f)), 0.2f);
    // The next arrow (around 246, 13): white, then amber while hovered.
    EXPECT_GT (tyvtest::brightness (tyvtest::pixel (plain, 2 * 246.0f, 2 * 13.0f)), 0.9f);
    EXPECT_TRUE (isAmber (tyvtest::pixel (marked, 2 * 246.0f, 2 * 13.0f)));
}
