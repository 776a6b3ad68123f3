/*
 * Draws the rack slot's buttons in code, with no images. The power and routing switches share
 * paintSwitch and differ only in a table of measurements and colours, chosen by their toggle
 * state. drawBody gives those two and the dimension buttons their shadow, gradient and outline,
 * and returns the inset rectangle on which the rest is laid out. The widgets only show and flip
 * state; what a click does to a slot is not decided here.
 */
#include "ui/fxrack/RackSlotWidgets.h"

#include "ui/widgets/InterFonts.h"
#include "ui/widgets/PaintKit.h"

namespace TyvUI
{
namespace
{
// Moves the edges in by the full amount but stops the size at 0, so a component that has not been
// laid out yet gives an empty rectangle, not a negative one.
juce::Rectangle<float> insetBy (juce::Rectangle<float> r, float by)
{
    return { r.getX() + by, r.getY() + by, juce::jmax (0.0f, r.getWidth() - 2.0f * by),
             juce::jmax (0.0f, r.getHeight() - 2.0f * by) };
}

// A body with a soft shadow under it, a vertical gradient and an outline.
struct Body
{
    // All in pixels except shadowAlpha. The inset also leaves room inside the component for the
    // outline and the dropped shadow, which would otherwise be clipped at its edge.
    float inset, corner, shadowAlpha, shadowDrop;
};

juce::Rectangle<float> drawBody (juce::Graphics& g, const juce::Component& c, const Body& body, juce::Colour top,
                                 juce::Colour bottom, juce::Colour outline, float outlineThickness)
{
    // The painting order matters from here on: shadow, then fill, then outline, each covering part
    // of the one before.
    const auto r = insetBy (c.getLocalBounds().toFloat(), body.inset);
    g.setColour (juce::Colours::black.withAlpha (body.shadowAlpha));
    g.fillRoundedRectangle (r.translated (0.0f, body.shadowDrop), body.corner);
    Paint::fillRoundedVertical (g, r, body.corner, top, bottom);
    g.setColour (outline);
    g.drawRoundedRectangle (r, body.corner, outlineThickness);
    return r;
}

// A lit indicator: glow, dot and a small white highlight up and left of its centre.
void drawLitDot (juce::Graphics& g, juce::Point<float> centre, float glow, float dot, juce::Colour colour, float glowAlpha)
{
    // Largest disc first, or the glow would tint the dot. For a dot of 6 the highlight is about 2
    // across and sits 1.08 pixels up and left.
    Paint::fillDisc (g, centre, glow, colour.withAlpha (glowAlpha));
    Paint::fillDisc (g, centre, dot, colour);
    Paint::fillDisc (g, centre.translated (-dot * 0.18f, -dot * 0.18f), dot * 0.34f, juce::Colours::white.withAlpha (0.85f));
}

void drawCaption (juce::Graphics& g, juce::Rectangle<float> body, float fromLeft, const juce::String& text, float height,
                  juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (defaultFont (height, juce::Font::bold));
    // Centres the text in what remains right of the indicator, not in the whole body: 58 wide with
    // 18 trimmed centres it in the right-hand 40. Text that does not fit gets no ellipsis.
    g.drawText (text, body.withTrimmedLeft (fromLeft), juce::Justification::centred, false);
}

void setUp (juce::Button& b, const char* tooltip)
{
    b.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    b.setTooltip (tooltip);
}

// A two-state switch with an indicator left of its caption: lit with a glow
// when on, a dull dot when off.
struct SwitchState
{
    // The tables below fill these fields by position, so adding or reordering one means changing
    // both tables as well.
    juce::Colour top, bottom, outline;
    float outlineThickness;
    float dotDiameter;
    juce::Colour dot;
    float glowDiameter, glowAlpha; // no glow when 0
    const char* caption;
    float captionHeight;
    juce::Colour captionColour;
    float captionFromLeft;
};

// Both states share one body and one indicator position, so a click changes colours, caption and
// dot size but never shifts the switch.
struct SwitchLook
{
    Body body;
    float indicatorFromLeft;
    SwitchState on, off;
};

void paintSwitch (juce::Graphics& g, const juce::Button& b, const SwitchLook& look)
{
    // Only the toggle state picks the look; hovering and pressing change nothing.
    const auto& s = b.getToggleState() ? look.on : look.off;
    const auto r = drawBody (g, b, look.body, s.top, s.bottom, s.outline, s.outlineThickness);
    const juce::Point<float> indicator (r.getX() + look.indicatorFromLeft, r.getCentreY());
    // A glow diameter of 0 selects the flat dot, without the white highlight that drawLitDot adds.
    if (s.glowDiameter > 0.0f)
        drawLitDot (g, indicator, s.glowDiameter, s.dotDiameter, s.dot, s.glowAlpha);
    else
        Paint::fillDisc (g, indicator, s.dotDiameter, s.dot);
    drawCaption (g, r, s.captionFromLeft, s.caption, s.captionHeight, s.captionColour);
}

// The ON caption starts further right than BYPASS, 18 against 16 pixels, and is larger; the longer
// word gets the smaller type and the extra room.
const SwitchLook powerLook {
    { 1.0f, 3.5f, 0.4f, 1.5f },
    9.0f,
    { juce::Colour (0xFF16281Au), juce::Colour (0xFF0B140Du), juce::Colour (0xFF00E676u), 1.4f, 6.0f,
      juce::Colour (0xFF00E676u), 10.0f, 0.45f, "ON", 10.5f, juce::Colours::white, 18.0f },
    { juce::Colour (0xFF252932u), juce::Colour (0xFF15181Du), juce::Colour (0xFF454C5Cu), 1.0f, 6.0f,
      juce::Colour (0xFF495060u), 0.0f, 0.0f, "BYPASS", 9.0f, juce::Colour (0xFFEF5350u), 16.0f },
};

// Slightly smaller than the power switch in inset, corner and dot, with the same caption size for
// both states.
const SwitchLook routingLook {
    { 0.8f, 3.0f, 0.35f, 1.0f },
    8.0f,
    { juce::Colour (0xFF09232Cu), juce::Colour (0xFF051318u), juce::Colour (0xFF00E5FFu), 1.2f, 5.0f,
      juce::Colour (0xFF00E5FFu), 9.0f, 0.4f, "PARALLEL", 8.5f, juce::Colour (0xFFE0F7FAu), 16.0f },
    { juce::Colour (0xFF22252Cu), juce::Colour (0xFF15171Bu), juce::Colour (0xFF3F4552u), 0.9f, 4.4f,
      juce::Colour (0xFF4B5260u), 0.0f, 0.0f, "SERIES", 8.5f, juce::Colour (0xFFA2AAB8u), 16.0f },
};
} // namespace

//==============================================================================
ModulePowerSwitch::ModulePowerSwitch()
{
    setUp (*this, "Enable or bypass this module");
    // A click flips the button's own state, which is the state paintSwitch reads.
    setClickingTogglesState (true);
}

void ModulePowerSwitch::paintButton (juce::Graphics& g, bool, bool)
{
    paintSwitch (g, *this, powerLook);
}

//==============================================================================
ModuleRoutingSwitch::ModuleRoutingSwitch()
{
    setUp (*this, "Slot routing: Series (Cascade) or Parallel Bus (Split Send)");
    setClickingTogglesState (true);
}

void ModuleRoutingSwitch::paintButton (juce::Graphics& g, bool, bool)
{
    paintSwitch (g, *this, routingLook);
}

//==============================================================================
ModuleOptionsButton::ModuleOptionsButton() : juce::Button ("options")
{
    // Clicking this button does not toggle anything, so its look depends on hovering alone.
    setUp (*this, "Module options menu (Replace, Remove...)");
}

void ModuleOptionsButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto r = getLocalBounds().toFloat();
    if (highlighted)
    {
        g.setColour (juce::Colours::white.withAlpha (0.15f));
        g.fillRoundedRectangle (r, 3.0f);
    }
    const auto c = r.getCentre();
    juce::Path triangle;
    // Seven pixels wide, five high and pointing down, centred whatever the button's size.
    triangle.addTriangle (c.x - 3.5f, c.y - 2.5f, c.x + 3.5f, c.y - 2.5f, c.x, c.y + 2.5f);
    g.setColour (highlighted ? juce::Colours::white : juce::Colour (0xFF9EA5B4u));
    g.fillPath (triangle);
}

