/*
 * Paints the top bar's buttons. The page buttons share one paint routine and differ only in a
 * style record; they are toggles whose lamp and colours follow JUCE's toggle state. The menu
 * button uses the same bezel but has no lasting state, and the dice button draws a flat square
 * body of its own. Drawing runs from back to front, with drawTopBarBezel() returning the area that
 * the face may fill.
 */
#include "ui/widgets/PageButtons.h"

#include "ui/widgets/InterFonts.h"
#include "ui/widgets/PaintKit.h"
#include "ui/widgets/SignText.h"
#include "ui/widgets/TridentLookAndFeel.h"

namespace TyvUI
{
namespace
{
    // The values are positional, and neighbours often share a type, so two swapped colours or
    // alphas would still compile. Keep the order of the fields of PageButtonStyle.
    const PageButtonStyle zenStyle { "ZEN", 11.5f, 0xFF221438u, 0xFF120920u, 0xFFBC4DFFu, 0.85f, 0.2f, 0.48f, 0xFFF3E8FFu, 0xFFFFFFFFu, false };
    const PageButtonStyle seqStyle { "SEQ", 11.5f, 0xFF221B12u, 0xFF110D08u, 0xFFF59E0Bu, 0.85f, 0.18f, 0.45f, 0xFFFBBF24u, 0xFFFEF3C7u, true };
    const PageButtonStyle fxStyle { "FX RACK", 11.5f, 0xFF1B222Au, 0xFF0D1116u, 0xFF00E5FFu, 0.75f, 0.18f, 0.4f, 0xFF00E5FFu, 0xFFE6F9FFu, true };
    const PageButtonStyle scopeStyle { "OSC", 11.5f, 0xFF15221Bu, 0xFF09110Du, 0xFF10B981u, 0.85f, 0.2f, 0.45f, 0xFF34D399u, 0xFFECFDF5u, true };
    const PageButtonStyle performStyle { "PERF", 11.0f, 0xFF221B12u, 0xFF110D08u, 0xFFF59E0Bu, 0.85f, 0.18f, 0.45f, 0xFFFBBF24u, 0xFFFEF3C7u, true };

    juce::Rectangle<float> nonNegative (float x, float y, float w, float h)
    {
        // A button smaller than its insets would yield negative sizes; these become empty
        // rectangles instead, as when a width of 1 loses 2 pixels.
        return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
    }

    void drawHighlight (juce::Graphics& g, float x0, float x1, float y, float alpha)
    {
        // On a narrow button the insets from both ends cross, and the line would otherwise be
        // drawn backwards between them.
        if (x1 <= x0)
            return;
        g.setColour (juce::Colours::white.withAlpha (alpha));
        g.drawLine (x0, y, x1, y, 0.8f);
    }
} // namespace

juce::Rectangle<float> drawTopBarBezel (juce::Graphics& g, juce::Rectangle<float> b)
{
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.fillRoundedRectangle (nonNegative (x + 1.0f, y + 2.0f, w - 2.0f, h - 2.0f), 3.0f);
    // The shadow painted before this lies one pixel lower, so only its bottom edge shows below the
    // bezel.
    const auto bezel = nonNegative (x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f);
    Paint::fillRoundedVertical (g, bezel, 3.0f, juce::Colour (0xFF2D313Au), juce::Colour (0xFF16181Du));
    // The face lies 1.2 pixels inside the bezel, which leaves a rim visible around whatever the
    // caller fills. A button of 60 by 24 gets a face of 55.6 by 19.6.
    return nonNegative (x + 2.2f, y + 2.2f, w - 4.4f, h - 4.4f);
}

PageButton::PageButton (const juce::String& buttonName, const PageButtonStyle& s)
    : juce::Button (buttonName), style (s)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // JUCE flips the toggle state on a click by itself; paintButton() only reads it.
    setClickingTogglesState (true);
}

// The pressed flag is ignored, and hover changes the look only while the button is off.
void PageButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto b = getLocalBounds().toFloat();
    const auto face = drawTopBarBezel (g, b);
    const juce::Point<float> lamp (b.getX() + 13.2f, face.getCentreY());
    // The caption runs from a fixed 25.2 pixels, clear of the lamp, to the face's right edge. At a
    // width of 80 the face ends at 77.8, which leaves 52.6 pixels for the text.
    const auto captionArea = nonNegative (b.getX() + 25.2f, face.getY(), face.getRight() - (b.getX() + 25.2f), face.getHeight());
    const juce::Colour accent (style.accent);
    // Both branches choose the text colour, since the caption is drawn once, after the face is
    // finished.
    juce::Colour ink;

    if (getToggleState())
    {
        Paint::fillRoundedVertical (g, face, 2.0f, juce::Colour (style.faceTop), juce::Colour (style.faceBottom));
        g.setColour (accent.withAlpha (style.outlineAlpha));
        g.drawRoundedRectangle (face, 2.0f, 1.0f);
        // The wash is inset by 0.8 pixels to keep most of the accent outline untinted.
        g.setColour (accent.withAlpha (style.washAlpha));
        g.fillRoundedRectangle (face.reduced (0.8f), 2.0f);
        Paint::fillDisc (g, lamp, 10.0f, accent.withAlpha (style.haloAlpha));
        Paint::fillDisc (g, lamp, 6.0f, juce::Colour (style.lamp));
        g.setColour (juce::Colours::white);
        g.fillEllipse (lamp.x - 1.0f, lamp.y - 1.0f, 1.8f, 1.8f);
        ink = juce::Colour (style.onText);
    }
    else
    {
        Paint::fillRoundedVertical (g, face, 2.0f, juce::Colour (highlighted ? 0xFF282C35u : 0xFF1E2127u),
                                    juce::Colour (highlighted ? 0xFF22252Cu : 0xFF16181Eu));
        g.setColour (juce::Colour (0xFF363C47u));
        g.drawRoundedRectangle (face, 2.0f, 1.0f);
        // The line starts and ends 4.2 pixels from the button's edges, because the face's own
        // inset of 2.2 is already part of its right end.
        drawHighlight (g, b.getX() + 4.2f, face.getRight() - 2.0f, b.getY() + 3.2f, 0.35f);
        Paint::fillDisc (g, lamp, 5.6f, juce::Colour (0xFF454A55u));
        if (style.ringsUnlitLamp)
            Paint::strokeCircle (g, lamp, 5.6f, 0.8f, juce::Colour (0xFF22252Au));
        ink = highlighted ? juce::Colours::white : juce::Colour (0xFFDCE0EAu);
    }

    g.setFont (defaultFont (style.fontHeight, juce::Font::bold));
    g.setColour (ink);
    g.drawText (style.caption, captionArea, juce::Justification::centredLeft, true);
}

