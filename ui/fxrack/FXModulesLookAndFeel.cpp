/*
 * Paints the FX modules' knobs, buttons, combo boxes and scroll bars. Knobs are data-driven:
 * drawRotarySlider looks up a Style by the slider's component ID and drawStyledKnob paints it in
 * layers, from the shadow up to the centre dot, while a slider without a style gets the look of
 * the base class. The small helpers work from a centre and a radius, so styles scale with the
 * knob. The button, combo box and scroll bar painters use fixed colours and sizes, and no painter
 * keeps state between calls.
 */
#include "ui/fxrack/FXModulesLookAndFeel.h"

#include "ui/widgets/InterFonts.h"
#include "ui/widgets/PaintKit.h"

#include <cmath>

namespace TyvUI
{
namespace
{
using namespace KnobStyles;

// A style radius is a share of the knob's radius plus a fixed number of pixels: 0.5 and 2 px at r
// = 20 give 12.
float radiusOf (Radius q, float r) noexcept
{
    return q.ofR * r + q.px;
}

// Angles start at twelve o'clock and grow clockwise, as JUCE's rotary angles do. The cosine is
// subtracted because y grows downwards, so angle 0 lands straight above the centre.
juce::Point<float> onPointer (juce::Point<float> c, float radius, float angle) noexcept
{
    return { c.x + radius * std::sin (angle), c.y - radius * std::cos (angle) };
}

void fillCircle (juce::Graphics& g, juce::Point<float> c, float radius)
{
    g.fillEllipse (c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius);
}

void strokeCircle (juce::Graphics& g, juce::Point<float> c, float radius, float thickness)
{
    g.drawEllipse (c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius, thickness);
}

void fillVertical (juce::Graphics& g, juce::Point<float> c, float radius, juce::Colour top, juce::Colour bottom)
{
    // The gradient spans exactly this circle, so each layer shows its full range of shades
    // whatever its size.
    g.setGradientFill (juce::ColourGradient (top, c.x, c.y - radius, bottom, c.x, c.y + radius, false));
    fillCircle (g, c, radius);
}

void drawCap (juce::Graphics& g, const Style& s, juce::Point<float> c, float r)
{
    // The skirt goes down first because the cap is painted over it. The pixel part is tested with
    // != since it may be negative.
    if (s.skirt.ofR > 0.0f || s.skirt.px != 0.0f)
        fillVertical (g, c, radiusOf (s.skirt, r), juce::Colour (s.skirtTop), juce::Colour (s.skirtBottom));

    if (s.cap.ofR == 0.0f && s.cap.px == 0.0f)
        return;
    const float capRadius = radiusOf (s.cap, r);
    // A negative pixel part can shrink the cap of a small knob to nothing.
    if (capRadius <= 0.0f)
        return;
    // A colour of 0 means "not used": no top colour leaves the cap unfilled, and a top without a
    // bottom gives a flat fill. The radial case comes first and uses both colours as they are.
    if (s.capTop != 0)
    {
        if (s.capRadial)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (s.capTop), c.x, c.y, juce::Colour (s.capBottom), c.x + capRadius, c.y, true));
            fillCircle (g, c, capRadius);
        }
        else if (s.capBottom != 0)
        {
            fillVertical (g, c, capRadius, juce::Colour (s.capTop), juce::Colour (s.capBottom));
        }
        else
        {
            g.setColour (juce::Colour (s.capTop));
            fillCircle (g, c, capRadius);
        }
    }
    // Independent of the fill, so a style may have a ring alone.
    if (s.capRing != 0)
    {
        g.setColour (juce::Colour (s.capRing).withMultipliedAlpha (s.capRingAlpha));
        strokeCircle (g, c, capRadius, s.capRingThickness);
    }
}

// The console EQ's arrow blade, drawn upright in a frame turned to the pointer.
void drawBlade (juce::Graphics& g, juce::Point<float> c, float r, float angle)
{
    // Undoes the transform on leaving, so the layers painted after the blade are not turned with
    // it.
    const juce::Graphics::ScopedSaveState saved (g);
    // Rotation comes before the move, so the blade turns about its own origin, which then lands on
    // the knob's centre.
    g.addTransform (juce::AffineTransform::rotation (angle).translated (c.x, c.y));
    // Up is negative y here. At r = 20 the tip is at -19, one pixel inside the body, and the tail
    // reaches 8 below the centre.
    const float q = 0.35f * r, tip = -(r - 1.0f);
    juce::Path blade;
    blade.startNewSubPath (-0.5f * q, 0.0f);
    blade.lineTo (0.0f, tip);
    blade.lineTo (0.5f * q, 0.0f);
    blade.lineTo (0.2f * q, 0.4f * r);
    blade.lineTo (-0.2f * q, 0.4f * r);
    blade.closeSubPath();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff00bcd4u), 0.0f, tip, juce::Colour (0xff006064u), 0.0f, 0.4f * r, false));
    g.fillPath (blade);
    g.setColour (juce::Colours::white);
    g.drawLine (0.0f, 0.0f, 0.0f, tip, 1.4f);
}
} // namespace

