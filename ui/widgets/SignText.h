#pragma once

#include <JuceHeader.h>

// Captions with signs that the Inter faces lack: the small down-pointing
// triangle (U+25BE), the multiplication-x close sign (U+2715) and the
// position-indicator sign (U+2316). The font would draw an empty box for
// them, so they are drawn as paths sized to the font; every caption that may
// hold one is drawn through drawCaption.
namespace TyvUI
{
namespace Sign
{
    constexpr juce::juce_wchar downTriangle = 0x25BE;
    constexpr juce::juce_wchar close = 0x2715;
    constexpr juce::juce_wchar position = 0x2316;
} // namespace Sign

bool isDrawnSign (juce::juce_wchar c) noexcept;
bool containsDrawnSign (const juce::String& text);

// Horizontal room a sign takes in a line of this font.
float signAdvance (juce::juce_wchar sign, const juce::Font& font);

// A sign's filled outline in a cell that starts at x = 0 on the baseline y = 0
// (the sign stands above it, like a capital); empty for other characters.
juce::Path signPath (juce::juce_wchar sign, const juce::Font& font);

// Width of one line of the caption, signs included.
float captionWidth (const juce::String& text, const juce::Font& font);

// One line of text in the current font and colour, placed in `area` like
// Graphics::drawFittedText with a single line: too wide, it is first
// squeezed down to minimumHorizontalScale, then shortened with an ellipsis
// (pass 1 to shorten without squeezing). Signs are drawn as paths.
void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  juce::Justification justification, float minimumHorizontalScale = 0.7f);
} // namespace TyvUI
