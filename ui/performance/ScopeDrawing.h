#pragma once

#include <JuceHeader.h>

#include "ui/widgets/InterFonts.h"
#include "ui/widgets/PaintKit.h"

#include <initializer_list>
#include <utility>

// Drawing steps the scope's views share.
namespace TyvUI::ScopeDrawing
{
inline void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> r, float height, juce::Colour c,
                  juce::Justification j = juce::Justification::centred, int style = juce::Font::bold)
{
    g.setColour (c);
    g.setFont (defaultFont (height, style));
    g.drawText (s, r, j, false);
}

// The path stroked once per (colour, width), in order, with curved joints and rounded ends.
inline void strokeLayers (juce::Graphics& g, const juce::Path& path, std::initializer_list<std::pair<juce::Colour, float>> layers)
{
    for (auto [colour, width] : layers)
    {
        g.setColour (colour);
        Paint::strokeRounded (g, path, width);
    }
}
} // namespace TyvUI::ScopeDrawing
