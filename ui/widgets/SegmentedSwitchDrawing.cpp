/*
 * Paints a slider as a switch with a row or column of labelled positions. The entry point at the
 * end asks describeSwitch for the layout and hands it to one of three painters, each of which
 * draws its segments in index order and marks the selected one. Two painters set the segments out
 * from left to right and show hovering as well; the third stacks them from bottom to top and does
 * not. Nothing is kept between paints, so what shows depends only on the layout and the bounds.
 */
#include "ui/widgets/TridentLookAndFeel.h"

#include "ui/widgets/PaintKit.h"
#include "ui/widgets/SwitchLayout.h"
#include "ui/widgets/WaveGlyphs.h"

namespace TyvUI
{
namespace
{
    const juce::Colour selectedGlyph { 0xFFFF6600u };
    const juce::Colour hoveredOrange { 0xFFFF7A00u };

    // The font shrunk (never below minHeight) until the text fits `room`.
    juce::Font fitted (juce::Font font, const juce::String& text, float room, float minHeight)
    {
        // The width is measured at the given height and the height is then scaled by room / width.
        // Text 30 px wide at height 11 with room for 20 would come to 7.33, which a minHeight of
        // 7.5 raises again. Text at that floor can still be too wide, and drawText below then
        // shortens it with an ellipsis. The test for a width above zero keeps an empty text with
        // negative room from dividing by zero.
        juce::GlyphArrangement line;
        line.addLineOfText (font, text, 0.0f, 0.0f);
        const float width = line.getBoundingBox (0, -1, true).getWidth();
        if (width > room && width > 0.0f)
            font.setHeight (juce::jmax (minHeight, font.getHeight() * juce::jmax (0.0f, room) / width));
        return font;
    }

    void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Colour colour)
    {
        g.setColour (colour);
        g.drawText (text, box, juce::Justification::centred, true);
    }