//==============================================================================
EmptySlotAddButton::EmptySlotAddButton() : juce::Button ("add_module")
{
    setUp (*this, "Click to choose and add an effect to this slot");
}

void EmptySlotAddButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto r = insetBy (getLocalBounds().toFloat(), 1.0f);
    g.setColour (juce::Colour (highlighted ? 0xFF222A36u : 0xFF181B22u));
    g.fillRoundedRectangle (r, 6.0f);

    juce::Path outline, dashed;
    outline.addRoundedRectangle (r, 6.0f);
    const float dashes[] = { 4.0f, 3.0f };
    // The dashed result is already the outline of each dash, 4 pixels drawn and 3 skipped, so it
    // is filled below, not stroked again. The last argument must match the length of dashes.
    juce::PathStrokeType (1.2f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (juce::Colour (highlighted ? 0xFF00E676u : 0xFF434C5Eu));
    g.fillPath (dashed);

    const float middle = r.getCentreY();
    g.setColour (juce::Colour (highlighted ? 0xFF00E676u : 0xFF70E0A5u));
    g.setFont (defaultFont (16.0f, juce::Font::bold));
    // The plus sign rests 2 pixels above the middle and the words start 4 below it. At a height of
    // 60 the middle is 30, so the sign ends at 28 and the words have 34 to 59. The limits at 0
    // keep both areas valid in a very low slot.
    g.drawText ("+", juce::Rectangle<float> (r.getX(), r.getY(), r.getWidth(), juce::jmax (0.0f, middle - 2.0f - r.getY())),
                juce::Justification::centredBottom, false);

    g.setColour (highlighted ? juce::Colours::white : juce::Colour (0xFFBAC3D2u));
    g.setFont (defaultFont (10.0f, juce::Font::bold));
    g.drawText ("ADD MODULE", juce::Rectangle<float> (r.getX(), middle + 4.0f, r.getWidth(), juce::jmax (0.0f, r.getBottom() - middle - 4.0f)),
                juce::Justification::centredTop, false);
}

