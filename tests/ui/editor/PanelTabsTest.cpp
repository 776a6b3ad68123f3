/*
 * Presses the faceplate's tabs, waveform screens and LFO route selectors and reads back the
 * parameters they drive, then checks the MPE drawer and a rendered picture. A change made on a
 * widget must be in its parameter as soon as the call returns. A change made to a parameter from
 * outside reaches the screens and selectors in timerCallback, which the cases call by hand instead
 * of waiting for the timer. Values are in the parameter's own units, so waveform 17 reads as 17.0.
 */
#include "ui/editor/EditorTestSupport.h"

#include "ui/widgets/MpeDrawerComponent.h"


// The panel's stand-ins for hidden controls: the oscillator and LFO tabs
// (their LEDs switch oscillators and LFOs), the waveform screens and the
// LFO route selectors, each driving its parameter through the editor.

namespace
{
class PanelTabsTest : public tyvtest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        open();
    }



    // The point 10, 11 lies on the LED. A press further along, such as 50, 11, lands on the rest
    // of the tab and selects it.
    static void clickLed (TyvUI::OscTabButton& tab) { tab.mouseDown (tyvtest::mouseAt (tab, { 10.0f, 11.0f })); }
};

// Takes a range of shades and not one exact colour. White fails on green and blue, a dark
// background on red.
bool isAmber (juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() > 80 && c.getGreen() < 215 && c.getBlue() < 110;
}
} // namespace

TEST_F (PanelTabsTest, OscillatorTabLedSwitchesItsOscillator)
{
    auto& tab = editor->oscTabs[1];
    // Switched on by hand, so that the press has something to switch off whatever the default is.
    set ("SYNTH_VCO2_ON", 1.0f);
    clickLed (tab);
    EXPECT_EQ (valueOf ("SYNTH_VCO2_ON"), 0.0f);
    EXPECT_FALSE (tab.ledOn);
    EXPECT_EQ (editor->selectedOscTab, 0) << "the LED does not select the tab";

    // A right-click anywhere on the tab toggles too.
    tab.mouseDown (tyvtest::rightClickAt (tab, { 50.0f, 11.0f }));
    EXPECT_EQ (valueOf ("SYNTH_VCO2_ON"), 1.0f);
    EXPECT_TRUE (tab.ledOn);
}

TEST_F (PanelTabsTest, ChoosingAnOscillatorTabSwitchesItOn)
{
    // Starts off, so that the value found at the end can only come from choosing the tab.
    set ("SYNTH_VCO3_ON", 0.0f);
    editor->oscTabs[2].mouseDown (tyvtest::mouseAt (editor->oscTabs[2], { 50.0f, 11.0f }));
    EXPECT_EQ (editor->selectedOscTab, 2);
    EXPECT_EQ (valueOf ("SYNTH_VCO3_ON"), 1.0f);
    EXPECT_TRUE (editor->oscTabs[2].ledOn);
    EXPECT_TRUE (editor->waveformScreens[2].isVisible());
    EXPECT_FALSE (editor->waveformScreens[0].isVisible());
}

TEST_F (PanelTabsTest, LfoTabLedSwitchesItsLfo)
{
    for (int k = 0; k < 2; ++k)
    {
        // The first LFO's ID has no number in it, so the two cannot be built from k.
        const juce::String id = k == 0 ? "LFO_ON" : "LFO2_ON";
        set (id, 1.0f);
        clickLed (editor->lfoTabs[k]);
        EXPECT_EQ (valueOf (id), 0.0f) << id;
        EXPECT_FALSE (editor->lfoTabs[k].ledOn) << id;
        clickLed (editor->lfoTabs[k]);
        EXPECT_EQ (valueOf (id), 1.0f) << id;
        EXPECT_TRUE (editor->lfoTabs[k].ledOn) << id;
    }
}

