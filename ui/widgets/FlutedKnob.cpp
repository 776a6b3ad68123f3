/*
 * Draws a rotary knob as separate layers that share one Geometry: scale ticks, a modulation arc, a
 * fluted body with a metal cap, and two pointer dots. A caller gets the Geometry first and draws
 * only if there is one; modulatedAngle likewise decides whether there is an arc to draw. The
 * value's angle turns the flutes and the pointer, while the shading depends on position alone.
 * Later layers cover parts of earlier ones, so the order of drawing matters.
 */
#include "ui/widgets/FlutedKnob.h"

#include "ui/widgets/PaintKit.h"

#include <cmath>

namespace TyvUI::FlutedKnob
{
namespace
{
    float degrees (float d) noexcept { return juce::degreesToRadians (d); }

    void fillPolygon (juce::Graphics& g, std::initializer_list<juce::Point<float>> corners)
    {
        juce::Path path;
        bool first = true;
        for (const auto& p : corners)
        {
            if (first)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
            first = false;
        }
        path.closeSubPath();
        g.fillPath (path);
    }

    // Builds the flutes in passes: a gradient over the whole outline, shaded wedges on its outer
    // ring, a dark edge, then a thin light line along the lower rim. Each pass takes its radii
    // from fluteRadius with the same angle, which keeps them aligned.
    void drawFlutes (juce::Graphics& g, const Geometry& geo, float a)
    {
        const float k = geo.knobRadius;
        const auto c = geo.centre;

        juce::Path outline;
        // Steps of 3 degrees give 20 points to each flute; the last point falls on the first.
        for (int j = 0; j <= 120; ++j)
        {
            const float t = degrees (3.0f * (float) j);
            const auto p = geo.at (t, fluteRadius (geo, t, a));
            if (j == 0)
                outline.startNewSubPath (p);
            else
                outline.lineTo (p);
        }
        outline.closeSubPath();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF25272Du), c.x - 0.3f * k, c.y - 0.5f * k,
                                                 juce::Colour (0xFF08080Au), c.x + 0.3f * k, c.y + 0.7f * k, false));
        g.fillPath (outline);

        // The light stays put while the flutes turn: each wedge's shade
        // depends on where it is, its shape on the value.
        const float inner = 0.62f * k;
        for (int w = 0; w < 72; ++w)
        {
            const float t0 = degrees (5.0f * (float) w), t1 = degrees (5.0f * (float) (w + 1));
            // The light is strongest at -0.65 radians, about 37 degrees left of twelve o'clock.
            const float l = std::cos (0.5f * (t0 + t1) + 0.65f);
            // At l = 1 the sum is 0.614, cut to 0.6; at l = -1 it is -0.146, raised to 0.05, so
            // the far side keeps a trace of the lighter tone.
            const float s = juce::jlimit (0.05f, 0.6f, (l + 0.3f) * 0.38f + 0.12f);
            // Negative l is cut to 0 before the power, since a negative base with a fractional
            // exponent gives NaN.
            const auto shade = juce::Colour (0xFF090A0Du)
                                   .interpolatedWith (juce::Colour (0xFF3F444Eu), s)
                                   .interpolatedWith (juce::Colour (0xFFE6ECF7u), 0.75f * std::pow (juce::jmax (l, 0.0f), 3.5f));
            g.setColour (shade);
            fillPolygon (g, { geo.at (t0, fluteRadius (geo, t0, a)), geo.at (t1, fluteRadius (geo, t1, a)),
                              geo.at (t1, inner), geo.at (t0, inner) });
        }

        g.setColour (juce::Colour (0xFF060709u));
        g.strokePath (outline, juce::PathStrokeType (1.3f));

        juce::Path rim;
        bool open = false;
        for (int j = 0; j <= 120; ++j)
        {
            const float t = degrees (3.0f * (float) j);
            // True from about 110 to 273 degrees, the lower side. The range does not cross twelve
            // o'clock, where the loop starts and ends, so the rim comes out as one unbroken line.
            if (-std::cos (t - 0.2f) > 0.15f)
            {
                const auto p = geo.at (t, fluteRadius (geo, t, a) - 0.7f);
                if (open)
                    rim.lineTo (p);
                else
                    rim.startNewSubPath (p);
                open = true;
            }
            else
            {
                open = false;
            }
        }
        g.setColour (juce::Colours::white.withAlpha (0.28f));
        g.strokePath (rim, juce::PathStrokeType (0.9f));
    }

    void drawCap (juce::Graphics& g, const Geometry& geo)
    {
        const float k = geo.knobRadius;
        const auto c = geo.centre;
        const float ki = 0.54f * k;

        Paint::fillDisc (g, c, 2.0f * 0.62f * k, juce::Colour (0xFF121417u));
        Paint::fillDisc (g, c, 2.0f * 0.58f * k, juce::Colour (0xFF040506u));
        Paint::strokeCircle (g, c, 2.0f * 0.58f * k, 0.8f, juce::Colour (0xFF3C414Cu).withAlpha (0.6f));

        const auto face = juce::Rectangle<float> (2.0f * ki, 2.0f * ki).withCentre (c);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFBCC3CEu), c.x - 0.35f * ki, c.y - 0.45f * ki,
                                                 juce::Colour (0xFF555A64u), c.x + 0.35f * ki, c.y + 0.55f * ki, false));
        g.fillEllipse (face);

        // Imitates brushed metal with 48 wedges of 7.5 degrees. The absolute cosines give each
        // highlight a twin on the opposite side. Near -0.65 radians v is about 1 and the wedge is
        // white at alpha 0.8; below 0.28 the wedge darkens the face instead, by at most 0.25. No
        // value angle enters, so the cap stays still while the flutes turn.
        for (int w = 0; w < 48; ++w)
        {
            const float t0 = degrees (7.5f * (float) w), t1 = degrees (7.5f * (float) (w + 1));
            const float tm = 0.5f * (t0 + t1);
            const float v = juce::jlimit (0.0f, 1.0f, std::pow (std::abs (std::cos (tm - 0.9f)), 3.8f) * 0.45f
                                                          + std::pow (std::abs (std::cos (tm + 0.65f)), 2.4f));
            g.setColour (v > 0.28f ? juce::Colours::white.withAlpha (0.6f * v + 0.2f)
                                   : juce::Colour (0xFF181A1Eu).withAlpha ((1.0f - v) * 0.25f));
            juce::Path wedge;
            wedge.addPieSegment (face, t0, t1, 0.0f);
            g.fillPath (wedge);
        }

        // Each dark groove is paired with a slightly larger, fainter-edged light ring, which makes
        // it look cut into the metal.
        for (const float f : { 0.20f, 0.33f, 0.46f, 0.59f, 0.71f, 0.83f, 0.93f })
        {
            Paint::strokeCircle (g, c, 2.0f * f * ki, 0.5f, juce::Colours::black.withAlpha (0.18f));
            Paint::strokeCircle (g, c, 2.0f * (f * ki + 0.35f), 0.4f, juce::Colours::white.withAlpha (0.22f));
        }

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFC5CCD8u), c.x - 0.4f * ki, c.y - 0.4f * ki,
                                                 juce::Colour (0xFF2A2E36u), c.x + 0.4f * ki, c.y + 0.4f * ki, false));
        g.drawEllipse (face, 1.1f);
        Paint::fillDisc (g, c, 2.4f, juce::Colours::white.withAlpha (0.85f));
    }
} // namespace

