/*
 * Covers two small controls that are handed mouse events directly: an oscillator tab that reports
 * presses through callbacks and leaves its state to its owner, and an LFO route toggle that holds
 * its own state. The route is 0 for off, 1 or 2 for the LFOs, and clicks, setRouteState and the
 * menu can change it. The route fixture logs reported states in changes, so a test can tell a
 * silent change from a notified one. Both controls are also rendered at scale 3 and sampled by
 * pixel.
 */
#include "ui/UiTestSupport.h"

#include "ui/widgets/OscTabButton.h"

#include <vector>

namespace
{
using tyvtest::mouseAt;
using tyvtest::pixel;
using tyvtest::rightClickAt;

class OscTabAndRouteToggleTest : public tyvtest::UiTest
{
};
} // namespace

TEST_F (OscTabAndRouteToggleTest, TabLedZoneAndRightClickToggleTheLedElsewhereSelect)
{
    TyvUI::OscTabButton tab ("OSC 2");
    tab.setBounds (0, 0, 90, 26);
    int toggles = 0, selects = 0;
    tab.onLedToggle = [&] { ++toggles; };
    tab.onSelect = [&] { ++selects; };

    tab.mouseDown (mouseAt (tab, { 23.0f, 13.0f }));
    EXPECT_EQ (toggles, 1);
    EXPECT_EQ (selects, 0);
    // The LED zone ends between x 23 and 24, and 24 already selects.
    tab.mouseDown (mouseAt (tab, { 24.0f, 13.0f }));
    EXPECT_EQ (selects, 1);
    // A right-click at x 70, far from the LED, toggles it and leaves the selection alone.
    tab.mouseDown (rightClickAt (tab, { 70.0f, 13.0f }));
    EXPECT_EQ (toggles, 2);
    EXPECT_EQ (selects, 1);

    // The tab never changes its own state.
    EXPECT_TRUE (tab.ledOn);
    EXPECT_FALSE (tab.selected);
    EXPECT_EQ (tab.getTooltip(), "OSC 2 - Click tab to select, click LED indicator to toggle ON/OFF");

    // Without callbacks a click does nothing at all.
    TyvUI::OscTabButton bare ("OSC 1");
    bare.setBounds (0, 0, 90, 26);
    // One press in the LED zone and one beyond it, to reach both unset callbacks; there is nothing
    // to expect but that the test gets through.
    bare.mouseDown (mouseAt (bare, { 5.0f, 13.0f }));
    bare.mouseDown (mouseAt (bare, { 50.0f, 13.0f }));
}

TEST_F (OscTabAndRouteToggleTest, TabDrawsItsLedAndSelection)
{
    TyvUI::OscTabButton tab ("OSC 1");
    tab.setBounds (0, 0, 90, 26);
    // A new tab starts with its LED on and unselected, so this picture also serves as the
    // unselected one for the amber bar.
    const auto ledOn = tyvtest::render (tab, 3.0f);
    tab.ledOn = false;
    const auto ledOff = tyvtest::render (tab, 3.0f);
    tab.ledOn = true;
    tab.selected = true;
    const auto selected = tyvtest::render (tab, 3.0f);
    tyvtest::saveArtefact (ledOn, "osc-tab-led-on");
    tyvtest::saveArtefact (ledOff, "osc-tab-led-off");
    tyvtest::saveArtefact (selected, "osc-tab-selected");

    // The LED at (11.5, 13): orange when on, near black when off.
    const auto lit = pixel (ledOn, 3 * 12.5f, 3 * 14.0f);
    EXPECT_GT (lit.getRed(), 200);
    EXPECT_LT (lit.getBlue(), 120);
    EXPECT_LT (tyvtest::brightness (pixel (ledOff, 3 * 12.5f, 3 * 14.0f)), 0.15f);
    // The selected tab carries its amber bar along the top.
    EXPECT_GT (pixel (selected, 3 * 45.0f, 3 * 1.5f).getRed(), 200);
    EXPECT_LT (tyvtest::brightness (pixel (ledOn, 3 * 45.0f, 3 * 1.8f)), 0.3f);
}

namespace
{
class RouteToggleTest : public OscTabAndRouteToggleTest
{
protected:
    void SetUp() override
    {
        toggle.setBounds (0, 0, 70, 26);
        toggle.onChange = [this] (int state) { changes.push_back (state); };
    }

    TyvUI::LfoRouteToggle toggle;
    std::vector<int> changes;
};
} // namespace

TEST_F (RouteToggleTest, ClicksCycleLfo2OffLfo1WithMatchingTooltips)
{
    EXPECT_EQ (toggle.getRouteState(), 1);
    EXPECT_EQ (toggle.getTooltip(), "LFO Route: LFO 1 active (Click to switch to LFO 2, right-click for menu)");

    // The texts after the first, second and third click from LFO 1; the third closes the circle.
    const juce::String tooltips[] = { "LFO Route: LFO 2 active (Click to turn OFF, right-click for menu)",
                                      "LFO Route: OFF (Click to activate LFO 1, right-click for menu)",
                                      "LFO Route: LFO 1 active (Click to switch to LFO 2, right-click for menu)" };
    for (const auto& tooltip : tooltips)
    {
        toggle.mouseDown (mouseAt (toggle, { 30.0f, 13.0f }));
        EXPECT_EQ (toggle.getTooltip(), tooltip);
    }
    EXPECT_EQ (changes, (std::vector<int> { 2, 0, 1 }));
}

