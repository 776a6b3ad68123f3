/*
 * Paints three latching buttons whose look follows JUCE's toggle state, which each constructor
 * lets a click flip. Every paint works out its geometry afresh from the local bounds and builds
 * the picture from back to front, so the order of the drawing calls decides what stays visible.
 * Margins, corners and the padlock are in fixed pixels, while the output rocker's glow and marks
 * scale with the button. Only the padlock passes a click on, through its callback.
 */
#include "ui/widgets/PowerButtons.h"

#include "ui/widgets/InterFonts.h"
#include "ui/widgets/PaintKit.h"

namespace TyvUI
{
namespace
{
    // Takes `by` off all four sides. The size stops at zero but the corner still moves: a 10 px
    // wide box inset by 6.5 becomes 0 wide at x + 6.5, not at its centre.
    juce::Rectangle<float> inset (juce::Rectangle<float> b, float by)
    {
        return { b.getX() + by, b.getY() + by, juce::jmax (0.0f, b.getWidth() - 2.0f * by), juce::jmax (0.0f, b.getHeight() - 2.0f * by) };
    }

    // Fills `shape` with `fill`, only inside `clip`.
    void fillClipped (juce::Graphics& g, juce::Rectangle<float> clip, const juce::Path& shape, const juce::ColourGradient& fill)
    {
        // The saved state puts the old clip back on return, so later drawing is not cut off. The
        // clip is rounded outwards to whole pixels and can reach a little below `clip`; with a
        // gradient from fade() over the same box that extra strip is already fully transparent.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (clip.getSmallestIntegerContainer());
        g.setGradientFill (fill);
        g.fillPath (shape);
    }

    juce::ColourGradient fade (juce::Colour from, juce::Rectangle<float> over)
    {
        // Only the alpha falls, from that of `from` to zero at the bottom edge.
        return Paint::vertical (from, from.withAlpha (0.0f), over);
    }
} // namespace

OutputPowerButton::OutputPowerButton()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setClickingTogglesState (true);
}

void OutputPowerButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto b = getLocalBounds().toFloat();
    const float w = b.getWidth();
    const auto outer = inset (b, 1.0f);
    const float cx = outer.getCentreX();
    const auto rocker = inset (b, 6.5f);
    const float rh = rocker.getHeight();
    // Pressing moves the key, its glow and its top highlight down by 0.6 px, while the plate and
    // the dark well around them stay still.
    const float p = down ? 0.6f : 0.0f;
    const bool on = getToggleState();

    Paint::fillRoundedVertical (g, outer, 5.0f, juce::Colour (0xFF252525u), juce::Colour (0xFF0A0A0Au));
    g.setColour (juce::Colour (0xFF484848u));
    g.drawRoundedRectangle (inset (b, 1.5f), 5.0f, 0.8f);
    g.setColour (juce::Colour (0xFF050505u));
    g.fillRoundedRectangle (inset (b, 4.0f), 3.5f);

    const auto moved = rocker.translated (0.0f, p);
    juce::Path key;
    key.addRoundedRectangle (moved, 3.0f);

    // The gradient is tied to the resting rocker, not to `moved`, so the base colours stay in
    // place when the key goes down.
    juce::ColourGradient base = on ? Paint::vertical (juce::Colour (0xFFD97706u), juce::Colour (0xFF78350Fu), rocker)
                                   : Paint::vertical (juce::Colour (0xFF7A0808u), juce::Colour (0xFF500404u), rocker);
    if (on)
        base.addColour (0.38, juce::Colour (0xFFB45309u));
    g.setGradientFill (base);
    g.fillPath (key);

    if (! on)
    {
        const auto quarter = moved.withHeight (0.25f * rh);
        fillClipped (g, quarter, key, fade (juce::Colours::white.withAlpha (0.1f), quarter));
    }
    else
    {
        // Both radial fills start 28 % down the key and reach their end colour at its bottom edge,
        // a radius of 0.72 * rh. A button 40 px high has a 27 px rocker, so that radius is 19.4
        // px. The ember ends as a faint dark brown over the base, and the core, laid on top of it,
        // ends fully transparent.
        const juce::Point<float> glowCentre (cx, rocker.getY() + 0.28f * rh + p);
        const juce::Point<float> glowEdge (cx, moved.getBottom());

        juce::ColourGradient ember (juce::Colour (0xFFFFA624u).withAlpha (0.92f), glowCentre,
                                    juce::Colour (0xFF451A03u).withAlpha (0.3f), glowEdge, true);
        ember.addColour (0.45, juce::Colour (0xFFF59E0Bu).withAlpha (0.75f));
        g.setGradientFill (ember);
        g.fillPath (key);

        juce::ColourGradient core (juce::Colours::white.withAlpha (0.85f), glowCentre,
                                   juce::Colour (0xFFFED7AAu).withAlpha (0.0f), glowEdge, true);
        core.addColour (0.12, juce::Colour (0xFFFFF0CCu).withAlpha (0.8f));
        core.addColour (0.4, juce::Colour (0xFFFFA624u).withAlpha (0.4f));
        g.setGradientFill (core);
        g.fillPath (key);

        // Only this strip is clipped, yet the whole key path is filled, so the highlight follows
        // the key's rounded top corners.
        const auto top = moved.withHeight (0.28f * rh);
        fillClipped (g, top, key, fade (juce::Colours::white.withAlpha (0.75f), top));
    }

    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.strokePath (key, juce::PathStrokeType (0.8f));

    // The mark's stroke grows with the button but keeps at least 1.8 px, which applies below a
    // width of about 23 px. At 30 px it is 0.085 * 28 = 2.38 px, and the ring's diameter is 2 *
    // 0.13 * 28 = 7.28 px.
    const float s = juce::jmax (0.085f * (w - 2.0f), 1.8f);
    if (! on)
    {
        const float r = 0.13f * (w - 2.0f);
        Paint::strokeCircle (g, { cx, rocker.getY() + 0.68f * rh }, 2.0f * r, 0.85f * s, juce::Colours::white.withAlpha (0.85f));
    }
    else
    {
        g.setColour (juce::Colours::white.withAlpha (0.95f));
        g.fillRoundedRectangle (juce::Rectangle<float> (s, 0.24f * rh).withCentre ({ cx, rocker.getY() + p + 0.3f * rh }), 0.4f * s);
    }
}