std::optional<Geometry> geometry (juce::Rectangle<float> bounds) noexcept
{
    Geometry geo;
    geo.centre = bounds.getCentre();
    geo.radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    geo.knobRadius = 0.7f * geo.radius;
    // As k is 0.7 R, the second test is the stricter: R must exceed about 5.7. Bounds of 40 by 60
    // give R = 20 and k = 14.
    if (geo.radius <= 5.0f || geo.knobRadius <= 4.0f)
        return std::nullopt;
    return geo;
}

std::optional<float> modulatedAngle (float valueAngle, float start, float end, const juce::var* modOffset) noexcept
{
    if (modOffset == nullptr)
        return std::nullopt;
    const float m = (float) *modOffset;
    // Written as a negated comparison so that a NaN offset is rejected too.
    if (! (std::abs (m) > 0.003f))
        return std::nullopt;
    // The offset is a fraction of the whole sweep. From -2.4 to 2.4, a value at 0 with offset 0.25
    // gives 1.2; a value already at 2.4 is held there, and the next test then reports no arc.
    const float am = juce::jlimit (juce::jmin (start, end), juce::jmax (start, end), valueAngle + m * (end - start));
    if (! (std::abs (am - valueAngle) > 0.02f))
        return std::nullopt;
    return am;
}

