#pragma once

#include <JuceHeader.h>

namespace TyvUI
{
// Where the equaliser view puts frequencies and gains: 20 Hz .. 20 kHz on a
// log axis over the plot's width, +-15 dB over 0.44 of its height either
// side of the centre line (the curves are held at +-18.75 dB).
struct EqPlotMapping
{
    juce::Rectangle<float> plot;

    float centreY() const noexcept { return plot.getY() + plot.getHeight() * 0.5f; }
    float freqToX (float freq) const noexcept;
    float xToFreq (float x) const noexcept;
    float dbToY (float db) const noexcept;
    float yToGain (float y) const noexcept;
    // A band's node; cut bands sit at a fixed height below the centre line.
    juce::Point<float> nodePosition (int type, float freq, float gain) const noexcept;
};

const char* eqBandTypeName (int type) noexcept; // "" for an unknown type
bool isCutType (int type) noexcept;

// The band-shape icon of a type within (x, y, w, h); empty for an unknown type.
juce::Path getFilterShapePath (int type, float x, float y, float w, float h);

// Panel knob positions (0..1) and value texts.
float freqKnobPosition (float freq) noexcept;
float gainKnobPosition (float gain) noexcept;
float qKnobPosition (float q) noexcept;
juce::String freqKnobText (float freq);  // "1.50k", "250"
juce::String freqAxisText (float freq);  // "1.50k", "250 Hz"
juce::String gainKnobText (float gain);  // "+3.0 dB"

// A text cell of the frequency axis: centred on x, unless that would put
// part of it outside the plot (left..right), where the plot's edge would cut
// its text; then it lies just inside that edge with its text against it.
struct AxisLabelCell
{
    juce::Rectangle<float> box;
    juce::Justification justification;
};
AxisLabelCell frequencyLabelCell (float x, float y, float width, float height, float left, float right) noexcept;

// Stepper lists of the scope header: the next entry in `direction` (+1 or
// -1) from the entry within `tolerance` of value (the default position
// when none is), held at the list's ends.
float stepValue (const float* values, int count, float value, float tolerance, int defaultPosition, int direction) noexcept;
} // namespace TyvUI
