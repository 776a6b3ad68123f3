/*
 * Drives the editor's timer callback by hand and checks what a tick copies from the processor and
 * the panel's hidden controls into the parts the user sees. Most tests put a source into a known
 * state without telling the visible part, call tick(), then read what that part now shows. Where a
 * mirrored control has a change callback, a counter proves that the tick did not fire it, since
 * that would look like a user's edit. The bubble and the status banner live for a number of
 * callbacks, so their tests count ticks and wait for no real time.
 */
#include "ui/editor/EditorTestSupport.h"

#include "analysis/SampleAnalysisResult.h"

namespace
{
using tyvtest::boundControl;

class EditorTimerTest : public tyvtest::EditorTest
{
protected:
    // The base fixture is set up first and the editor is opened on top of it, so each test starts
    // with an editor already showing.
    void SetUp() override
    {
        EditorTest::SetUp();
        open();
    }

    // Calls the callback directly instead of waiting for the real timer, which makes the number of
    // ticks exact.
    void tick (int times = 1)
    {
        for (int i = 0; i < times; ++i)
            editor->timerCallback();
    }

    // Takes the value in the parameter's own units, such as 47 for a waveform, and normalises it,
    // because setValueNotifyingHost expects 0 to 1. A failed ASSERT_NE leaves only this helper,
    // not the test that called it.
    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor->parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The editor's own control bound to a parameter.
    template <typename Control>
    Control& bound (const juce::String& id)
    {
        // The cast gives null both for an unknown id and for a control of another type. It throws
        // because a function that returns a reference cannot use the ASSERT macros, which need a
        // void return.
        auto* control = dynamic_cast<Control*> (editor->panelControl (id));
        if (control == nullptr)
            throw std::runtime_error (("no control for " + id).toStdString());
        return *control;
    }

    // A separate slider tied to the parameter id and owned by the test, so a test can also delete
    // it. The style has to be rotary, as linear sliders get no bubble. With bounds of 34 by 34,
    // the point (17, 17) used by the tests is its centre.
    std::unique_ptr<juce::Slider> knob (const juce::String& id, juce::Rectangle<int> bounds)
    {
        auto k = boundControl<juce::Slider> (*editor, id);
        k->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        k->setRange (0.0, 10.0);
        k->setBounds (bounds);
        return k;
    }
};
} // namespace

TEST_F (EditorTimerTest, RunsAtThirtyHertzWhileOpen)
{
    EXPECT_TRUE (editor->isTimerRunning());
    // 1000 ms divided by 30 is 33.3, cut to whole milliseconds.
    EXPECT_EQ (editor->getTimerInterval(), 33);
}

TEST_F (EditorTimerTest, PresetBarFollowsProgramChangesMadeElsewhere)
{
    processor->setCurrentProgram (7);
    // The bar polls: until the next tick it still shows the old program.
    EXPECT_EQ (editor->presetBar.getShownIndex(), 0);
    tick();
    EXPECT_EQ (editor->presetBar.getShownIndex(), 7);
    EXPECT_EQ (editor->presetBar.getShownName(), processor->getProgramName (7));
}

TEST_F (EditorTimerTest, HoldButtonFollowsKeyHold)
{
    auto& hold = bound<juce::Button> ("KEY_HOLD");
    for (const float on : { 1.0f, 0.0f })
    {
        setParameter ("KEY_HOLD", on);
        // Puts the button in the opposite state to the parameter, so the tick has real work to do
        // in both passes: off while the parameter is 1, on while it is 0.
        hold.setToggleState (on < 0.5f, juce::dontSendNotification);
        int clicks = 0;
        hold.onClick = [&] { ++clicks; };
        tick();
        EXPECT_EQ (hold.getToggleState(), on > 0.5f);
        EXPECT_EQ (clicks, 0) << "mirroring must not act like a click";
        // The lambda holds a reference to clicks, which dies at the end of this pass, so it must
        // not stay on the button.
        hold.onClick = nullptr;
    }
}

TEST_F (EditorTimerTest, WaveformScreensFollowTheirHiddenSwitches)
{
    auto& wave = bound<juce::Slider> ("SYNTH_VCO2_WAVE");
    int notified = 0;
    editor->waveformScreens[1].onChange = [&] (int) { ++notified; };

    // Moved without a notification, so only the tick can carry the new value to the screen.
    wave.setValue (17.0, juce::dontSendNotification);
    tick();
    EXPECT_EQ (editor->waveformScreens[1].getWaveformIndex(), 17);
    // Screens are indexed from 0, so VCO2 is screen 1, and its neighbour must not move with it.
    EXPECT_EQ (editor->waveformScreens[0].getWaveformIndex(), 0);

    // A preset moves the switch through its attachment; the screen follows.
    setParameter ("SYNTH_VCO2_WAVE", 47.0f);
    tick();
    EXPECT_EQ (editor->waveformScreens[1].getWaveformIndex(), 47);
    EXPECT_EQ (notified, 0);
}

