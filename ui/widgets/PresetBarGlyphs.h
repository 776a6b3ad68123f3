#pragma once

#include <JuceHeader.h>

// The icons that the preset bars share, in a bar's own coordinates with its
// vertical middle at cy: the library's three books and a leaning one, the
// favourite heart (centred on x = 47) and the previous/next arrows that end
// 10.6 px from the right edge w.
namespace TyvUI::BarGlyphs
{
juce::Path libraryIcon (float cy);
juce::Path heart (float cy);
juce::Path previousArrow (float w, float cy); // pointing up
juce::Path nextArrow (float w, float cy);     // pointing down

// The library icon stroke, 1.8 px with curved joints and rounded ends.
void strokeLibraryIcon (juce::Graphics& g, float cy, juce::Colour colour);

// The heart: filled amber with a light rim when marked, else outlined.
void drawHeart (juce::Graphics& g, float cy, bool filled, juce::Colour outline);
} // namespace TyvUI::BarGlyphs
