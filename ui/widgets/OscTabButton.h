#pragma once

#include <JuceHeader.h>

#include <functional>

namespace TyvUI
{
// A tab of the oscillator (or LFO) strip with an LED that switches its
// oscillator on or off: the LED zone (the first 24 px) and any right-click
// toggle the LED, a click elsewhere selects the tab. The owner sets
// `selected` and `ledOn` and repaints; the tab never changes them itself.
class OscTabButton : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr int ledZone = 24;

    explicit OscTabButton (const juce::String& name);

    juce::String label;
    bool selected = false;
    bool ledOn = true;
    std::function<void()> onSelect;
    std::function<void()> onLedToggle;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscTabButton)
};

// Where an oscillator takes its LFO modulation from: 0 OFF, 1 LFO 1, 2 LFO 2,
// shown as a rocker with an LED (amber for LFO 1, cyan for LFO 2) and a
// captioned badge. A click cycles OFF, LFO 1, LFO 2; a right-click opens a
// menu.
class LfoRouteToggle : public juce::Component, public juce::SettableTooltipClient
{
public:
    LfoRouteToggle();
    ~LfoRouteToggle() override;

    // Called with the new state after a change by the user.
    std::function<void (int)> onChange;

    int getRouteState() const noexcept { return routeState; }
    // Clamped to 0..2; notifies unless told not to.
    void setRouteState (int state, juce::NotificationType notification);
    void updateTooltip();

    juce::PopupMenu buildPopupMenu();
    void handleMenuResult (int result);
    void showPopupMenu();

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    int routeState = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoRouteToggle)
};
} // namespace TyvUI
