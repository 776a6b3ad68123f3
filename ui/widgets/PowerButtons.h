#pragma once

#include <JuceHeader.h>

#include <functional>

namespace TyvUI
{
// The rocker marked I and O that turns an instrument section's output on
// and off.
class OutputPowerButton : public juce::ToggleButton
{
public:
    OutputPowerButton();
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

// The master power switch of a page ("FX RACK", "SEQ"): amber when on, alarm
// red when off. Hovering and pressing do not change its look.
class MasterPowerButton : public juce::ToggleButton
{
public:
    MasterPowerButton (const juce::String& caption, const juce::String& tooltip);

    const juce::String caption;

    void paint (juce::Graphics&) override;
};

// A padlock that keeps the FX rack or the sequencer unchanged across preset
// changes; reports each click with its new state.
class LockIconButton : public juce::Button
{
public:
    LockIconButton();

    std::function<void (bool)> callback;

    using juce::Button::clicked;
    void clicked() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
} // namespace TyvUI
