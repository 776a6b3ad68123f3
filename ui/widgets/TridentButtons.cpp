/*
 * Paints push buttons, keys and toggle rockers in layers, from shadow or glow up to body, border
 * and sheen. For push buttons and keys, lookOf picks one of three looks from the button's state
 * and text, and both the background and the text method ask it, so that the two agree. Toggle
 * buttons have their own method, which draws a rocker with an LED above it. Nothing is stored
 * between calls; the state comes from the button and the flags passed in.
 */
#include "ui/widgets/TridentLookAndFeel.h"

#include "ui/widgets/PaintKit.h"
#include "ui/widgets/SignText.h"

namespace TyvUI
{
namespace
{
    enum class ButtonLook
    {
        ordinary,
        action, // the orange buttons that store something
        key     // toggleable: a key with an LED window
    };

    ButtonLook lookOf (const juce::Button& button)
    {
        // Being toggleable wins over the text, so a toggleable "Save" is drawn as a key.
        if (button.isToggleable())
            return ButtonLook::key;
        const auto text = button.getButtonText();
        // The match is exact and case-sensitive: renaming such a button, or writing "SAVE", turns
        // it into an ordinary one.
        return text == "Save" || text == "SAVE AS..." ? ButtonLook::action : ButtonLook::ordinary;
    }

    void drawSheen (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour)
    {
        g.setColour (colour);
        // The 3 pixel inset at each end keeps the line off the rounded corners.
        g.drawLine (r.getX() + 3.0f, r.getY() + 1.0f, r.getRight() - 3.0f, r.getY() + 1.0f, 1.0f);
    }

    void drawOrdinary (juce::Graphics& g, juce::Rectangle<float> r, bool highlighted, bool down)
    {
        g.setColour (juce::Colours::black.withAlpha (0.25f));
        // The body painted next covers all of this shadow but a sliver along the bottom edge, so
        // it has to come first.
        g.fillRoundedRectangle (r.translated (0.0f, 1.2f), 4.0f);

        // Pressed wins over highlighted in the fill, but the border below tests highlighted first:
        // a button pressed under the pointer gets the dark fill with an amber border.
        const auto top = down ? 0xFF0E1014u : highlighted ? 0xFF222630u : 0xFF16181Du;
        const auto bottom = down ? 0xFF090A0Du : highlighted ? 0xFF171920u : 0xFF111216u;
        Paint::fillRoundedVertical (g, r, 4.0f, juce::Colour (top), juce::Colour (bottom));

        g.setColour (highlighted ? amber : juce::Colour (down ? 0xFF1E222Au : 0xFF2D323Eu));
        // A stroke is centred on its outline, so half a pixel of inset keeps the 1 pixel line
        // inside the body.
        g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 1.0f);
        drawSheen (g, r, juce::Colour (0xFF353B47u).withAlpha (0.4f));
    }

    void drawAction (juce::Graphics& g, juce::Rectangle<float> r, bool highlighted, bool down)
    {
        if (highlighted)
        {
            g.setColour (juce::Colour (0xFFFF9900u).withAlpha (0.38f));
            // The glow grows by the 2 pixels that drawButtonBackground takes off the bounds, so it
            // just reaches the component's edge. A wider one would be clipped.
            g.fillRoundedRectangle (r.expanded (2.0f), 5.0f);
        }
        else
        {
            g.setColour (juce::Colour (0xFFFF8800u).withAlpha (0.2f));
            g.fillRoundedRectangle (r.expanded (1.2f), 4.5f);
        }

        g.setColour (juce::Colours::black.withAlpha (0.3f));
        g.fillRoundedRectangle (r.translated (0.0f, 1.2f), 4.0f);

        const auto top = down ? 0xFFD95300u : highlighted ? 0xFFFF981Au : 0xFFFF7700u;
        const auto bottom = down ? 0xFFB83800u : highlighted ? 0xFFEA4C00u : 0xFFCC3A00u;
        Paint::fillRoundedVertical (g, r, 4.0f, juce::Colour (top), juce::Colour (bottom));

        g.setColour (juce::Colour (highlighted ? 0xFFFFE600u : 0xFFFFC107u));
        g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 1.2f);
        drawSheen (g, r, juce::Colours::white.withAlpha (down ? 0.18f : 0.45f));
    }

    void drawKey (juce::Graphics& g, juce::Rectangle<float> r, bool on, bool down)
    {
        g.setColour (juce::Colours::black.withAlpha (0.22f));
        g.fillRoundedRectangle (r.translated (0.0f, 1.5f), 3.0f);

        auto top = juce::Colour (on ? 0xFFFFF2DEu : 0xFF22252Cu);
        // Only the upper colour darkens on a press, which changes the gradient and leaves the on
        // or off colours recognisable.
        if (down)
            top = top.darker (0.08f);
        Paint::fillRoundedVertical (g, r, 3.0f, top, juce::Colour (on ? 0xFFF7DCBAu : 0xFF16181Fu));

        g.setColour (juce::Colour (on ? 0xFFFFA024u : 0xFF353B47u));
        g.drawRoundedRectangle (r, 3.0f, 1.2f);
        drawSheen (g, r, juce::Colours::white.withAlpha (on ? 0.85f : 0.15f));

        // Half of 7.5 is 3.75, so the window is centred: a key from x = 2 to 58 has it from 26.25
        // to 33.75.
        const juce::Rectangle<float> led (r.getCentreX() - 3.75f, r.getY() + 2.5f, 7.5f, 2.8f);
        if (! on)
        {
            g.setColour (juce::Colour (0xFF121417u));
            g.fillRoundedRectangle (led, 1.0f);
            return;
        }
        g.setColour (juce::Colour (0xFFFF9911u).withAlpha (0.4f));
        // The halo adds 1.5 on the left and right and 1 above and below: 7.5 + 3 = 10.5 and 2.8 +
        // 2 = 4.8. It goes under the lit window.
        g.fillRoundedRectangle ({ led.getX() - 1.5f, led.getY() - 1.0f, 10.5f, 4.8f }, 1.5f);
        g.setColour (juce::Colour (0xFFFFAA22u));
        g.fillRoundedRectangle (led, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.drawLine (led.getX() + 1.0f, led.getY() + 0.5f, led.getX() + 6.5f, led.getY() + 0.5f, 1.0f);
    }
} // namespace

void TridentLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool highlighted, bool down)
{
    // The margin leaves room for the shadows and glows painted outside the body: an 80 by 30
    // button gets a body of 76 by 26.
    const auto r = button.getLocalBounds().toFloat().reduced (2.0f);
    switch (lookOf (button))
    {
        case ButtonLook::ordinary: drawOrdinary (g, r, highlighted, down); break;
        case ButtonLook::action: drawAction (g, r, highlighted, down); break;
        // A key shows its toggle state and the press; highlighting has no effect on it.
        case ButtonLook::key: drawKey (g, r, button.getToggleState(), down); break;
    }
}

void TridentLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    const auto text = button.getButtonText();
    const auto bounds = button.getLocalBounds().toFloat();
    const auto look = lookOf (button);

    if (look == ButtonLook::key)
    {
        const bool on = button.getToggleState();
        g.setFont (getInterFont (10.0f));
        // The key turns cream when on, where white text would hardly show.
        g.setColour (on ? juce::Colour (0xFF18120Au) : juce::Colours::white);
        // Leaving 6 pixels above but 2 below moves the text down, away from the LED window: in a
        // key 30 high its centre is at 17 instead of 15.
        drawCaption (g, text, { bounds.getX() + 2.0f, bounds.getY() + 6.0f, bounds.getWidth() - 4.0f, bounds.getHeight() - 8.0f },
                     juce::Justification::centred, 0.7f);
        return;
    }

    // drawCaption measures with the current font, so it is set first. A button 23 high gets 10.5,
    // one 24 high gets 12.
    g.setFont (getInterFont (button.getHeight() < 24 ? 10.5f : 12.0f));
    if (look == ButtonLook::action)
    {
        // The text sinks by a pixel while pressed, and its shadow with it, since both are placed
        // from this area.
        const auto area = bounds.translated (0.0f, down ? 1.0f : 0.0f);
        g.setColour (juce::Colour (0x88000000u));
        drawCaption (g, text, area.translated (0.0f, 1.0f), juce::Justification::centred);
        g.setColour (juce::Colours::white);
        drawCaption (g, text, area, juce::Justification::centred);
        return;
    }

    auto colour = highlighted ? amber : juce::Colours::white;
    if (down)
        colour = colour.darker (0.15f);
    g.setColour (colour);
    drawCaption (g, text, bounds.reduced (4.0f, 1.0f), juce::Justification::centred);
}

// Draws only the rocker and its LED: the button's text is not painted, and the highlighted and
// pressed flags are ignored.
void TridentLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto bounds = button.getLocalBounds().toFloat();
    const bool on = button.getToggleState();
    // The limits hold the rocker's proportions: a button 40 by 30 gives 18 by 20, while one 14
    // wide still gets a rocker 12 wide.
    const float sw = juce::jlimit (12.0f, 18.0f, bounds.getWidth() - 4.0f);
    const float sh = juce::jlimit (14.0f, 20.0f, bounds.getHeight() - 6.0f);
    // The downward shift makes room for the LED: in a button 40 by 30 the rocker's top is at 5 +
    // 1.5 = 6.5 and the LED's centre at 4.
    const auto rocker = juce::Rectangle<float> (sw, sh).withCentre (bounds.getCentre()).translated (0.0f, 1.5f);

    Paint::drawRockerBezel (g, rocker, juce::Colour (0xFF2A2E36u));
    Paint::drawRocker (g, rocker, on);

    const juce::Point<float> led (rocker.getCentreX(), rocker.getY() - 2.5f);
    if (on)
        Paint::drawLitLed (g, led, { 6.2f, juce::Colour (0xFFFF9911u).withAlpha (0.4f), 3.2f, juce::Colour (0xFFFFAA22u), 1.2f, 0.95f });
    else
        Paint::fillDisc (g, led, 3.2f, juce::Colour (0xFF181A1Eu));
}
} // namespace TyvUI
