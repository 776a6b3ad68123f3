#pragma once

#include <JuceHeader.h>

#include "ui/widgets/InterFonts.h"

// The performance pages' captions: the default face at a height and style,
// cut with an ellipsis when the box is too narrow.
namespace TyvUI::PageText
{
inline void draw (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> box, float height, int style, juce::Colour colour,
                  juce::Justification justification)
{
    g.setColour (colour);
    g.setFont (defaultFont (height, style));
    g.drawText (s, box, justification, true);
}
} // namespace TyvUI::PageText
