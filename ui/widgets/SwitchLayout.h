#pragma once

#include <JuceHeader.h>

// How a linear slider is shown as a segmented switch, read from its
// properties "labels", "diodeStyle" and "hoveredStep" and its range and value.
namespace TyvUI
{
enum class SwitchStyle
{
    none,     // fewer than one segment: nothing is drawn
    led,      // captions or waveform glyphs with a small LED under each
    rocker,   // a row of keys in one frame, the selected key lit
    vertical  // a cream scale plate with a slot and ticks
};

struct SwitchLayout
{
    SwitchStyle style = SwitchStyle::none;
    int segments = 0;
    // The lit segment. Horizontal styles clamp the value into the range;
    // the vertical scale lights only a step the value equals (-1 otherwise).
    int selected = -1;
    int hovered = -1;
    juce::StringArray captions; // as given; may be fewer than the segments

    // What segment i shows: its caption, or where there is none, nothing in
    // the LED style and the index elsewhere.
    juce::String captionFor (int segment) const;
};

SwitchLayout describeSwitch (const juce::Slider& slider);

// The "labels" property as captions; empty when it holds no array.
juce::StringArray switchCaptions (const juce::Slider& slider);
} // namespace TyvUI