    void drawLedStyle (juce::Graphics& g, const TridentLookAndFeel& lf, const SwitchLayout& layout, juce::Rectangle<float> bounds)
    {
        const int n = layout.segments;
        const float segW = bounds.getWidth() / (float) n;
        // Segments of 24 px or more get the larger sizes. A 96 px switch with four segments just
        // reaches that; with five, each has 19.2 px and the glyph becomes 11.2 px wide. The narrow
        // glyph stays between 9 and 12 px.
        const bool wide = segW >= 24.0f;
        const float glyphW = wide ? 15.0f : juce::jlimit (9.0f, 12.0f, segW - 8.0f);
        const float glyphH = wide ? 9.0f : 7.5f;
        const float stroke = wide ? 1.5f : 1.25f;
        // The vertical offsets count from the top and do not scale with the height. The wide
        // layout's glow reaches 17.5 + 3.2 = 20.7 px down, so a lower switch would cut into it.
        const float glyphTop = bounds.getY() + (wide ? 1.5f : 2.5f);
        const float ledRadius = wide ? 1.7f : 1.4f;
        const float ledY = bounds.getY() + (wide ? 17.5f : 16.5f);

        for (int i = 0; i < n; ++i)
        {
            const float cx = bounds.getX() + ((float) i + 0.5f) * segW;
            const bool selected = i == layout.selected;
            // Selection wins over hovering, so a segment is in one state only. An index outside 0
            // to n - 1 marks no segment.
            const bool hovered = ! selected && i == layout.hovered;
            const auto caption = layout.captionFor (i);

            if (isWaveGlyphCaption (caption))
            {
                const juce::Rectangle<float> box (cx - glyphW / 2.0f, glyphTop, glyphW, glyphH);
                if (selected || hovered)
                {
                    strokeWaveGlyph (g, waveGlyphPath (caption, box), selected ? selectedGlyph : hoveredOrange, stroke, true);
                }
                else
                {
                    // The dark copy 0.8 px lower goes first, to lie behind the glyph as its
                    // shadow.
                    strokeWaveGlyph (g, waveGlyphPath (caption, box.translated (0.0f, 0.8f)), juce::Colours::black.withAlpha (0.7f), stroke, false);
                    strokeWaveGlyph (g, waveGlyphPath (caption, box), juce::Colour (0xFFC5CAD4u), stroke, false);
                }
            }
            else if (caption.isNotEmpty())
            {
                const juce::Rectangle<float> box (bounds.getX() + (float) i * segW + 0.5f, bounds.getY() + 1.0f, segW - 1.0f, 13.0f);
                // Captions of up to three characters start at 11 px and longer ones at 9.5 px, and
                // both shrink if they are wider than the segment less 2 px. An empty caption skips
                // this branch and leaves the LED alone.
                g.setFont (fitted (lf.getInterFont (caption.length() <= 3 ? 11.0f : 9.5f), caption, segW - 2.0f, 7.5f));
                if (selected)
                {
                    drawText (g, caption, box.translated (0.0f, 0.5f), selectedGlyph.withAlpha (0.35f));
                    drawText (g, caption, box, hoveredOrange);
                }
                else if (hovered)
                {
                    drawText (g, caption, box, juce::Colour (0xFFFF9433u));
                }
                else
                {
                    drawText (g, caption, box.translated (0.0f, 0.8f), juce::Colours::black.withAlpha (0.7f));
                    drawText (g, caption, box, juce::Colour (0xFFC5CAD4u));
                }
            }

            const juce::Point<float> led (cx, ledY);
            if (selected)
            {
                Paint::drawLitLed (g, led, { 2.0f * (ledRadius + 1.5f), juce::Colour (0xFFFF9911u).withAlpha (0.4f),
                                             2.0f * ledRadius, juce::Colour (0xFFFFAA22u), 1.0f, 0.95f });
            }
            else if (hovered)
            {
                Paint::fillDisc (g, led, 2.0f * (ledRadius + 1.0f), hoveredOrange.withAlpha (0.2f));
                Paint::fillDisc (g, led, 2.0f * ledRadius, juce::Colour (0xFF5A606Du));
            }
            else
            {
                Paint::strokeCircle (g, led, 2.0f * (ledRadius + 0.5f), 0.8f, juce::Colour (0xFF16181Du).withAlpha (0.5f));
                Paint::fillDisc (g, led, 2.0f * ledRadius, juce::Colour (0xFF525762u));
            }
        }
    }