TEST_F (EditorTimerTest, TabLampsFollowThePowerSwitches)
{
    auto* osc3 = &bound<juce::Button> ("SYNTH_VCO3_ON");
    auto* lfo2 = &bound<juce::Button> ("LFO2_ON");

    osc3->setToggleState (false, juce::dontSendNotification);
    lfo2->setToggleState (true, juce::dontSendNotification);
    // Forces the lamp off so that finding it lit proves the tick wrote it.
    editor->lfoTabs[1].ledOn = false;
    tick();
    EXPECT_FALSE (editor->oscTabs[2].ledOn);
    EXPECT_TRUE (editor->lfoTabs[1].ledOn);
    EXPECT_TRUE (editor->oscTabs[0].ledOn);

    // The same lamp in the other direction: it was dark after the previous tick.
    osc3->setToggleState (true, juce::dontSendNotification);
    tick();
    EXPECT_TRUE (editor->oscTabs[2].ledOn);
}

TEST_F (EditorTimerTest, RouteSelectorsFollowTheirParameters)
{
    int notified = 0;
    editor->lfoRouteToggles[1].onChange = [&] (int) { ++notified; };

    // Two different values for two selectors, so a mix-up of their indices would show.
    setParameter ("SYNTH_VCO2_LFO_ROUTE", 2.0f);
    setParameter ("SYNTH_VCO3_LFO_ROUTE", 0.0f);
    tick();
    EXPECT_EQ (editor->lfoRouteToggles[1].getRouteState(), 2);
    EXPECT_EQ (editor->lfoRouteToggles[2].getRouteState(), 0);
    EXPECT_EQ (notified, 0);
}

TEST_F (EditorTimerTest, ModulationArcsMoveOnlyPastTheirThreshold)
{
    auto* cutoff = &bound<juce::Slider> ("SYNTH_VCF_CUTOFF");
    auto* brass = &bound<juce::Slider> ("BRASS_VCF_CUTOFF");
    auto* detune = &bound<juce::Slider> ("SYNTH_VCO3_DETUNE");
    // The fallback of -99 is outside the values used here, which tells a property that was never
    // written from one written as 0.
    const auto offset = [] (juce::Component& c) { return (float) c.getProperties().getWithDefault ("modOffset", -99.0f); };

    // An absent property counts as 0.
    processor->lfoDisplay[0] = 0.005f;
    tick();
    EXPECT_FLOAT_EQ (offset (*cutoff), -99.0f);

    // Display 0 moves both cutoff arcs and display 1 moves the detune arc; the sign is kept.
    processor->lfoDisplay[0] = 0.3f;
    processor->lfoDisplay[1] = -0.5f;
    tick();
    EXPECT_FLOAT_EQ (offset (*cutoff), 0.3f);
    EXPECT_FLOAT_EQ (offset (*brass), 0.3f);
    EXPECT_FLOAT_EQ (offset (*detune), -0.5f);

    processor->lfoDisplay[0] = 0.306f; // within 0.008: kept
    tick();
    EXPECT_FLOAT_EQ (offset (*cutoff), 0.3f);
    // Compared with the last offset applied, 0.3, the change is 0.010 and passes. Measured from
    // the skipped 0.306 it would be 0.004 and be dropped, so small steps add up instead of getting
    // lost.
    processor->lfoDisplay[0] = 0.31f;
    tick();
    EXPECT_FLOAT_EQ (offset (*cutoff), 0.31f);
}

TEST_F (EditorTimerTest, LfoRatePairFollowsItsSyncSwitch)
{
    auto* sync = &bound<juce::Button> ("LFO_SYNC");
    auto* speed = &bound<juce::Slider> ("LFO_SPEED");
    auto* rate = &bound<juce::Slider> ("LFO_SYNC_RATE");
    sync->setToggleState (false, juce::dontSendNotification);
    // Sets a known starting point without a tick; the asserts below make sure that the next tick
    // has something to swap.
    editor->updateLfoSectionVisibility();
    ASSERT_TRUE (speed->isVisible());
    ASSERT_FALSE (rate->isVisible());

    sync->setToggleState (true, juce::dontSendNotification);
    tick();
    EXPECT_FALSE (speed->isVisible());
    EXPECT_TRUE (rate->isVisible());

    // With the LFO 2 tab shown, LFO 1's pair stays hidden either way.
    editor->selectLfoTab (1);
    sync->setToggleState (false, juce::dontSendNotification);
    tick();
    EXPECT_FALSE (speed->isVisible());
    EXPECT_FALSE (rate->isVisible());

    // Switching back to the first tab shows the pair at once, with no tick needed.
    editor->selectLfoTab (0);
    EXPECT_TRUE (speed->isVisible());
    // An open page hides both.
    editor->setSeqPageVisible (true);
    sync->setToggleState (true, juce::dontSendNotification);
    tick();
    EXPECT_FALSE (speed->isVisible());
    EXPECT_FALSE (rate->isVisible());
}

