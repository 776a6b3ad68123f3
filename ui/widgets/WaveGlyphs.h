#pragma once

#include <JuceHeader.h>

// The small waveform pictures that stand in for the captions "SAW", "PLS",
// "PWM", "NSE", "TRI", "SIN", "SQR", "S&H", "RMP+" and "RMP-" on switches,
// and the basic shapes of the waveform screen.
namespace TyvUI
{
bool isWaveGlyphCaption (const juce::String& caption);

// The caption's waveform across the box (top = y, bottom = y + height);
// empty for any other caption.
juce::Path waveGlyphPath (const juce::String& caption, juce::Rectangle<float> box);

// One cycle of a sine from the middle of the box's left edge to the middle of
// its right edge, as two cubic halves.
juce::Path sineGlyphPath (juce::Rectangle<float> box);

// Strokes a glyph with rounded ends; with glow, first a wider faint copy.
void strokeWaveGlyph (juce::Graphics& g, const juce::Path& glyph, juce::Colour colour, float thickness, bool glow);
} // namespace TyvUI