    void drawRockerStyle (juce::Graphics& g, const TridentLookAndFeel& lf, const SwitchLayout& layout, juce::Rectangle<float> bounds)
    {
        const auto b = bounds.reduced (1.0f);
        const int n = layout.segments;

        g.setColour (juce::Colours::black.withAlpha (0.25f));
        g.fillRoundedRectangle (b.translated (0.0f, 1.5f), 4.5f);
        g.setColour (juce::Colour (0xFF16181Du));
        g.fillRoundedRectangle (b, 4.5f);
        g.setColour (juce::Colour (0xFF30343Eu));
        g.drawRoundedRectangle (b.reduced (0.5f), 4.5f, 1.0f);

        const float segW = b.getWidth() / (float) n;
        for (int i = 0; i < n; ++i)
        {
            const bool first = i == 0, last = i == n - 1;
            const float left = b.getX() + (float) i * segW;
            // The last segment takes the exact right edge, so rounding in i * segW leaves no
            // sliver there.
            const float right = last ? b.getRight() : left + segW;
            const juce::Rectangle<float> seg (left, b.getY(), right - left, b.getHeight());
            const bool selected = i == layout.selected;
            const bool hovered = ! selected && i == layout.hovered;

            juce::Path key;
            // The flags go top left, top right, bottom left, bottom right: the first segment is
            // rounded on the left and the last on the right. A single segment is both and gets
            // four round corners.
            key.addRoundedRectangle (seg.getX(), seg.getY(), seg.getWidth(), seg.getHeight(), 4.5f, 4.5f,
                                     first, last, first, last);
            // The sheen starts past the 4.5 px curve on a rounded end and 1 px in on a straight
            // one.
            const float sheenFrom = left + (first ? 4.5f : 1.0f), sheenTo = right - (last ? 4.5f : 1.0f);
            const juce::Point<float> led (seg.getCentreX(), b.getBottom() - 3.8f);

            if (selected)
            {
                g.setGradientFill (Paint::vertical (juce::Colour (0xFFFFF2DEu), juce::Colour (0xFFF7DCBAu), seg));
                g.fillPath (key);
                g.setColour (juce::Colours::white);
                g.drawLine (sheenFrom, b.getY() + 1.0f, sheenTo, b.getY() + 1.0f, 1.0f);
                // Segments are painted from left to right, so the next one's face and divider go
                // over this outline's right edge.
                g.setColour (juce::Colour (0xFFFFA024u));
                g.strokePath (key, juce::PathStrokeType (1.3f));
                Paint::drawLitLed (g, led, { 5.2f, juce::Colour (0xFFFF9911u).withAlpha (0.35f), 3.2f, juce::Colour (0xFFFFAA22u), 1.0f, 0.95f });
            }
            else
            {
                g.setGradientFill (Paint::vertical (juce::Colour (hovered ? 0xFF282C35u : 0xFF20232Au),
                                                    juce::Colour (hovered ? 0xFF1E2127u : 0xFF16181Eu), seg));
                g.fillPath (key);
                g.setColour (juce::Colours::white.withAlpha (hovered ? 0.25f : 0.12f));
                g.drawLine (sheenFrom, b.getY() + 1.0f, sheenTo, b.getY() + 1.0f, 0.8f);
                Paint::strokeCircle (g, led, 3.8f, 0.7f, juce::Colour (0xFF101114u).withAlpha (0.6f));
                Paint::fillDisc (g, led, 2.8f, juce::Colour (0xFF363A44u));
            }

            if (! first)
            {
                // A dark line and a fainter light one beside it make a groove. They come after the
                // segment's own face, which would otherwise cover them.
                g.setColour (juce::Colour (0xFF181A1Eu));
                g.drawLine (left, b.getY(), left, b.getBottom(), 1.0f);
                g.setColour (juce::Colour (0xFF2D3139u).withAlpha (0.5f));
                g.drawLine (left + 1.0f, b.getY(), left + 1.0f, b.getBottom(), 1.0f);
            }

            const auto caption = layout.captionFor (i);
            if (isWaveGlyphCaption (caption))
            {
                // The glyph sits a little above the middle, clear of the lamp. In a face 28 px
                // high it starts 6 + 0.8 = 6.8 px down and ends at 15.3, while the lamp's centre
                // is at 24.2.
                const juce::Rectangle<float> box (seg.getCentreX() - 7.5f, b.getY() + (b.getHeight() - 16.0f) / 2.0f + 0.8f, 15.0f, 8.5f);
                const auto glyph = waveGlyphPath (caption, box);
                if (selected || hovered)
                    strokeWaveGlyph (g, glyph, selected ? selectedGlyph : hoveredOrange, 1.5f, true);
                else
                    strokeWaveGlyph (g, glyph, juce::Colour (0xFF363A44u), 1.5f, false);
            }
            else
            {
                // The starting size falls in steps with the length: 11.5 px up to three
                // characters, 10.5 px for four or five, 9.5 px beyond. fitted() may take it down
                // to 6.5 px. The text box ends 6 px above the bottom to leave room for the lamp.
                const float height = caption.length() <= 3 ? 11.5f : caption.length() <= 5 ? 10.5f : 9.5f;
                g.setFont (fitted (lf.getInterFont (height), caption, seg.getWidth() - 3.0f, 6.5f));
                drawText (g, caption, { seg.getX(), b.getY() + 1.0f, seg.getWidth(), b.getHeight() - 7.0f },
                          selected ? juce::Colour (0xFF111316u) : hovered ? hoveredOrange : juce::Colour (0xFFDCE0EAu));
            }
        }

        // The frame comes last so that it covers the outer edges of the keys.
        g.setGradientFill (Paint::vertical (juce::Colour (0xFF323640u), juce::Colour (0xFF181A1Eu), b));
        g.drawRoundedRectangle (b, 4.5f, 1.3f);
    }