TEST_F (PanelTabsTest, WaveformScreenThreeSetsItsOscillatorsWave)
{
    auto& screen = editor->waveformScreens[2];
    // Synchronous, because the parameter is read in the very next line.
    screen.setWaveformIndex (17, juce::sendNotificationSync);
    EXPECT_EQ (valueOf ("SYNTH_VCO3_WAVE"), 17.0f);
    screen.stepWaveform (-1);
    EXPECT_EQ (valueOf ("SYNTH_VCO3_WAVE"), 16.0f);
    // A popup menu returns 0 when it is dismissed, so the items count from 1: result 48 is
    // waveform 47.
    screen.handleMenuResult (48);
    EXPECT_EQ (valueOf ("SYNTH_VCO3_WAVE"), 47.0f);
    EXPECT_EQ (valueOf ("SYNTH_VCO2_WAVE"), 0.0f) << "the other oscillators keep theirs";

    // A preset that changes it moves the screen at the next tick.
    set ("SYNTH_VCO3_WAVE", 5.0f);
    editor->timerCallback();
    EXPECT_EQ (screen.getWaveformIndex(), 5);
}

struct RouteCase
{
    int oscillator; // 0..2
    int from, to;
    // The switch value expected after the change: 0 when the new route is 0, 1 for routes 1 and 2.
    float lfoOn;
};

void PrintTo (const RouteCase& c, std::ostream* os)
{
    *os << "VCO" << c.oscillator + 1 << " " << c.from << "->" << c.to;
}

class RouteSelectorWrites : public PanelTabsTest, public testing::WithParamInterface<RouteCase>
{
};

TEST_P (RouteSelectorWrites, RouteAndLfoSwitch)
{
    const auto c = GetParam();
    const juce::String prefix = "SYNTH_VCO" + juce::String (c.oscillator + 1);
    set (prefix + "_LFO_ROUTE", (float) c.from);
    // Starts the switch at the opposite of what is expected, so the case cannot pass unless the
    // selector writes it. Going from 0 to 2 expects 1 and therefore starts at 0.
    set (prefix + "_LFO_ON", 1.0f - c.lfoOn);
    editor->timerCallback();
    auto& route = editor->lfoRouteToggles[c.oscillator];
    // The tick above brought the stored route into the selector. If it had not, the change below
    // would start from the wrong state and prove nothing.
    ASSERT_EQ (route.getRouteState(), c.from);

    route.setRouteState (c.to, juce::sendNotification);
    EXPECT_EQ (valueOf (prefix + "_LFO_ROUTE"), (float) c.to);
    EXPECT_EQ (valueOf (prefix + "_LFO_ON"), c.lfoOn);
}

INSTANTIATE_TEST_SUITE_P (Cases, RouteSelectorWrites,
                          testing::Values (RouteCase { 0, 1, 0, 0.0f }, RouteCase { 0, 0, 2, 1.0f },
                                           RouteCase { 1, 2, 1, 1.0f }, RouteCase { 1, 1, 0, 0.0f },
                                           RouteCase { 2, 0, 1, 1.0f }, RouteCase { 2, 1, 2, 1.0f }),
                          [] (const testing::TestParamInfo<RouteCase>& routeCase) {
                              // GoogleTest wants a different name for each case, and the three
                              // numbers together give one: { 0, 0, 2 } becomes Vco1From0To2.
                              const auto& c = routeCase.param;
                              return "Vco" + std::to_string (c.oscillator + 1) + "From" + std::to_string (c.from) + "To"
                                   + std::to_string (c.to);
                          });

TEST_F (PanelTabsTest, TabsScreensAndRoutesCarryNoParamId)
{
    // The MIDI-learn menu finds its target by this property. With it, a right click on an
    // oscillator tab would open the menu as well as switch the oscillator.
    for (auto& tab : editor->oscTabs)
        EXPECT_FALSE (tab.getProperties().contains ("paramID"));
    for (auto& tab : editor->lfoTabs)
        EXPECT_FALSE (tab.getProperties().contains ("paramID"));
    for (auto& screen : editor->waveformScreens)
        EXPECT_FALSE (screen.getProperties().contains ("paramID"));
    for (auto& route : editor->lfoRouteToggles)
        EXPECT_FALSE (route.getProperties().contains ("paramID"));
}

