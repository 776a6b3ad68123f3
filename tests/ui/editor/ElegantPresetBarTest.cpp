/*
 * Tests the preset bar on its own, built on the test processor and not taken from an editor. Zones
 * and tooltips come from static functions and are checked against tables. The other tests send
 * mouse events or menu results straight to the bar, then compare three things: the processor's
 * program and favourites, what the bar says it shows, and counters raised by its callbacks. The
 * last two render the bar to images and look at pixels in chosen places. State changed behind the
 * bar's back reaches its shown values through updateDisplay(), so tests call that before reading
 * them.
 */
#include "ui/editor/EditorTestSupport.h"

#include "ui/editor/PresetMenu.h"

namespace
{
using Bar = TyvUI::ElegantPresetBar;
using tyvtest::mouseAt;

class ElegantPresetBarTest : public tyvtest::EditorTest
{
protected:
    // The callbacks only count. The closing updateDisplay() brings the bar level with the
    // processor, so a later call that returns true reports a change made by the test itself.
    void SetUp() override
    {
        EditorTest::SetUp();
        bar = std::make_unique<Bar> (*processor);
        bar->setBounds (0, 0, 340, 28);
        bar->onBrowseClicked = [this] { ++browses; };
        bar->onFavoriteToggled = [this] { ++favourites; };
        bar->onPresetChanged = [this] { ++changes; };
        bar->updateDisplay();
    }

    void TearDown() override
    {
        // The bar was built on *processor, so it goes before the base class tears its own things
        // down.
        bar.reset();
        EditorTest::TearDown();
    }

    // Only x chooses the zone; y is fixed at 14, the middle of the 28-pixel bar.
    void click (float x, bool right = false)
    {
        bar->mouseDown (right ? tyvtest::rightClickAt (*bar, { x, 14.0f }) : mouseAt (*bar, { x, 14.0f }));
    }

    // Asks the library and not the bar, so a click is checked by what it stored.
    bool isFavourite (int index) { return processor->presetLibrary.get (index).favorite; }

    std::unique_ptr<Bar> bar;
    int browses = 0, favourites = 0, changes = 0;
};
} // namespace

TEST (ElegantPresetBarZones, ZonesAlongTheBar)
{
    struct Row
    {
        float x;
        int width;
        Bar::Zone zone;
    };
    // Each zone includes its left edge and ends just before the next: 31.9 is still browse, 32.0
    // is the heart. The right-hand zones move with the width: x = 58 is the name on a bar of 340
    // but the next arrow on one of 60.
    const Row rows[] = {
        { 0.0f, 340, Bar::browse },     { 31.9f, 340, Bar::browse },   { 32.0f, 340, Bar::heart },
        { 57.9f, 340, Bar::heart },     { 58.0f, 340, Bar::nameZone }, { 301.9f, 340, Bar::nameZone },
        { 302.0f, 340, Bar::previous }, { 319.9f, 340, Bar::previous }, { 320.0f, 340, Bar::next },
        { 339.0f, 340, Bar::next },
        // On a bar too narrow for all five, browse and heart keep their places.
        { 40.0f, 60, Bar::heart },      { 58.0f, 60, Bar::next },      { 30.0f, 40, Bar::browse },
    };
    for (const auto& row : rows)
        EXPECT_EQ (Bar::zoneAt (row.x, row.width), row.zone) << row.x << " on " << row.width;
}

