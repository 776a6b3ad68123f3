/*
 * Turns a short caption into the path of a waveform picture and strokes such paths. Callers can
 * test a caption first, then ask for its path in a box and pass that to the stroking function with
 * a colour. Except for the sine, which is made of curves, the pictures are lists of points in
 * fractions of the box, with y growing downwards.
 */
#include "ui/widgets/WaveGlyphs.h"

#include "ui/widgets/PaintKit.h"

namespace TyvUI
{
namespace
{
    // Keep this list in step with the branches of waveGlyphPath: a caption listed only here would
    // pass the test but yield an empty path.
    const char* const glyphCaptions[] = { "SAW", "PLS", "PWM", "NSE", "TRI", "SIN", "SQR", "S&H", "RMP+", "RMP-" };
}

bool isWaveGlyphCaption (const juce::String& caption)
{
    // The comparison is exact and respects case, so "saw" is not a glyph caption.
    for (const auto* name : glyphCaptions)
        if (caption == name)
            return true;
    return false;
}

juce::Path sineGlyphPath (juce::Rectangle<float> box)
{
    const float x = box.getX(), w = box.getWidth();
    const float top = box.getY(), bottom = box.getBottom(), middle = box.getCentreY();
    juce::Path path;
    path.startNewSubPath (x, middle);
    // The control points lie on the box's edges, but the curve reaches only three quarters of the
    // way to them: in a box 40 high the peaks are 15 px from the middle, not 20.
    path.cubicTo (x + 0.13f * w, top, x + 0.37f * w, top, x + 0.5f * w, middle);
    path.cubicTo (x + 0.63f * w, bottom, x + 0.87f * w, bottom, x + w, middle);
    return path;
}

juce::Path waveGlyphPath (const juce::String& caption, juce::Rectangle<float> box)
{
    using Paint::polyline;
    if (caption == "SAW")
        return polyline (box, { { 0, 1 }, { 0.5f, 0 }, { 0.5f, 1 }, { 1, 0 }, { 1, 1 } });
    if (caption == "PLS" || caption == "SQR")
        return polyline (box, { { 0, 1 }, { 0, 0 }, { 0.5f, 0 }, { 0.5f, 1 }, { 1, 1 }, { 1, 0 } });
    if (caption == "PWM")
        return polyline (box, { { 0, 1 }, { 0, 0 }, { 0.28f, 0 }, { 0.28f, 1 }, { 0.5f, 1 }, { 0.5f, 0 }, { 0.88f, 0 }, { 0.88f, 1 }, { 1, 1 } });
    if (caption == "NSE")
        return polyline (box, { { 0, 0.5f }, { 0.12f, 0.15f }, { 0.25f, 0.9f }, { 0.38f, 0 }, { 0.5f, 0.65f }, { 0.62f, 1 }, { 0.75f, 0.25f }, { 0.88f, 0.8f }, { 1, 0.5f } });
    if (caption == "TRI")
        return polyline (box, { { 0, 0.5f }, { 0.25f, 0 }, { 0.75f, 1 }, { 1, 0.5f } });
    if (caption == "SIN")
        return sineGlyphPath (box);
    if (caption == "S&H")
        return polyline (box, { { 0, 0.7f }, { 0.25f, 0.7f }, { 0.25f, 0 }, { 0.55f, 0 }, { 0.55f, 1 }, { 0.8f, 1 }, { 0.8f, 0.4f }, { 1, 0.4f } });
    if (caption == "RMP+")
        return polyline (box, { { 0, 1 }, { 1, 0 }, { 1, 1 } });
    if (caption == "RMP-")
        return polyline (box, { { 0, 0 }, { 1, 1 }, { 1, 0 } });
    return {};
}

void strokeWaveGlyph (juce::Graphics& g, const juce::Path& glyph, juce::Colour colour, float thickness, bool glow)
{
    if (glow)
    {
        // The faint copy goes first so that the sharp line lies on top; a thickness of 1.4 gets a
        // glow 2.8 wide.
        g.setColour (colour.withAlpha (0.28f));
        Paint::strokeRounded (g, glyph, thickness + 1.4f);
    }
    g.setColour (colour);
    Paint::strokeRounded (g, glyph, thickness);
}
} // namespace TyvUI
