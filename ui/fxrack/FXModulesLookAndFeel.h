#pragma once

#include "ui/widgets/TridentLookAndFeel.h"
#include "ui/fxrack/KnobStyles.h"

namespace TyvUI
{
// The FX rack page's look: the editor's look with its own knobs (a style per
// module, picked by the knob's component ID), buttons, combo boxes and
// scroll bars. Everything else is the editor's.
class FXModulesLookAndFeel : public TridentLookAndFeel
{
public:
    using TridentLookAndFeel::TridentLookAndFeel;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

    // One knob of a style in the given area, the pointer at `angle` (radians,
    // clockwise from twelve o'clock).
    static void drawStyledKnob (juce::Graphics&, const KnobStyles::Style&, juce::Rectangle<float> area, float angle);
};
} // namespace TyvUI
