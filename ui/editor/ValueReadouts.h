#pragma once

#include <JuceHeader.h>

#include "ui/widgets/FrequencyText.h"

// The text of a knob's value for its bubble, in the unit a musician expects;
// empty for a null slider. Reads the parameter tree only for the module type
// of an FX slot, and never writes a value.
juce::String formatParameterValue (const juce::Slider* slider, juce::AudioProcessorValueTreeState& parameters);

// The shared unit formats: a time in seconds, a frequency in Hz, and a level
// on the 0 to 10 knob scale whose unity-gain position is `unity`.
juce::String formatTimeText (double seconds);
juce::String formatFrequencyText (double hertz);
juce::String formatLevelText (double value, double unity);

// An FX slot knob's text by the caption of its knob in the slot's module.
juce::String formatFxKnobText (const juce::String& caption, double value);
