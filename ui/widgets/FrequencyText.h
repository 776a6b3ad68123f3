#pragma once

#include <JuceHeader.h>

// A frequency as a musician reads it, and back: below 999.5 Hz the whole
// number of Hz ("632 Hz"), above it kHz with two decimals, one from 9995 Hz
// ("1.40 kHz", "20.0 kHz").
namespace TyvUI
{
juce::String formatFrequencyText (double hertz);

// Hz from a typed frequency: a number, optionally followed by "Hz", "kHz"
// or "k" in any case ("1.4k", "1.40 kHz", "1400", "800 hz").
double parseFrequencyText (const juce::String& text);
} // namespace TyvUI
