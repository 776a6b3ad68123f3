/*
 * Builds the preset bars' icons as paths at fixed pixel sizes and draws two of them. The books and
 * the heart are placed from the bar's left edge and the arrows from its right edge, so a wider bar
 * only widens the space between.
 */
#include "ui/widgets/PresetBarGlyphs.h"

#include "ui/widgets/PaintKit.h"
#include "ui/widgets/TridentLookAndFeel.h"

namespace TyvUI::BarGlyphs
{
juce::Path libraryIcon (float cy)
{
    juce::Path books;
    // Each book is a single open line, so the icon shows only when stroked.
    for (const float x : { 9.0f, 13.0f, 17.0f })
    {
        books.startNewSubPath (x, cy - 6.0f);
        books.lineTo (x, cy + 6.0f);
    }
    books.startNewSubPath (20.5f, cy - 6.0f);
    books.lineTo (24.5f, cy + 6.0f);
    return books;
}

juce::Path heart (float cy)
{
    juce::Path shape;
    // Runs from the bottom tip up the left side to the notch and back down the right, mirrored
    // about x = 47.
    shape.startNewSubPath (47.0f, cy + 5.98f);
    shape.cubicTo (38.68f, cy + 1.56f, 39.72f, cy - 5.2f, 47.0f, cy - 1.82f);
    shape.cubicTo (54.28f, cy - 5.2f, 55.32f, cy + 1.56f, 47.0f, cy + 5.98f);
    shape.closeSubPath();
    return shape;
}

juce::Path previousArrow (float w, float cy)
{
    juce::Path up;
    up.addTriangle (w - 30.0f, cy - 2.9f, w - 26.6f, cy + 2.9f, w - 33.4f, cy + 2.9f);
    return up;
}

juce::Path nextArrow (float w, float cy)
{
    juce::Path down;
    down.addTriangle (w - 14.0f, cy + 2.9f, w - 10.6f, cy - 2.9f, w - 17.4f, cy - 2.9f);
    return down;
}

void strokeLibraryIcon (juce::Graphics& g, float cy, juce::Colour colour)
{
    g.setColour (colour);
    Paint::strokeRounded (g, libraryIcon (cy), 1.8f);
}

void drawHeart (juce::Graphics& g, float cy, bool filled, juce::Colour outline)
{
    const auto shape = heart (cy);
    if (filled)
    {
        g.setColour (amber);
        g.fillPath (shape);
        g.setColour (juce::Colour (0xFFFBBF24u));
        Paint::strokeRounded (g, shape, 1.2f);
    }
    else
    {
        g.setColour (outline);
        Paint::strokeRounded (g, shape, 1.4f);
    }
}
} // namespace TyvUI::BarGlyphs