    void drawVerticalStyle (juce::Graphics& g, const SwitchLayout& layout, juce::Rectangle<float> bounds)
    {
        const float x = bounds.getX(), y = bounds.getY(), width = bounds.getWidth(), height = bounds.getHeight();
        const auto b = bounds.reduced (1.0f);

        g.setColour (juce::Colour (0xFFEAE2CCu));
        g.fillRoundedRectangle (b, 4.0f);
        g.setGradientFill (Paint::vertical (juce::Colour (0xFFB8924Au), juce::Colour (0xFF7A5C28u), b));
        g.drawRoundedRectangle (b, 4.0f, 1.0f);

        // Position marks keep 7 px from the top and bottom, half a 13 px label plus a little. The
        // slot runs 2 px past the first and last mark.
        const float travel = height - 14.0f;
        const juce::Rectangle<float> slot (x + 6.0f, y + 5.0f, 8.0f, travel + 4.0f);
        g.setColour (juce::Colour (0xFF1E1208u));
        g.fillRoundedRectangle (slot, 3.0f);
        g.setColour (juce::Colour (0xFF8B6840u));
        g.drawRoundedRectangle (slot, 3.0f, 1.0f);

        const int n = layout.segments;
        const juce::Colour active (0xFFDD7700u);
        for (int i = 0; i < n; ++i)
        {
            // The first segment is at the bottom. At a height of 74 the travel is 60, and three
            // segments lie at 67, 37 and 7 px from the top. A single one has no n - 1 to divide by
            // and goes in the middle. Labels start to overlap once travel / (n - 1) drops below 13
            // px.
            const float t = n == 1 ? 0.5f : (float) i / (float) (n - 1);
            const float ty = y + height - 7.0f - t * travel;
            const bool lit = i == layout.selected;

            g.setColour (lit ? active : juce::Colour (0xFF8B6840u));
            g.drawLine (x + 14.0f, ty, x + 17.5f, ty, lit ? 1.5f : 1.0f);
            if (lit)
            {
                // The active colour at 20 % opacity, laid down before the dot and the label so
                // that both stay on top.
                g.setColour (juce::Colour (0x33DD7700u));
                g.fillRoundedRectangle ({ x + 21.0f, ty - 6.5f, width - 24.0f, 13.0f }, 2.5f);
                Paint::fillDisc (g, { x + 22.0f, ty }, 4.0f, active);
            }

            g.setFont (lit ? defaultFont (10.0f, juce::Font::bold) : defaultFont (9.0f));
            g.setColour (juce::Colour (lit ? 0xFF2A1A08u : 0xFF6B5030u));
            g.drawText (layout.captionFor (i), juce::Rectangle<float> (x + 28.0f, ty - 6.5f, width - 31.0f, 13.0f),
                        juce::Justification::centredLeft, true);
        }
    }
} // namespace

// JUCE's slider positions and style are left unnamed because the selected segment comes from the
// layout alone. For SwitchStyle::none nothing is painted here, not even a default track, as the
// base class is not called.
void TridentLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                           juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto layout = describeSwitch (slider);
    const juce::Rectangle<float> bounds ((float) x, (float) y, (float) width, (float) height);
    switch (layout.style)
    {
        case SwitchStyle::none: break;
        case SwitchStyle::led: drawLedStyle (g, *this, layout, bounds); break;
        case SwitchStyle::rocker: drawRockerStyle (g, *this, layout, bounds); break;
        case SwitchStyle::vertical: drawVerticalStyle (g, layout, bounds); break;
    }
}
} // namespace TyvUI