TEST_F (EditorTimerTest, WheelBubbleLastsFifteenTicks)
{
    auto k = knob ("FLANGER_SPEED", { 222, 122, 34, 34 });
    // The empty modifiers mean that no mouse button is held, as when the wheel turns over a knob.
    const auto e = tyvtest::mouseAt (*k, { 17.0f, 17.0f }, {});
    editor->mouseWheelMove (e, tyvtest::wheel (0.0f, 0.1f));
    EXPECT_EQ (editor->content.bubbleTarget.getComponent(), k.get());
    EXPECT_EQ (editor->content.bubbleHoldTicks, 15);

    // A mouse-up does not end a wheel bubble.
    editor->mouseUp (e);
    // Fourteen of the 15 ticks leave the bubble up; the one after them takes it away.
    tick (14);
    EXPECT_EQ (editor->content.bubbleTarget.getComponent(), k.get());
    tick();
    EXPECT_EQ (editor->content.bubbleTarget.getComponent(), nullptr);
}

TEST_F (EditorTimerTest, DragBubbleEndsAtMouseUp)
{
    auto k = knob ("FLANGER_SPEED", { 222, 122, 34, 34 });
    const auto e = tyvtest::mouseAt (*k, { 17.0f, 17.0f });
    editor->mouseDrag (e);
    EXPECT_EQ (editor->content.bubbleTarget.getComponent(), k.get());
    // Zero means no countdown: a drag's bubble stays until the mouse-up, however long the drag
    // lasts.
    EXPECT_EQ (editor->content.bubbleHoldTicks, 0);
    editor->mouseUp (e);
    EXPECT_EQ (editor->content.bubbleTarget.getComponent(), nullptr);

    // Linear sliders (the segmented switches) show no bubble.
    auto linear = boundControl<juce::Slider> (*editor, "ARP_MODE");
    linear->setSliderStyle (juce::Slider::LinearHorizontal);
    editor->mouseDrag (tyvtest::mouseAt (*linear, { 5.0f, 5.0f }));
    EXPECT_EQ (editor->content.bubbleTarget.getComponent(), nullptr);
}

TEST_F (EditorTimerTest, DeletedBubbleTargetIsDropped)
{
    auto k = knob ("FLANGER_SPEED", { 222, 122, 34, 34 });
    editor->mouseWheelMove (tyvtest::mouseAt (*k, { 17.0f, 17.0f }, {}), tyvtest::wheel (0.0f, 0.1f));
    // The target does not own the slider and reads as null once the slider is deleted. The 20
    // ticks that follow run past the whole hold of 15 with no component behind it.
    k.reset();
    EXPECT_EQ (editor->content.bubbleTarget.getComponent(), nullptr);
    tick (20);
    EXPECT_EQ (editor->content.bubbleTarget.getComponent(), nullptr);
}

TEST_F (EditorTimerTest, StatusBannerCountsDownItsTicks)
{
    TyvDSP::SampleAnalysisResult failed;
    failed.errorMessage = "Format de fichier non reconnu.";
    ASSERT_TRUE (processor->onSampleAnalyzed != nullptr);
    processor->onSampleAnalyzed (failed);
    EXPECT_EQ (editor->statusMessage, "Audio Clone Failed: Format de fichier non reconnu.");
    EXPECT_EQ (editor->statusTicks, 90);
    tick (89);
    EXPECT_EQ (editor->statusTicks, 1);
    // One tick more than is left: the counter stops at 0 and does not go to -1.
    tick (2);
    EXPECT_EQ (editor->statusTicks, 0);

    TyvDSP::SampleAnalysisResult found;
    found.success = true;
    found.noteName = "A4";
    // Both figures are shown with one decimal: 440.04 becomes 440.0 and -3.26 becomes -3.3.
    found.pitchHz = 440.04f;
    found.cents = -3.26f;
    processor->onSampleAnalyzed (found);
    EXPECT_TRUE (editor->statusMessage.startsWith ("High-Precision Audio Clone: Note: A4 (440.0 Hz -3.3c)"))
        << editor->statusMessage;
    // A result stays longer than a failure: 120 ticks of 33 ms are about 4 seconds, 90 are about
    // 3.
    EXPECT_EQ (editor->statusTicks, 120);
}
