/*
 * Draws the soft clip switch, whose lamp shifts from orange to red as the clip level rises. The
 * owner feeds levels to followClipMeter, which stores them and requests a repaint; paint shows the
 * last one stored, and only while the switch is on.
 */
#include "ui/fxrack/SoftClipSwitch.h"

#include "ui/widgets/InterFonts.h"
#include "ui/widgets/PaintKit.h"

#include <cmath>

namespace TyvUI
{
SoftClipSwitch::SoftClipSwitch()
{
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

bool SoftClipSwitch::followClipMeter (float level)
{
    // Compares with the last level accepted, not the last one received, so a slow drift still gets
    // through: after 0.50, 0.51 is ignored but 0.53 is taken. NaN and infinity are dropped, since
    // a stored NaN would spoil every later drawing.
    if (! std::isfinite (level) || ! (std::abs (level - clipLevel) > 0.02f))
        return false;
    clipLevel = level;
    repaint();
    return true;
}

void SoftClipSwitch::paint (juce::Graphics& g)
{
    const auto body = getLocalBounds().toFloat().reduced (1.0f);
    const bool on = getToggleState();
    const juce::Point<float> led (body.getX() + 9.0f, body.getCentreY());
    const juce::Rectangle<float> captionArea (body.getX() + 18.0f, body.getY(), juce::jmax (0.0f, body.getWidth() - 18.0f),
                                              body.getHeight());

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (body.translated (0.0f, 1.0f), 3.5f);

    if (on)
    {
        // Levels are stored as they come, so they are limited here before they mix colours.
        const float level = juce::jlimit (0.0f, 1.0f, clipLevel);
        const auto colour = juce::Colour (0xFFFF9800u).interpolatedWith (juce::Colour (0xFFFF1744u), level);
        Paint::fillRoundedVertical (g, body, 3.5f, juce::Colour (0xFF2A2012u), juce::Colour (0xFF140E06u));
        g.setColour (juce::Colour (0xFFFF9800u));
        g.drawRoundedRectangle (body, 3.5f, 1.2f);
        // At level 0.5 the glow has alpha 0.35 + 0.225 = 0.575; at full level it reaches 0.8.
        Paint::fillDisc (g, led, 10.0f, colour.withAlpha (0.35f + 0.45f * level));
        Paint::fillDisc (g, led, 6.0f, colour);
        Paint::fillDisc (g, led.translated (-0.8f, -0.8f), 2.0f, juce::Colours::white);
        g.setColour (juce::Colours::white);
        g.setFont (defaultFont (9.5f, juce::Font::bold));
        g.drawText ("SOFT CLIP", captionArea, juce::Justification::centred, true);
    }
    else
    {
        Paint::fillRoundedVertical (g, body, 3.5f, juce::Colour (0xFF22252Cu), juce::Colour (0xFF15171Bu));
        g.setColour (juce::Colour (0xFF454C5Cu));
        g.drawRoundedRectangle (body, 3.5f, 1.0f);
        Paint::fillDisc (g, led, 6.0f, juce::Colour (0xFF4B5260u));
        g.setColour (juce::Colour (0xFF8E96A8u));
        g.setFont (defaultFont (9.0f, juce::Font::bold));
        g.drawText ("CLIP OFF", captionArea, juce::Justification::centred, true);
    }
}
} // namespace TyvUI
