/*
 * Draws filled, stroked and gradient shapes in the float coordinates the caller gives, keeping no
 * state of its own between calls. The larger pieces are layers of the smaller ones: a lit LED is
 * three discs, a rocker two gradient fills with lines on top. The drawing functions that set a
 * colour or gradient leave it set in the Graphics, so a caller sets its own before it draws on.
 */
#include "ui/widgets/PaintKit.h"

namespace TyvUI::Paint
{
juce::ColourGradient vertical (juce::Colour top, juce::Colour bottom, juce::Rectangle<float> r)
{
    // Both ends share one x, so the colour changes with y alone. The ends are absolute positions:
    // above or below r the nearer end's colour goes on.
    return juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false);
}

void fillRoundedVertical (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour top, juce::Colour bottom)
{
    g.setGradientFill (vertical (top, bottom, r));
    g.fillRoundedRectangle (r, corner);
}

void fillDisc (juce::Graphics& g, juce::Point<float> centre, float diameter, juce::Colour colour)
{
    g.setColour (colour);
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
}

void strokeCircle (juce::Graphics& g, juce::Point<float> centre, float diameter, float thickness, juce::Colour colour)
{
    g.setColour (colour);
    g.drawEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre), thickness);
}

void drawLitLed (juce::Graphics& g, juce::Point<float> centre, const LitLed& led)
{
    // Largest first, because each disc covers the middle of the one before.
    fillDisc (g, centre, led.glowDiameter, led.glow);
    fillDisc (g, centre, led.lampDiameter, led.lamp);
    fillDisc (g, centre, led.dotDiameter, juce::Colours::white.withAlpha (led.dotAlpha));
}

void drawRocker (juce::Graphics& g, juce::Rectangle<float> rocker, bool on)
{
    // With a rocker 20 px high at y = 0 the seam lies at 11.6 when on and at 8.4 when off.
    const float split = rocker.getY() + rocker.getHeight() * (on ? 0.58f : 0.42f);
    const juce::Rectangle<float> upper (rocker.getX(), rocker.getY(), rocker.getWidth(), split - rocker.getY());
    const juce::Rectangle<float> lower (rocker.getX(), split, rocker.getWidth(), rocker.getBottom() - split);

    fillRoundedVertical (g, upper, 1.5f, juce::Colour (on ? 0xFFFFFFFFu : 0xFFC8CCD4u),
                         juce::Colour (on ? 0xFFF2F4F8u : 0xFFDCDFE5u));
    fillRoundedVertical (g, lower, 1.5f, juce::Colour (on ? 0xFFD4D8E0u : 0xFFFFFFFFu),
                         juce::Colour (on ? 0xFFBEC2CBu : 0xFFF0F2F6u));

    const float x0 = rocker.getX() + 1.0f, x1 = rocker.getRight() - 1.0f;
    g.setColour (juce::Colour (0xFF181A1Eu).withAlpha (0.6f));
    g.drawLine (x0, split, x1, split, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.drawLine (x0, split + 1.0f, x1, split + 1.0f, 1.0f);

    g.setColour (juce::Colour (0xFF181A1Eu));
    g.drawRoundedRectangle (rocker, 1.5f, 1.0f);
}

void drawRockerBezel (juce::Graphics& g, juce::Rectangle<float> rocker, juce::Colour outline)
{
    // The fill covers the whole area under the rocker, so the bezel has to be drawn before
    // drawRocker.
    const auto bezel = rocker.expanded (1.5f);
    g.setColour (juce::Colour (0xFF121417u));
    g.fillRoundedRectangle (bezel, 2.5f);
    g.setColour (outline);
    g.drawRoundedRectangle (bezel, 2.5f, 1.0f);
}

juce::Path polyline (juce::Rectangle<float> box, std::initializer_list<juce::Point<float>> fractions)
{
    juce::Path path;
    bool first = true;
    for (const auto& f : fractions)
    {
        // A fraction of 0.5 in a box at x = 10 and 20 px wide gives x = 20. An empty list leaves
        // the path empty.
        const juce::Point<float> p (box.getX() + f.x * box.getWidth(), box.getY() + f.y * box.getHeight());
        if (first)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
        first = false;
    }
    return path;
}

void strokeRounded (juce::Graphics& g, const juce::Path& path, float thickness)
{
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace TyvUI::Paint