// The string is the component's name; the visible caption comes from the style record.
ZenPageButton::ZenPageButton() : PageButton ("ZenPageButton", zenStyle) {}
SeqPageButton::SeqPageButton() : PageButton ("SeqPageButton", seqStyle) {}
FxPageButton::FxPageButton() : PageButton ("FxPageButton", fxStyle) {}
ScopePageButton::ScopePageButton() : PageButton ("ScopePageButton", scopeStyle) {}
PerformPageButton::PerformPageButton() : PageButton ("PerformPageButton", performStyle) {}

//==============================================================================
MenuPageButton::MenuPageButton() : juce::Button ("MenuPageButton")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void MenuPageButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto b = getLocalBounds().toFloat();
    const auto face = drawTopBarBezel (g, b);

    // Pressed wins over hover for the face, and its gradient is darker at the top than at the
    // bottom, the reverse of the raised look. The outline still follows hover alone.
    if (down)
        Paint::fillRoundedVertical (g, face, 2.0f, juce::Colour (0xFF14161Au), juce::Colour (0xFF181A20u));
    else
        Paint::fillRoundedVertical (g, face, 2.0f, juce::Colour (highlighted ? 0xFF282C35u : 0xFF1E2127u),
                                    juce::Colour (highlighted ? 0xFF22252Cu : 0xFF16181Eu));
    g.setColour (highlighted ? amber.withAlpha (0.7f) : juce::Colour (0xFF363C47u));
    g.drawRoundedRectangle (face, 2.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    // With 4.2 pixels taken off at both ends, the line has a positive length only above a width of
    // 8.4.
    if (b.getWidth() > 8.4f)
        g.drawLine (b.getX() + 4.2f, b.getY() + 3.2f, b.getRight() - 4.2f, b.getY() + 3.2f, 0.8f);

    g.setFont (defaultFont (11.0f, juce::Font::bold));
    g.setColour (highlighted ? juce::Colours::white : juce::Colour (0xFFDCE0EAu));
    // The triangle is added as a code point because a plain string literal passed to juce::String
    // should hold ASCII only.
    drawCaption (g, juce::String ("MENU ") + juce::String::charToString (Sign::downTriangle), face,
                 juce::Justification::centred, 1.0f);
}
} // namespace TyvUI

//==============================================================================
MutateButton::MutateButton() : juce::Button ("MutateButton")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void MutateButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    using namespace TyvUI;
    // A component paints in its own coordinates, so the origin is zero, and the size is limited
    // before each rectangle is built to avoid negative extents.
    const float x = 0.0f, y = 0.0f, w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> body (x + 0.5f, y + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f));

    Paint::fillRoundedVertical (g, body, 0.0f, juce::Colour (down ? 0xFF101115u : 0xFF16181Du),
                                juce::Colour (down ? 0xFF0B0C0Fu : 0xFF111216u));
    g.setColour (juce::Colour (highlighted || down ? 0xFF3A404Eu : 0xFF252932u));
    g.drawRect (body, 1.0f);
    g.setColour (juce::Colour (0xFF303642u).withAlpha (0.4f));
    // A second, fainter frame just inside the first gives the edge a bevel.
    g.drawRect (juce::Rectangle<float> (x + 1.2f, y + 1.2f, juce::jmax (0.0f, w - 2.4f), juce::jmax (0.0f, h - 2.4f)), 0.7f);

    // A press keeps the amber ink even when the button is not highlighted. The colour set from it
    // also serves the pips and the caption below.
    const auto ink = highlighted || down ? amber : juce::Colours::white;
    const juce::Rectangle<float> die (x + 8.5f, h / 2.0f - 5.5f, 11.0f, 11.0f);
    g.setColour (ink);
    g.drawRoundedRectangle (die, 2.0f, 1.2f);
    // Three pips on the diagonal. The middle one starts at 4.6 and is 1.8 wide, so its centre is
    // at 5.5, exactly the middle of the 11-pixel die.
    for (const float offset : { 2.3f, 4.6f, 6.9f })
        g.fillEllipse (die.getX() + offset, die.getY() + offset, 1.8f, 1.8f);

    g.setFont (defaultFont (11.0f, juce::Font::bold));
    // The text area begins one pixel after the die, which ends at 19.5, and stops half a pixel
    // before the button's right edge.
    g.drawText ("DICE", juce::Rectangle<float> (x + 20.5f, y + 0.5f, juce::jmax (0.0f, w - 21.0f), juce::jmax (0.0f, h - 1.0f)),
                juce::Justification::centred, false);
}
