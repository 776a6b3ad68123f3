/*
 * Measures and draws one-line captions that mix font text with path-drawn signs. splitRuns cuts a
 * caption into text and sign runs with unsqueezed widths; captionWidth sums them, and drawCaption
 * squeezes, shortens, aligns and paints them from left to right. Sign sizes derive from capHeight,
 * so signs scale with the font. Captions without signs skip the runs and go to JUCE's own fitted
 * text.
 */
#include "ui/widgets/SignText.h"

#include <algorithm>
#include <vector>

namespace TyvUI
{
namespace
{
    // Height of a capital in this font, from the ink of an "H".
    float capHeight (const juce::Font& font)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, "H", 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        const auto ink = outline.getBounds().getHeight();
        // A font that yields no outline for "H" would collapse the signs to nothing, so a share of
        // the ascent stands in.
        return ink > 0.0f ? ink : font.getAscent() * 0.72f;
    }

    // One stretch of a caption: a sign value of 0 marks text, anything else a single sign. The
    // width is kept before squeezing, and must be renewed whenever the text changes.
    struct Run
    {
        juce::String text;            // empty for a sign
        juce::juce_wchar sign = 0;
        float width = 0.0f;
    };

    float textWidth (const juce::String& text, const juce::Font& font)
    {
        return font.getStringWidthFloat (text);
    }

    // Collects ordinary characters until a sign interrupts them, so a letter, a sign and two
    // letters give three runs: text, sign, text. The order of the runs is the drawing order.
    std::vector<Run> splitRuns (const juce::String& text, const juce::Font& font)
    {
        std::vector<Run> runs;
        juce::String pending;
        auto flush = [&] {
            // Adjacent signs, or a sign at either end, leave nothing pending; no empty text run is
            // made for them.
            if (pending.isNotEmpty())
                runs.push_back ({ pending, 0, textWidth (pending, font) });
            pending.clear();
        };
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            if (isDrawnSign (c))
            {
                flush();
                runs.push_back ({ {}, c, signAdvance (c, font) });
            }
            else
            {
                pending += juce::String::charToString (c);
            }
        }
        // Text after the last sign has no later sign to flush it.
        flush();
        return runs;
    }

    float totalWidth (const std::vector<Run>& runs)
    {
        float w = 0.0f;
        for (const auto& r : runs)
            w += r.width;
        return w;
    }

    // Shortens the longest text run with an ellipsis until the line fits,
    // so the signs (usually the point of the caption) stay whole.
    void curtail (std::vector<Run>& runs, float available, const juce::Font& font)
    {
        auto longest = runs.end();
        // The strict comparison keeps the first of equally long runs; end() means no text run has
        // been found yet.
        for (auto it = runs.begin(); it != runs.end(); ++it)
            if (it->sign == 0 && (longest == runs.end() || it->width > longest->width))
                longest = it;
        // A caption made only of signs cannot be shortened and stays as wide as it is.
        if (longest == runs.end())
            return;

        const juce::String original = longest->text.trimEnd();
        // At least one character goes each time the ellipsis is added: "Cutoff" becomes
        // "Cutof...", then "Cuto...", down to a bare "...". If even that is too wide, it is kept
        // and the line overruns.
        for (int keep = original.length() - 1; keep >= 0; --keep)
        {
            longest->text = original.substring (0, keep).trimEnd() + "...";
            longest->width = textWidth (longest->text, font);
            if (totalWidth (runs) <= available)
                return;
        }
    }

    // Converts a stroked line into a filled shape, so that drawCaption can paint all signs with
    // fillPath.
    juce::Path strokeOutline (const juce::Path& centreLine, float thickness)
    {
        juce::Path outline;
        juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (outline, centreLine);
        return outline;
    }
} // namespace

bool isDrawnSign (juce::juce_wchar c) noexcept
{
    return c == Sign::downTriangle || c == Sign::close || c == Sign::position;
}

bool containsDrawnSign (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (isDrawnSign (p.getAndAdvance()))
            return true;
    return false;
}

float signAdvance (juce::juce_wchar sign, const juce::Font& font)
{
    // With a capital 10 high, the triangle takes 10, the close sign 11 and the position sign 13.5.
    // These cells include the side gaps, so the shapes in signPath must stay narrower than them.
    const float cap = capHeight (font);
    switch (sign)
    {
        case Sign::downTriangle: return 1.0f * cap;
        case Sign::close: return 1.1f * cap;
        case Sign::position: return 1.35f * cap;
        default: return 0.0f;
    }
}