//==============================================================================
MasterPowerButton::MasterPowerButton (const juce::String& captionText, const juce::String& tooltip)
    : caption (captionText)
{
    if (tooltip.isNotEmpty())
        setTooltip (tooltip);
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// Overrides paint() itself rather than paintButton(), so the hover and press flags that
// juce::Button hands to paintButton() never come into it. Both branches end by setting the colour
// of the small highlight that is drawn after them on the lamp.
void MasterPowerButton::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const auto face = inset (b, 1.0f);
    const bool on = getToggleState();
    const juce::Point<float> lamp (b.getX() + 10.5f, face.getCentreY());

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (face.translated (0.0f, 1.0f), 3.5f);

    if (on)
    {
        Paint::fillRoundedVertical (g, face, 3.5f, juce::Colour (0xFF2A2012u), juce::Colour (0xFF140E06u));
        g.setColour (juce::Colour (0xFFFF9800u));
        g.drawRoundedRectangle (face, 3.5f, 1.2f);
        Paint::fillDisc (g, lamp, 10.0f, juce::Colour (0xFFFF9800u).withAlpha (0.4f));
        Paint::fillDisc (g, lamp, 6.0f, juce::Colour (0xFFFF9800u));
        g.setColour (juce::Colours::white);
    }
    else
    {
        // The 2.2 px stroke runs 0.2 px outside the bounds and so reaches 0.9 px into the button.
        // The face starts 1 px in, which leaves the halo as a rim around it.
        g.setColour (juce::Colour (0xFFFF1744u).withAlpha (0.2f));
        g.drawRoundedRectangle (b.expanded (0.2f), 4.5f, 2.2f);
        Paint::fillRoundedVertical (g, face, 3.5f, juce::Colour (0xFF2D0D14u), juce::Colour (0xFF140407u));
        g.setColour (juce::Colour (0xFFFF2638u));
        g.drawRoundedRectangle (face, 3.5f, 1.3f);
        Paint::fillDisc (g, lamp, 13.0f, juce::Colour (0xFFFF1E36u).withAlpha (0.25f));
        Paint::fillDisc (g, lamp, 9.0f, juce::Colour (0xFFFF1E36u).withAlpha (0.55f));
        Paint::fillDisc (g, lamp, 5.6f, juce::Colour (0xFFFF2D40u));
        g.setColour (juce::Colours::white.withAlpha (0.95f));
    }
    g.fillEllipse (lamp.x - 1.0f, lamp.y - 1.2f, 2.0f, 2.0f);

    g.setFont (defaultFont (8.8f, juce::Font::bold));
    g.setColour (juce::Colours::white);
    // The caption is centred in what remains to the right of the lamp, not in the whole button: at
    // a width of 100 it runs from 19 to 99. The widest lamp disc ends at 10.5 + 6.5 = 17, clear of
    // the text. On a very narrow button the width stops at zero.
    const float textX = b.getX() + 19.0f;
    g.drawText (caption + (on ? " (ON)" : " (OFF)"),
                juce::Rectangle<float> (textX, face.getY(), juce::jmax (0.0f, face.getRight() - textX), face.getHeight()),
                juce::Justification::centred, true);
}

//==============================================================================
LockIconButton::LockIconButton() : juce::Button ("LockIconButton")
{
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// JUCE flips the toggle state before it calls this, so the callback gets the new state.
// setToggleState() with a notification also ends up here; with dontSendNotification it does not,
// which lets a caller set the lock without being called back. An empty callback is skipped, since
// calling an empty std::function throws.
void LockIconButton::clicked()
{
    if (callback)
        callback (getToggleState());
}

namespace
{
    // The shackle: up from (cx - 3.2, bottom) to leftTop, a half circle of
    // radius 3.2 over the top, then down the right side to rightEnd.
    juce::Path shackle (float cx, float bottom, float top, float rightEnd)
    {
        // The handle is 0.5523 * r, the usual length that makes one cubic curve pass for a quarter
        // circle. Changing r means changing it in proportion, or the arch loses its round shape.
        constexpr float r = 3.2f, handle = 1.7673111f;
        juce::Path path;
        path.startNewSubPath (cx - r, bottom);
        path.lineTo (cx - r, top);
        path.cubicTo (cx - r, top - handle, cx - handle, top - r, cx, top - r);
        path.cubicTo (cx + handle, top - r, cx + r, top - handle, cx + r, top);
        path.lineTo (cx + r, rightEnd);
        return path;
    }

    // `b` is the top edge of the lock's body, and topY and bottomY are measured down from it. The
    // slot has to start inside the round hole to join it: for the closed lock the hole spans b + 2
    // to b + 4 and the slot b + 3.5 to b + 5.6.
    void drawKeyhole (juce::Graphics& g, float cx, float b, juce::Colour colour, float diameter, float halfTop, float topY,
                      float halfBottom, float bottomY)
    {
        g.setColour (colour);
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre ({ cx, b + 3.0f }));
        juce::Path slot;
        slot.startNewSubPath (cx - halfTop, b + topY);
        slot.lineTo (cx + halfTop, b + topY);
        slot.lineTo (cx + halfBottom, b + bottomY);
        slot.lineTo (cx - halfBottom, b + bottomY);
        slot.closeSubPath();
        g.fillPath (slot);
    }
} // namespace

void LockIconButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto bounds = getLocalBounds().toFloat();
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth();
    const auto face = inset (bounds, 1.0f);
    const float cx = face.getCentreX(), cy = face.getCentreY();

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (face.translated (0.0f, 1.0f), 3.5f);

    if (getToggleState())
    {
        Paint::fillRoundedVertical (g, face, 3.5f, juce::Colour (0xFF2A1E10u), juce::Colour (0xFF120B04u));
        g.setColour (juce::Colour (0xFFFF9800u).withAlpha (0.22f));
        g.drawRoundedRectangle (face.expanded (1.0f), 4.3f, 1.8f);
        g.setColour (juce::Colour (0xFFFF9800u));
        g.drawRoundedRectangle (face, 3.5f, 1.2f);
        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.drawLine (x + 3.5f, y + 2.0f, x + w - 3.5f, y + 2.0f, 0.7f);

        const float b = cy - 0.2f;
        g.setColour (juce::Colour (0xFFFFD54Fu));
        // Both legs end 0.5 px below the body's top edge, and the body is painted afterwards to
        // cover their ends. The crown lies at b - 5.2, where the small white highlight that
        // follows falls on its left side.
        g.strokePath (shackle (cx, b + 0.5f, b - 2.0f, b + 0.5f),
                      juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::square));
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.fillEllipse (cx - 2.2f, b - 5.7f, 2.0f, 1.4f);

        const juce::Rectangle<float> body (cx - 5.25f, b, 10.5f, 7.5f);
        Paint::fillRoundedVertical (g, body, 1.8f, juce::Colour (0xFFFFB74Du), juce::Colour (0xFFF57C00u));
        g.setColour (juce::Colour (0xFFFFE082u));
        g.drawRoundedRectangle (body, 1.8f, 0.8f);
        drawKeyhole (g, cx, b, juce::Colour (0xFF1F1204u), 2.0f, 0.6f, 3.5f, 0.8f, 5.6f);
        return;
    }

    // Unlocked from here on. Only this look reacts to hovering; the locked one has already
    // returned without reading `highlighted`.
    Paint::fillRoundedVertical (g, face, 3.5f, juce::Colour (highlighted ? 0xFF282C35u : 0xFF1B1E24u),
                                juce::Colour (highlighted ? 0xFF1D2027u : 0xFF121418u));
    g.setColour (juce::Colour (highlighted ? 0xFF4B5563u : 0xFF333842u));
    g.drawRoundedRectangle (face, 3.5f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawLine (x + 3.5f, y + 2.0f, x + w - 3.5f, y + 2.0f, 0.6f);

    const float b = cy + 0.2f;
    g.setColour (juce::Colour (highlighted ? 0xFFCBD5E1u : 0xFF717D91u));
    // The right leg stops 2.2 px above the body, which makes the lock look open, while the left
    // one still runs under it. The free end is in view, hence the rounded stroke ends.
    juce::Path open = shackle (cx, b + 0.5f, b - 3.0f, b - 2.2f);
    Paint::strokeRounded (g, open, 1.4f);

    const juce::Rectangle<float> body (cx - 5.25f, b, 10.5f, 7.5f);
    Paint::fillRoundedVertical (g, body, 1.8f, juce::Colour (highlighted ? 0xFF3F4654u : 0xFF2D323Cu),
                                juce::Colour (highlighted ? 0xFF292E38u : 0xFF1E222Au));
    g.setColour (juce::Colour (highlighted ? 0xFF64748Bu : 0xFF434A58u));
    g.drawRoundedRectangle (body, 1.8f, 0.8f);
    drawKeyhole (g, cx, b, juce::Colour (0xFF0D0F13u), 1.8f, 0.5f, 3.4f, 0.7f, 5.3f);
}
} // namespace TyvUI