//==============================================================================
TEST_F (PanelTabsTest, MpeDrawerHoldsTheExpressionControlsAndStartsHidden)
{
    auto* drawer = dynamic_cast<TyvUI::MpeDrawerComponent*> (editor->mpeDrawer.get());
    ASSERT_NE (drawer, nullptr);
    EXPECT_EQ (drawer->getParentComponent(), &editor->content);
    EXPECT_FALSE (drawer->isVisible());
    // A hidden drawer has nothing to follow, so its timer must rest; the same is checked again
    // once the close button has hidden it.
    EXPECT_FALSE (drawer->isTimerRunning());
    EXPECT_EQ (drawer->getBounds(), juce::Rectangle<int> (685, 48, 490, 130));

    for (const char* id : { "MPE_ENABLED", "AT_VCF_CUTOFF", "AT_VIBRATO", "AT_CROSS_MOD", "AT_BOWING", "MPE_TIMBRE_CUTOFF" })
    {
        // Looked up through the editor, yet children of the drawer, so they come and go with it.
        auto* control = editor->panelControl (id);
        ASSERT_NE (control, nullptr) << id;
        EXPECT_EQ (control->getParentComponent(), drawer) << id;
    }

    // Shown, it follows the aftertouch; its close button hides it.
    drawer->setVisible (true);
    processor->aftertouchDisplay = 0.6f;
    drawer->timerCallback();
    EXPECT_FLOAT_EQ (drawer->getShownLevel(), 0.6f);
    // Called directly, which closes the drawer at once without running the message loop.
    drawer->getCloseButton().onClick();
    EXPECT_FALSE (drawer->isVisible());
    EXPECT_FALSE (drawer->isTimerRunning());

    // A page closes it as well.
    drawer->setVisible (true);
    editor->setScopePageVisible (true);
    EXPECT_FALSE (drawer->isVisible());
}

//==============================================================================
// The faceplate with the second oscillator's and the second LFO's tabs
// chosen: their tabs lit, their controls shown.
TEST_F (PanelTabsTest, SnapshotWithOsc2AndLfo2Tabs)
{
    // The fixture has already opened an editor. It is closed so that the size and the routes are
    // in place before the next one is built; the pixel positions below count on 1560 by 720 drawn
    // at scale 1.
    close();
    processor->uiWidth = 1560;
    processor->uiHeight = 720;
    set ("SYNTH_VCO1_LFO_ROUTE", 1.0f);
    set ("SYNTH_VCO2_LFO_ROUTE", 2.0f);
    open();
    editor->selectOscTab (1);
    editor->selectLfoTab (1);
    editor->timerCallback();
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    tyvtest::saveArtefact (image, "editor-osc2-lfo2");

    // The amber bar along the top of the chosen tabs only.
    const auto bar = [&] (float x) { return tyvtest::pixel (image, x, 85.0f); };
    // The tabs that were not chosen are sampled too, since a bar across the whole row would
    // satisfy the checks for OSC 2 and LFO 2.
    EXPECT_TRUE (isAmber (bar (726.0f))) << "OSC 2: " << tyvtest::describe (bar (726.0f));
    EXPECT_FALSE (isAmber (bar (644.0f))) << "OSC 1: " << tyvtest::describe (bar (644.0f));
    EXPECT_FALSE (isAmber (bar (808.0f))) << "OSC 3: " << tyvtest::describe (bar (808.0f));
    EXPECT_TRUE (isAmber (bar (441.0f))) << "LFO 2: " << tyvtest::describe (bar (441.0f));
    EXPECT_FALSE (isAmber (bar (377.0f))) << "LFO 1: " << tyvtest::describe (bar (377.0f));

    // The route badge shown is oscillator 2's (LFO 2, cyan), not
    // oscillator 1's (LFO 1, amber).
    const auto badge = tyvtest::pixel (image, 587.0f, 240.0f);
    // Cyan has more blue than red and amber the reverse, so comparing the two tells the badges
    // apart without fixing a shade. The margin of 10 keeps a plain grey from passing.
    EXPECT_GT ((int) badge.getBlue(), (int) badge.getRed() + 10) << tyvtest::describe (badge);

    // A knob of the shown oscillator is drawn where the layout puts it.
    EXPECT_GT (tyvtest::inkIn (image, { 700, 132, 38, 38 }, juce::Colour (0xFF141519u), 60), 200);
}