juce::Path signPath (juce::juce_wchar sign, const juce::Font& font)
{
    const float cap = capHeight (font);
    const float cx = 0.5f * signAdvance (sign, font);
    // Y grows downwards, so a point above the baseline is negative: a capital 10 high has its
    // middle at -5.
    const float cy = -0.5f * cap; // middle of a capital
    juce::Path path;

    if (sign == Sign::downTriangle)
    {
        const float halfWidth = 0.36f * cap, halfHeight = 0.23f * cap;
        path.addTriangle (cx - halfWidth, cy - halfHeight, cx + halfWidth, cy - halfHeight, cx, cy + halfHeight);
    }
    else if (sign == Sign::close)
    {
        const float r = 0.36f * cap;
        juce::Path cross;
        cross.startNewSubPath (cx - r, cy - r);
        cross.lineTo (cx + r, cy + r);
        // A new sub-path lifts the pen; a plain lineTo would join the two diagonals.
        cross.startNewSubPath (cx + r, cy - r);
        cross.lineTo (cx - r, cy + r);
        path = strokeOutline (cross, 0.15f * cap);
    }
    else if (sign == Sign::position)
    {
        // For a capital 10 high the centre is x = 6.75 and the arms reach 5.8 plus half the 1.1
        // stroke, from 0.4 to 13.1 in a cell 13.5 wide. Vertically they pass the capital's top and
        // the baseline by 1.35.
        const float ring = 0.36f * cap, arm = 0.58f * cap, thickness = 0.11f * cap;
        juce::Path lines;
        lines.addEllipse (cx - ring, cy - ring, 2.0f * ring, 2.0f * ring);
        lines.startNewSubPath (cx - arm, cy);
        lines.lineTo (cx + arm, cy);
        lines.startNewSubPath (cx, cy - arm);
        lines.lineTo (cx, cy + arm);
        path = strokeOutline (lines, thickness);
    }
    return path;
}

float captionWidth (const juce::String& text, const juce::Font& font)
{
    return totalWidth (splitRuns (text, font));
}

void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  juce::Justification justification, float minimumHorizontalScale)
{
    // The caller has to set the font on the graphics context first, since both measuring and
    // drawing use it.
    const auto font = g.getCurrentFont();
    if (! containsDrawnSign (text))
    {
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                              justification, 1, minimumHorizontalScale);
        glyphs.draw (g);
        return;
    }

    auto runs = splitRuns (text, font);
    float width = totalWidth (runs);
    float squeeze = 1.0f;
    if (width > area.getWidth() && width > 0.0f)
    {
        // Text 200 wide in an area of 160 is scaled by 0.8 and fits. In an area of 100 it would
        // need 0.5, so a minimum of 0.7 holds and the 140 that remain are still too wide.
        squeeze = std::max (juce::jlimit (0.0f, 1.0f, minimumHorizontalScale), area.getWidth() / width);
        if (width * squeeze > area.getWidth())
        {
            // Run widths are unsqueezed, so the limit is scaled back up: 100 / 0.7 allows about
            // 142.9.
            curtail (runs, area.getWidth() / squeeze, font);
            width = totalWidth (runs);
        }
    }

    const float drawnWidth = width * squeeze;
    float x = area.getX();
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x = area.getCentreX() - 0.5f * drawnWidth;
    else if (justification.testFlags (juce::Justification::right))
        x = area.getRight() - drawnWidth;

    // Centres the font's full line height, not the ink: in an area 20 high from y = 0, a font of
    // height 12 and ascent 9 gets the baseline 10 - 6 + 9 = 13.
    float baseline = area.getCentreY() - 0.5f * font.getHeight() + font.getAscent();
    if (justification.testFlags (juce::Justification::top))
        baseline = area.getY() + font.getAscent();
    else if (justification.testFlags (juce::Justification::bottom))
        baseline = area.getBottom() - font.getDescent();

    for (const auto& run : runs)
    {
        // Scaling comes before the move; the other way round it would squeeze the x offset as
        // well.
        const auto placement = juce::AffineTransform::scale (squeeze, 1.0f).translated (x, baseline);
        if (run.sign != 0)
        {
            g.fillPath (signPath (run.sign, font), placement);
        }
        else
        {
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (font, run.text, 0.0f, 0.0f);
            glyphs.draw (g, placement);
        }
        x += run.width * squeeze;
    }
}
} // namespace TyvUI
