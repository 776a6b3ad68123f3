/*
 * Paints the panel behind a rack slot from tables: a row per module type gives the background,
 * border, title and subtitle, and a shared list of drawing steps adds the rest. paintModuleFace
 * checks its inputs, then works from back to front: gradient, border, decoration steps, titles,
 * display steps, knob captions. Step coordinates are a share of the face plus a pixel offset,
 * which a Frame turns into canvas pixels. The functions here keep nothing between calls, and the
 * caption, reel and screw helpers at the end can also be called on their own.
 */
#include "ui/fxrack/ModuleFaceplates.h"

#include "ui/widgets/InterFonts.h"
#include "ui/widgets/PaintKit.h"
#include "ui/fxrack/FaceplateDisplays.h"
#include "ui/fxrack/ModuleDescriptors.h"

#include <cmath>

namespace TyvUI
{
namespace
{
using namespace Faceplates;

// Resolves table coordinates against one face. On a face at x 20 and 140 wide, a Coord of 0.5 and
// -10 pixels gives the position 20 + 70 - 10 = 80, but the width 70 - 10 = 60, because w and h
// leave out the origin.
struct Frame
{
    juce::Rectangle<float> r;
    float x (Coord c) const noexcept { return r.getX() + c.frac * r.getWidth() + c.px; }
    float y (Coord c) const noexcept { return r.getY() + c.frac * r.getHeight() + c.px; }
    float w (Coord c) const noexcept { return c.frac * r.getWidth() + c.px; }
    float h (Coord c) const noexcept { return c.frac * r.getHeight() + c.px; }
    juce::Rectangle<float> box (const Step& s) const noexcept
    {
        // A size with a negative pixel part drops below zero on a small enough face, so it stops
        // at 0.
        return { x (s.a), y (s.b), juce::jmax (0.0f, w (s.c)), juce::jmax (0.0f, h (s.d)) };
    }
};

// Collects the points carrying this ID from the shared table, in table order, so reordering rows
// there changes the shape. An ID without points gives an empty path.
juce::Path pathOf (const Frame& f, int pathId)
{
    juce::Path path;
    bool started = false;
    juce::Point<float> control;
    bool pendingControl = false;
    for (int n = 0; n < numPathPoints; ++n)
    {
        const auto& pt = pathPoints[n];
        if (pt.pathId != pathId)
            continue;
        const juce::Point<float> q { f.x (pt.x), f.y (pt.y) };
        if (pt.quad)
        {
            // A quad point is a curve's control, not a place the line visits: it is held until the
            // next ordinary point ends the curve. Of two in a row the later one wins.
            control = q;
            pendingControl = true;
        }
        else if (! started)
        {
            path.startNewSubPath (q);
            started = true;
        }
        else if (pendingControl)
        {
            path.quadraticTo (control, q);
            pendingControl = false;
        }
        else
        {
            path.lineTo (q);
        }
    }
    return path;
}

void paintStep (juce::Graphics& g, const Step& s, const Frame& f, const FaceplateInputs& in)
{
    // Colour and alpha fall back separately when the slot is off: colourOff 0 and a negative
    // alphaOff each mean "as when on". An alphaOff of 0 therefore counts as a real value and hides
    // the step.
    const auto argb = (! in.slotOn && s.colourOff != 0) ? s.colourOff : s.colour;
    const auto colour = colourFor (argb, (! in.slotOn && s.alphaOff >= 0.0f) ? s.alphaOff : s.alpha);
    g.setColour (colour);

    switch (s.shape)
    {
        case Shape::box:
            if (s.corner > 0.0f)
                g.fillRoundedRectangle (f.box (s), s.corner);
            else
                g.fillRect (f.box (s));
            break;
        case Shape::outline:
            g.drawRoundedRectangle (f.box (s), s.corner, s.thickness);
            break;
        case Shape::dot:
            // For a dot the pixel part of c is the diameter, whereas for a ring below it is the
            // radius. The fraction of c is ignored in both.
            fillDot (g, f.x (s.a), f.y (s.b), s.c.px, colour);
            break;
        case Shape::ring:
        {
            const float radius = s.c.px;
            g.drawEllipse (f.x (s.a) - radius, f.y (s.b) - radius, 2.0f * radius, 2.0f * radius, s.thickness);
            break;
        }
        case Shape::ellipse:
            g.drawEllipse (f.box (s), s.thickness);
            break;
        case Shape::line:
            // Here c and d are the end point, not a width and height as in the shapes that use
            // box.
            g.drawLine (f.x (s.a), f.y (s.b), f.x (s.c), f.y (s.d), s.thickness);
            break;
        case Shape::path:
        {
            auto path = pathOf (f, s.pathId);
            if (s.closed)
                path.closeSubPath();
            if (s.filled)
                g.fillPath (path);
            else
                g.strokePath (path, juce::PathStrokeType (s.thickness));
            break;
        }
        case Shape::text:
            g.setFont (faceFont (s.fontHeight, s.style));
            g.drawText (s.text, f.box (s), juce::Justification (s.justification), true);
            break;
        case Shape::special:
            paintSpecial (g, s.special, in);
            break;
    }
}

void paintSteps (juce::Graphics& g, Layer layer, const Frame& f, const FaceplateInputs& in)
{
    // Table order is paint order within a layer, so a later step covers an earlier one.
    for (int n = 0; n < numSteps; ++n)
        if (steps[n].type == in.type && steps[n].layer == layer)
            paintStep (g, steps[n], f, in);
}

void paintBorder (juce::Graphics& g, const Border& border, juce::Rectangle<float> r)
{
    if (border.kind == BorderKind::none)
        return;
    // Limited to half the size, the inset shrinks a tiny face to its centre and no further: 3
    // pixels on a face 4 wide takes 2 from each side.
    if (border.kind == BorderKind::inset)
        r = r.reduced (juce::jmin (border.inset, r.getWidth() / 2.0f), juce::jmin (border.inset, r.getHeight() / 2.0f));
    g.setColour (colourFor (border.colour, border.alpha));
    g.drawRoundedRectangle (r, border.corner, border.thickness);
}

int whole (float v) noexcept
{
    // 14.7 becomes 14 and -0.5 becomes 0. Titles and subtitles use this to start on whole pixels,
    // while the steps keep their fractions.
    return (int) v; // toward zero
}

void paintTitles (juce::Graphics& g, const FaceRow& row, juce::Rectangle<float> r)
{
    g.setColour (juce::Colour (row.titleColour));
    g.setFont (faceFont (row.titleHeight, FontStyle::bold));
    // A width of 0 or less is the table's mark for the centred layout, not a title without room.
    if (row.titleWidth <= 0.0f)
    {
        // The empty slot's name sits centred at the top.
        g.drawText (row.title, juce::Rectangle<float> (r.getX(), r.getY(), r.getWidth(), 32.0f), juce::Justification::centred, true);
        return;
    }
    g.drawText (row.title, juce::Rectangle<int> (whole (r.getX() + 14.0f), whole (r.getY() + 14.0f), (int) row.titleWidth, 16),
                juce::Justification::centredLeft, true);
}

void paintSubtitle (juce::Graphics& g, const FaceRow& row, juce::Rectangle<float> r)
{
    if (row.subtitle == nullptr)
        return;
    g.setColour (juce::Colour (row.subtitleColour));
    g.setFont (faceFont (7.5f, row.subtitleStyle));
    g.drawText (row.subtitle, juce::Rectangle<int> (whole (r.getX() + 14.0f), whole (r.getY() + 29.0f), (int) row.subtitleWidth, 12),
                juce::Justification::centredLeft, true);
}
} // namespace

void paintModuleFace (juce::Graphics& g, const FaceplateInputs& in)
{
    // The type indexes two tables below, so it must be checked first. Bounds that are not finite
    // would also reach the int casts for the titles, where the result is undefined.
    if (in.type < 0 || in.type >= numModuleTypes || ! in.bounds.isFinite())
        return;

    const auto& row = faceRows[in.type];
    const Frame frame { in.bounds };
    // Puts back the caller's colour, font and gradient on return.
    const juce::Graphics::ScopedSaveState saved (g);

    // A top colour of 0 means no background, so whatever was painted before shows through. A
    // caption colour of 0 below likewise means no captions.
    if (row.top != 0)
    {
        g.setGradientFill (Paint::vertical (juce::Colour (row.top), juce::Colour (row.bottom), in.bounds));
        g.fillRoundedRectangle (in.bounds, 4.0f);
    }
    paintBorder (g, row.border, in.bounds);
    paintSteps (g, Layer::decoration, frame, in);
    paintTitles (g, row, in.bounds);
    paintSubtitle (g, row, in.bounds);
    paintSteps (g, Layer::display, frame, in);

    if (row.captionText != 0)
        drawKnobCaptions (g, in.bounds, moduleDescriptors[(size_t) in.type].knobLabels, juce::Colour (row.captionText),
                          juce::Colour (row.captionShadow));
}

void drawKnobCaptions (juce::Graphics& g, juce::Rectangle<float> r, const char* const labels[5], juce::Colour text,
                       juce::Colour shadow)
{
    // Rows stand at fixed pixel offsets and only the widths follow the face. At 200 wide, each
    // half is 96: the left caption spans 4 to 100 and the right one 100 to 196.
    g.setFont (faceFont (8.5f, FontStyle::bold));
    const float x = r.getX(), y = r.getY(), w = r.getWidth();
    drawEmbossedCaption (g, labels[0], x + 10.0f, y + 152.0f, w - 20.0f, text, shadow);
    drawEmbossedCaption (g, labels[1], x + 4.0f, y + 233.0f, 0.48f * w, text, shadow);
    drawEmbossedCaption (g, labels[2], x + 4.0f + 0.48f * w, y + 233.0f, 0.48f * w, text, shadow);
    drawEmbossedCaption (g, labels[3], x + 4.0f, y + 323.0f, 0.48f * w, text, shadow);
    drawEmbossedCaption (g, labels[4], x + 4.0f + 0.48f * w, y + 323.0f, 0.48f * w, text, shadow);
}

void drawEmbossedCaption (juce::Graphics& g, const juce::String& caption, float x, float y, float width, juce::Colour text,
                          juce::Colour shadow)
{
    // The shadow goes first so that the text covers it. Its own alpha is replaced by 0.35, not
    // multiplied.
    g.setColour (shadow.withAlpha (0.35f));
    g.drawText (caption, juce::Rectangle<float> (x, y + 1.0f, width, 12.0f), juce::Justification::centred, true);
    g.setColour (text);
    g.drawText (caption, juce::Rectangle<float> (x, y, width, 12.0f), juce::Justification::centred, true);
}

void drawTapeReel (juce::Graphics& g, float cx, float cy, float radius)
{
    const juce::Colour gold (0xffd4af37u);
    fillDot (g, cx, cy, 2.0f * radius, juce::Colour (0xff23242au));
    g.setColour (gold);
    g.drawEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius, 1.2f);
    // Angles run clockwise from the top, hence sine for x and minus cosine for y. With radius 10
    // the first spoke ends at cy - 8, two pixels inside the rim.
    for (float degrees : { 0.0f, 120.0f, 240.0f })
    {
        const float a = juce::degreesToRadians (degrees);
        g.drawLine (cx, cy, cx + std::sin (a) * (radius - 2.0f), cy - std::cos (a) * (radius - 2.0f), 1.4f);
    }
    // Drawn last, the hub covers the point where the three spokes meet.
    fillDot (g, cx, cy, 7.0f, gold);
}

void drawRackScrew (juce::Graphics& g, float cx, float cy)
{
    // A dark disc one pixel wider and lower than the head serves as its shadow; the gradient then
    // lights the head from the upper left.
    fillDot (g, cx, cy + 1.0f, 8.0f, juce::Colour (0xff0b0d11u));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff555d70u), cx - 3.5f, cy - 3.5f, juce::Colour (0xff232730u),
                                             cx + 3.5f, cy + 3.5f, false));
    g.fillEllipse (cx - 3.5f, cy - 3.5f, 7.0f, 7.0f);
    g.setColour (juce::Colour (0xff14161cu));
    g.drawLine (cx - 2.0f, cy, cx + 2.0f, cy, 1.0f);
}
} // namespace TyvUI