//==============================================================================
DimensionModeButton::DimensionModeButton (const juce::String& name) : juce::Button (name)
{
    // The tooltip is left empty here because setUp takes fixed text; the next line builds the real
    // one from the name.
    setUp (*this, "");
    setTooltip ("Dimension D Mode " + name);
    // A click must not light the button by itself: whoever owns the mode sets the toggle state, so
    // the lit button shows the mode in force.
    setClickingTogglesState (false);
}

void DimensionModeButton::paintButton (juce::Graphics& g, bool, bool)
{
    const bool on = getToggleState();
    const Body body { 0.5f, 2.5f, 0.35f, 1.0f };
    const auto r = on ? drawBody (g, *this, body, juce::Colour (0xFF00E676u), juce::Colour (0xFF00A854u), juce::Colour (0xFFB9F6CAu), 1.2f)
                      : drawBody (g, *this, body, juce::Colour (0xFF2D313Au), juce::Colour (0xFF181A1Fu), juce::Colour (0xFF3F4552u), 0.9f);
    // Dark text on the bright green, light text on the dark body.
    g.setColour (juce::Colour (on ? 0xFF0A1A10u : 0xFF9EA5B2u));
    g.setFont (defaultFont (9.0f, juce::Font::bold));
    // The caption is the component's name as given to the constructor, so changing the button text
    // would have no effect on it.
    g.drawText (getName(), r, juce::Justification::centred, false);
}
} // namespace TyvUI
