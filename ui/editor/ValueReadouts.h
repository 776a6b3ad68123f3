#pragma once

#include <JuceHeader.h>

// The text of a knob's value for its bubble; empty for a null slider.
juce::String formatParameterValue (const juce::Slider* slider, juce::AudioProcessorValueTreeState& parameters);