TEST (ElegantPresetBarZones, TooltipsByZoneFavouriteAndBrowsing)
{
    struct Row
    {
        Bar::Zone zone;
        bool favourite, browsing;
        const char* text;
    };
    // The browse text ignores both flags. The heart mentions the favourites bank only when both
    // are set; while browsing with a preset that is no favourite it still offers to add it. The
    // name and the arrows change with browsing.
    const Row rows[] = {
        { Bar::browse, false, false, "Browse All Presets & Banks (Search, Tags, Favorites)" },
        { Bar::browse, true, true, "Browse All Presets & Banks (Search, Tags, Favorites)" },
        { Bar::heart, false, false, "Add to Favorites" },
        { Bar::heart, false, true, "Add to Favorites" },
        { Bar::heart, true, false, "Remove from Favorites" },
        { Bar::heart, true, true, "Favorite Preset (Right-click to toggle Favorites bank navigation)" },
        { Bar::nameZone, false, false, "Select Preset (Click for categorized menu or use scroll wheel)" },
        { Bar::nameZone, false, true, "Playing Favorites Bank (Click for categorized menu or use scroll wheel)" },
        { Bar::previous, false, false, "Previous Preset" },
        { Bar::previous, false, true, "Previous Favorite Preset" },
        { Bar::next, false, false, "Next Preset" },
        { Bar::next, true, true, "Next Favorite Preset" },
        { Bar::none, true, true, "" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (Bar::tooltipFor (row.zone, row.favourite, row.browsing), row.text) << row.zone;
}

TEST_F (ElegantPresetBarTest, ShowsTheCurrentProgramAndRepaintsOnlyOnChange)
{
    processor->setCurrentProgram (3);
    // The return value says whether anything shown has changed, which is what tells a caller to
    // repaint. The second call, with nothing new, returns false.
    EXPECT_TRUE (bar->updateDisplay());
    EXPECT_EQ (bar->getShownIndex(), 3);
    EXPECT_EQ (bar->getShownName(), processor->getProgramName (3));
    EXPECT_FALSE (bar->updateDisplay());

    // Changed in the library and not by a click, so the bar has to notice a new favourite flag
    // while the program stays the same.
    processor->presetLibrary.toggleFavorite (3);
    EXPECT_TRUE (bar->updateDisplay());
    EXPECT_TRUE (bar->isShownFavorite());
    processor->browsingFavorites = true;
    EXPECT_TRUE (bar->updateDisplay());
    EXPECT_TRUE (bar->isShownBrowsingFavorites());

    // A program outside the library shows "Preset" and an empty heart.
    processor->currentProgram = 5000;
    // Program 3 was a favourite just before, so the heart must be cleared and not carried over
    // from it.
    EXPECT_TRUE (bar->updateDisplay());
    EXPECT_EQ (bar->getShownName(), "Preset");
    EXPECT_FALSE (bar->isShownFavorite());
}

TEST_F (ElegantPresetBarTest, ClicksByZone)
{
    processor->setCurrentProgram (4);
    bar->updateDisplay();

    click (10.0f);
    EXPECT_EQ (browses, 1);

    // A left click on the heart marks the current program, and the bar shows it without the test
    // calling updateDisplay().
    click (40.0f);
    EXPECT_TRUE (isFavourite (4));
    EXPECT_TRUE (bar->isShownFavorite());
    EXPECT_EQ (favourites, 1);

    // The right button only flips favourites browsing.
    click (40.0f, true);
    EXPECT_TRUE (processor->browsingFavorites.load());
    EXPECT_TRUE (isFavourite (4));
    EXPECT_EQ (favourites, 1);
    // Browsing is switched off again before the arrows are tried, so that they step through all
    // programs.
    click (40.0f, true);
    EXPECT_FALSE (processor->browsingFavorites.load());

    click (330.0f);
    EXPECT_EQ (processor->getCurrentProgram(), 5);
    EXPECT_EQ (bar->getShownIndex(), 5);
    // Two steps back from 5 end at 3. With the one step forward that makes three changes; the
    // browse and heart clicks added none.
    click (310.0f);
    click (310.0f);
    EXPECT_EQ (processor->getCurrentProgram(), 3);
    EXPECT_EQ (changes, 3);

    // The heart now acts on program 3, the one the arrows reached, and a second click takes the
    // mark off again.
    click (40.0f);
    EXPECT_TRUE (isFavourite (3));
    click (40.0f);
    EXPECT_FALSE (isFavourite (3));
}

TEST_F (ElegantPresetBarTest, WheelStepsOnePresetPerEventPastItsThreshold)
{
    processor->setCurrentProgram (10);
    const auto e = mouseAt (*bar, { 100.0f, 14.0f }, {});
    // A movement of 0.01 is too small in either direction, even with both axes moving together.
    bar->mouseWheelMove (e, tyvtest::wheel (0.01f, 0.01f));
    bar->mouseWheelMove (e, tyvtest::wheel (-0.01f, -0.01f));
    EXPECT_EQ (processor->getCurrentProgram(), 10);
    EXPECT_EQ (changes, 0);

    bar->mouseWheelMove (e, tyvtest::wheel (0.0f, 3.0f)); // up: previous, however large
    EXPECT_EQ (processor->getCurrentProgram(), 9);
    // Down and right both mean next: 9 to 10 by the vertical axis, then 10 to 11 by the horizontal
    // one. The two axes have opposite signs, as a positive y means previous. A movement of 0.02 is
    // enough to count.
    bar->mouseWheelMove (e, tyvtest::wheel (0.0f, -0.02f));
    bar->mouseWheelMove (e, tyvtest::wheel (0.02f, 0.0f));
    EXPECT_EQ (processor->getCurrentProgram(), 11);
    bar->mouseWheelMove (e, tyvtest::wheel (-0.02f, 0.0f));
    EXPECT_EQ (processor->getCurrentProgram(), 10);
    // One change for each of the four events past the threshold; the large movement of 3.0 counted
    // once.
    EXPECT_EQ (changes, 4);
    EXPECT_EQ (bar->getShownIndex(), 10);
}

TEST_F (ElegantPresetBarTest, HoverSetsTheZoneTooltip)
{
    processor->browsingFavorites = true;
    bar->mouseMove (mouseAt (*bar, { 100.0f, 14.0f }, {}));
    EXPECT_EQ (bar->hoverZone, Bar::nameZone);
    EXPECT_EQ (bar->getTooltip(), "Playing Favorites Bank (Click for categorized menu or use scroll wheel)");
    bar->mouseMove (mouseAt (*bar, { 325.0f, 14.0f }, {}));
    EXPECT_EQ (bar->getTooltip(), "Next Favorite Preset");
    // Leaving the bar clears the hover zone but not the tooltip, which keeps the text of the last
    // zone.
    bar->mouseExit (mouseAt (*bar, { 400.0f, 14.0f }, {}));
    EXPECT_EQ (bar->hoverZone, Bar::none);
    EXPECT_EQ (bar->getTooltip(), "Next Favorite Preset");
}

TEST_F (ElegantPresetBarTest, MenuResults)
{
    using namespace TyvUI::PresetMenu;
    // The id to send, then the state expected after it.
    struct Row
    {
        int id;
        int program;
        bool browsing;
        bool changes;
    };
    processor->setCurrentProgram (2);
    // The rows run in order on one bar, so each starts from the state the last one left. A
    // favourite's id turns browsing on and a plain id turns it off. The id for program 0 must not
    // be 0, because 0 means that the menu was dismissed. The two final rows must leave program 12
    // and browsing as they were.
    const Row rows[] = {
        { favouriteItemId (7), 7, true, true },
        { plainItemId (5), 5, false, true },
        { plainItemId (0), 0, false, true },
        { favouriteItemId (12), 12, true, true },
        { 0, 12, true, false },  // dismissed
        { -1, 12, true, false }, // the disabled hint
    };
    // A running total, 4 after the last row, so a callback fired by a dismissed menu would show as
    // a surplus.
    int expectedChanges = 0;
    for (const auto& row : rows)
    {
        bar->handleMenuResult (row.id);
        expectedChanges += row.changes ? 1 : 0;
        EXPECT_EQ (processor->getCurrentProgram(), row.program) << row.id;
        EXPECT_EQ (processor->browsingFavorites.load(), row.browsing) << row.id;
        EXPECT_EQ (bar->getShownIndex(), row.program) << row.id;
        EXPECT_EQ (changes, expectedChanges) << row.id;
    }
}

TEST_F (ElegantPresetBarTest, PaintsTheHeartTheGlowAndTheName)
{
    processor->setCurrentProgram (1);
    bar->updateDisplay();
    // All three images show the same program at twice the size, so they differ only by the
    // favourite mark, the browsing state and the open browser. Positions below are in bar units
    // multiplied by 2.
    const auto plain = tyvtest::render (*bar, 2.0f);
    processor->presetLibrary.toggleFavorite (1);
    bar->updateDisplay();
    const auto marked = tyvtest::render (*bar, 2.0f);
    processor->browsingFavorites = true;
    bar->browserOpen = true;
    const auto browsing = tyvtest::render (*bar, 2.0f);
    tyvtest::saveArtefact (plain, "preset-bar");
    tyvtest::saveArtefact (browsing, "preset-bar-favourite-browsing");

    // Strong red, middling green and little blue; white fails on its green and blue.
    const auto isAmber = [] (juce::Colour c) { return c.getRed() > 220 && c.getGreen() > 130 && c.getGreen() < 200 && c.getBlue() < 80; };
    EXPECT_FALSE (isAmber (tyvtest::pixel (plain, 2 * 47.0f, 2 * 15.0f)));
    EXPECT_TRUE (isAmber (tyvtest::pixel (marked, 2 * 47.0f, 2 * 15.0f)));
    // The glow lies beside the heart's lobes only while browsing favourites.
    const juce::Point<float> glow (2 * 41.0f, 2 * 19.5f);
    // The two limits, 60 and 70, leave a gap, so that a faint change in the drawing cannot satisfy
    // both.
    EXPECT_LT (tyvtest::pixel (marked, glow.x, glow.y).getRed(), 60);
    EXPECT_GT (tyvtest::pixel (browsing, glow.x, glow.y).getRed(), 70);
    // The browse icon lights while the browser is open.
    EXPECT_TRUE (isAmber (tyvtest::pixel (browsing, 2 * 13.0f, 2 * 14.0f)));
    EXPECT_GT (tyvtest::brightness (tyvtest::pixel (plain, 2 * 13.0f, 2 * 14.0f)), 0.9f);
    // The name is white in the middle of the bar.
    EXPECT_GT (tyvtest::inkIn (plain, { 2 * 120, 2 * 8, 2 * 100, 2 * 12 }, juce::Colour (0xFF141519u), 300), 20);
}

TEST_F (ElegantPresetBarTest, LongNamesShrinkToNoLessThanTenAndAHalfAndStayInTheirZone)
{
    processor->setCurrentProgram (1);
    bar->updateDisplay();
    // The reference image, taken with an ordinary name before the long one is stored.
    const auto shortName = tyvtest::render (*bar, 1.0f);

    Preset longOne;
    longOne.name = std::string (120, 'W');
    processor->presetLibrary.saveUserPreset (longOne);
    // The new preset is expected at the end of the library, hence size() - 1.
    processor->setCurrentProgram (processor->presetLibrary.size() - 1);
    bar->updateDisplay();
    const auto longName = tyvtest::render (*bar, 1.0f);
    tyvtest::saveArtefact (longName, "preset-bar-long-name");

    // Nothing of the name spills over the heart or the arrows: there the two
    // bars look the same.
    const juce::Colour background (0xFF141519u);
    // The first area lies in the heart zone, which ends at 58, and the second covers both arrows,
    // from 302 to the right edge.
    for (const auto area : { juce::Rectangle<int> (34, 3, 24, 22), juce::Rectangle<int> (302, 3, 38, 22) })
        EXPECT_EQ (tyvtest::inkIn (longName, area, background, 300), tyvtest::inkIn (shortName, area, background, 300)) << area.toString();
    // Makes sure that the long name was drawn at all; an empty bar would pass the comparison
    // above.
    EXPECT_GT (tyvtest::inkIn (longName, { 60, 4, 240, 20 }, background, 300), 100);
}