TEST_F (RouteToggleTest, SetStateClampsAndNotifiesOnlyWhenAsked)
{
    toggle.setRouteState (5, juce::sendNotificationSync);
    EXPECT_EQ (toggle.getRouteState(), 2);
    toggle.setRouteState (-1, juce::dontSendNotification);
    EXPECT_EQ (toggle.getRouteState(), 0);
    EXPECT_EQ (toggle.getTooltip(), "LFO Route: OFF (Click to activate LFO 1, right-click for menu)");
    // Already 0, so nothing is reported although a notification is asked for; changes still holds
    // the single 2.
    toggle.setRouteState (0, juce::sendNotificationSync);
    EXPECT_EQ (changes, (std::vector<int> { 2 }));
}

TEST_F (RouteToggleTest, MenuTicksTheCurrentRouteAndItsChoiceIsApplied)
{
    toggle.setRouteState (2, juce::dontSendNotification);
    const auto menu = toggle.buildPopupMenu();
    std::vector<juce::String> texts;
    int ticked = -1;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        texts.push_back (it.getItem().text);
        // Read after the push, so the size is the item's place counted from 1. The ids are
        // therefore 1, 2 and 3, the route state plus one, and 0 stays free for a dismissed menu.
        EXPECT_EQ (it.getItem().itemID, (int) texts.size());
        EXPECT_TRUE (it.getItem().isEnabled);
        if (it.getItem().isTicked)
            ticked = it.getItem().itemID;
    }
    EXPECT_EQ (texts, (std::vector<juce::String> { "OFF", "LFO 1", "LFO 2" }));
    EXPECT_EQ (ticked, 3);

    // Id 3 is state 2, the current one, so choosing it reports nothing.
    toggle.handleMenuResult (3); // the ticked item
    toggle.handleMenuResult (0); // dismissed
    EXPECT_TRUE (changes.empty());
    toggle.handleMenuResult (1);
    EXPECT_EQ (toggle.getRouteState(), 0);
    EXPECT_EQ (changes, (std::vector<int> { 0 }));
}

TEST_F (RouteToggleTest, DrawsTheRouteInItsColourAndANarrowToggleKeepsItsBadge)
{
    const auto isAmber = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 120 && c.getBlue() < 100; };
    const auto isCyan = [] (juce::Colour c) { return c.getRed() < 120 && c.getGreen() > 180 && c.getBlue() > 200; };
    toggle.setBounds (0, 0, 70, 30);
    // At height 30 the LED lies 11.8 above the middle, at y 3.2. The + 2 in the checks below is in
    // device pixels, less than one pixel of the toggle.
    const juce::Point<float> ledAt (11.0f, 15.0f - 11.8f);
    juce::Image images[3];
    for (int state = 0; state < 3; ++state)
    {
        toggle.setRouteState (state, juce::dontSendNotification);
        images[state] = tyvtest::render (toggle, 3.0f);
        tyvtest::saveArtefact (images[state], "lfo-route-" + juce::String (state));
    }
    EXPECT_TRUE (isAmber (pixel (images[1], 3 * ledAt.x + 2, 3 * ledAt.y + 2)));
    EXPECT_TRUE (isCyan (pixel (images[2], 3 * ledAt.x + 2, 3 * ledAt.y + 2)));
    EXPECT_LT (tyvtest::brightness (pixel (images[0], 3 * ledAt.x + 2, 3 * ledAt.y + 2)), 0.15f);
    // The badge outline: amber for LFO 1, cyan for LFO 2 (left edge at 23.5).
    EXPECT_TRUE (isAmber (pixel (images[1], 3 * 23.5f, 3 * 15.0f)));
    EXPECT_TRUE (isCyan (pixel (images[2], 3 * 23.5f, 3 * 15.0f)));

    // 40 px wide: the badge keeps its 36 px and runs past the right edge.
    toggle.setBounds (0, 0, 40, 30);
    toggle.setRouteState (1, juce::dontSendNotification);
    const auto narrow = tyvtest::render (toggle, 3.0f);
    tyvtest::saveArtefact (narrow, "lfo-route-narrow");
    // The badge starts at 23.5 and is 36 wide, so its right outline would fall near 59.5, off the
    // toggle. Squeezed to fit, it would show an amber edge here.
    EXPECT_FALSE (isAmber (pixel (narrow, 3 * 39.5f, 3 * 15.0f))); // the badge's dark face reaches the edge
    // Looks at the last 6 device pixels before the edge at 120: something other than black has to
    // be there, so the check above did not pass on an empty spot.
    EXPECT_GT (tyvtest::inkIn (narrow, { 3 * 38, 3 * 8, 6, 3 * 14 }, juce::Colours::black, 30), 0);
}