void FXModulesLookAndFeel::drawStyledKnob (juce::Graphics& g, const Style& s, juce::Rectangle<float> area, float angle)
{
    // Leaves a 4 px margin on the shorter side: a 48 by 60 area gives r = 20.
    const float r = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f - 4.0f;
    // Written as a negation so that a radius that is not a number is refused along with zero and
    // negative ones.
    if (! (r > 0.0f) || ! std::isfinite (angle))
        return;
    const auto c = area.getCentre();

    g.setColour (juce::Colours::black.withAlpha (s.shadowAlpha));
    fillCircle (g, { c.x + s.shadowDx, c.y + s.shadowDy }, r);
    fillVertical (g, c, r, juce::Colour (s.bodyTop), juce::Colour (s.bodyBottom));

    if (s.rim != Rim::none)
    {
        // The gold gradient runs over the body's height, not the rim's own radius, so its shades
        // line up with the body even when the rim sits further in.
        const float rimRadius = radiusOf (s.rimRadius, r);
        if (s.rim == Rim::goldGradient)
            g.setGradientFill (juce::ColourGradient (juce::Colour (s.rimColour), c.x, c.y - r, juce::Colour (s.rimColour2), c.x, c.y + r, false));
        else
            g.setColour (juce::Colour (s.rimColour).withMultipliedAlpha (s.rimAlpha));
        strokeCircle (g, c, rimRadius, s.rimThickness);
    }

    if (s.ticks > 0)
    {
        // Ticks run from the inner radius out to the body's edge, the first at twelve o'clock.
        // They do not use the pointer angle, so they stay still while the knob turns.
        g.setColour (juce::Colour (s.tickColour));
        for (int i = 0; i < s.ticks; ++i)
        {
            const float a = juce::degreesToRadians (s.tickStepDegrees * (float) i);
            g.drawLine ({ onPointer (c, radiusOf (s.tickInner, r), a), onPointer (c, r, a) }, s.tickThickness);
        }
    }

    // Painted after the ticks, so a wide cap hides their inner ends, and before the pointer, which
    // has to stay visible on it.
    drawCap (g, s, c, r);

    const juce::Colour pointer (s.pointerColour);
    switch (s.pointer)
    {
        case Pointer::indicator:
            g.setColour (pointer);
            // An indicator is a dot alone, riding on the circle of radius `to`; the line pointers
            // run from `from` to that same circle.
            fillCircle (g, onPointer (c, radiusOf (s.to, r), angle), s.dotDiameter / 2.0f);
            break;
        case Pointer::blade:
            drawBlade (g, c, r, angle);
            break;
        case Pointer::line:
        case Pointer::lineWithTipDot:
        {
            g.setColour (pointer);
            const auto tip = onPointer (c, radiusOf (s.to, r), angle);
            g.drawLine ({ onPointer (c, radiusOf (s.from, r), angle), tip }, s.pointerThickness);
            if (s.pointer == Pointer::lineWithTipDot)
                fillCircle (g, tip, s.dotDiameter / 2.0f);
            break;
        }
    }

    // Comes last so that it covers the inner end of the pointer.
    if (s.centreDot > 0.0f)
    {
        g.setColour (juce::Colour (s.centreColour));
        fillCircle (g, c, s.centreDot / 2.0f);
    }
}

void FXModulesLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The style hangs on the component ID, so renaming a knob's ID silently returns it to the base
    // look.
    const auto* style = KnobStyles::find (slider.getComponentID().toRawUTF8());
    if (style == nullptr)
    {
        TridentLookAndFeel::drawRotarySlider (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider);
        return;
    }
    // sliderPos runs from 0 to 1 between the two end angles, so 0.5 points midway between them.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    drawStyledKnob (g, *style, juce::Rectangle<int> (x, y, width, height).toFloat(), angle);
}

void FXModulesLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                 bool highlighted, bool down)
{
    const auto local = button.getLocalBounds().toFloat();
    // The body is inset by one pixel on each side, which leaves room for the shadow drawn one
    // pixel lower. The size stops at 0 for a button under two pixels.
    const juce::Rectangle<float> body (local.getX() + 1.0f, local.getY() + 1.0f, juce::jmax (0.0f, local.getWidth() - 2.0f),
                                       juce::jmax (0.0f, local.getHeight() - 2.0f));
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (body.translated (0.0f, 1.0f), 3.5f);

    // Pressed wins over highlighted, and the darker pair makes the button look pushed in.
    const auto [top, bottom] = down ? std::pair { 0xff16181fu, 0xff101217u }
                                    : (highlighted ? std::pair { 0xff2c3240u, 0xff1a1d25u } : std::pair { 0xff222630u, 0xff14161cu });
    Paint::fillRoundedVertical (g, body, 3.5f, juce::Colour (top), juce::Colour (bottom));

    g.setColour ((highlighted || down) ? juce::Colour (0xffffca28u).withAlpha (0.7f) : juce::Colour (0xff3f4656u));
    g.drawRoundedRectangle (body, 3.5f, 1.0f);
}

void FXModulesLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    // Buttons taller than 22 px get the larger type; at exactly 22 it is still 9.0.
    g.setFont (defaultFont (button.getHeight() > 22 ? 9.5f : 9.0f, juce::Font::bold));
    g.setColour (highlighted ? juce::Colour (0xffffca28u) : juce::Colour (0xffd0d6e2u));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

void FXModulesLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // Size of the body inside a one-pixel border. The shadow, gradient, outline and arrow below
    // all build on it, not on the full width and height.
    const float w = (float) juce::jmax (width - 2, 0), h = (float) juce::jmax (height - 2, 0);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle ({ 1.0f, 2.0f, w, h }, 3.5f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff222630u), 0.0f, 1.0f, juce::Colour (0xff14161cu), 0.0f, h + 1.0f, false));
    g.fillRoundedRectangle ({ 1.0f, 1.0f, w, h }, 3.5f);
    // The argument false asks about the box itself and not its children.
    g.setColour (box.hasKeyboardFocus (false) ? juce::Colour (0xffffca28u) : juce::Colour (0xff3f4656u));
    g.drawRoundedRectangle ({ 1.0f, 1.0f, w, h }, 3.5f, 1.0f);

    juce::Path arrow;
    // A downward triangle placed from the right edge: for a box 100 wide, w is 98, so it spans 83
    // to 91 with its point at 87.
    arrow.addTriangle (w - 15.0f, h / 2.0f - 1.0f, w - 7.0f, h / 2.0f - 1.0f, w - 11.0f, h / 2.0f + 3.5f);
    g.setColour (juce::Colour (0xffffca28u).withAlpha (0.85f));
    g.fillPath (arrow);
}

void FXModulesLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                          bool vertical, int thumbStart, int thumbSize, bool, bool mouseDown)
{
    const juce::Rectangle<float> track ((float) x, (float) y, (float) width, (float) height);
    g.setColour (juce::Colour (0xff101216u));
    g.fillRoundedRectangle (track, 4.0f);
    g.setColour (juce::Colour (0xff222630u));
    g.drawRoundedRectangle (track, 4.0f, 1.0f);
    // With no thumb size there is nothing to drag, so the empty track is all that shows.
    if (thumbSize <= 0)
        return;

    // Start and size run along the bar; across it the thumb is inset by 2 px on either side so
    // that the track frames it.
    const auto thumb = vertical ? juce::Rectangle<float> ((float) x + 2.0f, (float) thumbStart, (float) width - 4.0f, (float) thumbSize)
                                : juce::Rectangle<float> ((float) thumbStart, (float) y + 2.0f, (float) thumbSize, (float) height - 4.0f);
    Paint::fillRoundedVertical (g, thumb, 3.5f, juce::Colour (0xff3e4452u), juce::Colour (0xff252932u));
    juce::ignoreUnused (bar);
    // Only dragging changes the outline; the hover flag is left unnamed and has no effect.
    g.setColour (mouseDown ? juce::Colour (0xff00e676u) : juce::Colour (0xff5f677au));
    g.drawRoundedRectangle (thumb, 3.5f, 1.0f);
}
} // namespace TyvUI