float fluteRadius (const Geometry& geo, float t, float valueAngle) noexcept
{
    // cos (6 d) repeats every sixth of a turn, so d needs no wrapping.
    const float c6 = std::cos (6.0f * (t - valueAngle));
    // The sign is handled apart because a power of a negative base would be NaN. Exponents below 1
    // widen ridges and valleys and steepen the sides between them. At valueAngle the radius is k,
    // and 30 degrees away it is 0.73 k.
    const float f = c6 >= 0.0f ? std::pow (c6, 0.62f) : -std::pow (-c6, 0.74f);
    return geo.knobRadius * (0.865f + 0.135f * f);
}

void drawScale (juce::Graphics& g, const Geometry& geo, float start, float end)
{
    const float thickness = juce::jmax (1.4f, 0.054f * geo.radius);
    for (int i = 0; i <= 10; ++i)
    {
        const float t = start + ((float) i / 10.0f) * (end - start);
        const juce::Line<float> tick (geo.at (t, geo.knobRadius + 2.6f), geo.at (t, geo.radius - 1.0f));
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        // The dark copy lies one unit lower and goes first, so the light tick covers all but its
        // lower edge.
        g.drawLine ({ tick.getStart().translated (0.0f, 1.0f), tick.getEnd().translated (0.0f, 1.0f) }, thickness);
        g.setColour (juce::Colour (0xFFF0F3F8u).withAlpha (0.95f));
        g.drawLine (tick, thickness);
    }
}

void drawModArc (juce::Graphics& g, const Geometry& geo, float valueAngle, float modAngle, juce::Colour colour)
{
    const float r = geo.knobRadius + 1.8f;
    juce::Path arc;
    // The angles are sorted so that a negative offset draws the same way; the tip below still uses
    // modAngle itself, whichever end that is.
    arc.addCentredArc (geo.centre.x, geo.centre.y, r, r, 0.0f, juce::jmin (valueAngle, modAngle),
                       juce::jmax (valueAngle, modAngle), true);
    g.setColour (colour.withAlpha (0.3f));
    Paint::strokeRounded (g, arc, 4.5f);
    g.setColour (colour.withAlpha (0.92f));
    Paint::strokeRounded (g, arc, 1.8f);

    const auto tip = geo.at (modAngle, r);
    Paint::fillDisc (g, tip, 7.0f, colour.withAlpha (0.55f));
    Paint::fillDisc (g, tip, 3.0f, juce::Colours::white.withAlpha (0.95f));
}

// The shadows go first so that the body hides all but their lower fringe, and the cap goes last to
// cover the middle. Only the flutes use valueAngle, so angles a fluteRepeat apart give the same
// body.
void drawBody (juce::Graphics& g, const Geometry& geo, float valueAngle)
{
    const float k = geo.knobRadius;
    Paint::fillDisc (g, geo.centre.translated (0.5f, 2.5f), 2.0f * k, juce::Colours::black.withAlpha (0.45f));
    Paint::fillDisc (g, geo.centre.translated (0.0f, 5.0f), 2.0f * k, juce::Colours::black.withAlpha (0.24f));
    drawFlutes (g, geo, valueAngle);
    drawCap (g, geo);
}

void drawPointer (juce::Graphics& g, const Geometry& geo, float valueAngle)
{
    const float k = geo.knobRadius;
    // Both dots lie outside the cap's 0.54 k face, on the ridge that fluteRadius puts at
    // valueAngle. The minimum sizes keep them visible on small knobs.
    const std::pair<float, float> dots[] = { { 0.65f * k, juce::jmax (1.8f, 0.105f * k) },
                                             { 0.84f * k, juce::jmax (1.5f, 0.088f * k) } };
    for (const auto& [distance, d] : dots)
    {
        const auto p = geo.at (valueAngle, distance);
        Paint::fillDisc (g, p.translated (0.0f, 0.6f), 2.0f * (d + 0.5f), juce::Colours::black.withAlpha (0.75f));
        Paint::fillDisc (g, p, 2.0f * d, juce::Colours::white);
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.drawEllipse (p.x - d + 0.3f, p.y - d + 0.3f, 1.4f * d, 1.4f * d, 0.5f);
    }
}
} // namespace TyvUI::FlutedKnob
