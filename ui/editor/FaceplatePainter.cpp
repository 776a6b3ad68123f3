#include "ui/editor/FaceplatePainter.h"

#include "ui/widgets/PaintKit.h"
#include "ui/widgets/SignText.h"
#include "ui/widgets/TridentLookAndFeel.h"
#include "ui/editor/FaceplateTables.h"

#include <cmath>

namespace TyvUI::Faceplate
{
Art Art::standard()
{
    return { FaceplateArt::texture(), FaceplateArt::leftCheek(), FaceplateArt::rightCheek(), FaceplateArt::wordmark() };
}

namespace
{
    juce::ColourGradient horizontal (juce::Colour left, float x0, juce::Colour right, float x1, float y = 0.0f)
    {
        return juce::ColourGradient (left, x0, y, right, x1, y, false);
    }

    // A picture drawn stretched over `area`, first reduced towards the
    // device-pixel size it will take there.
    void drawReduced (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, float pixelScale,
                      juce::RectanglePlacement placement)
    {
        const float scale = juce::jmax (1.0f, pixelScale);
        const auto reduced = FaceplateArt::halvedTowards (image, (int) std::ceil (area.getWidth() * scale),
                                                          (int) std::ceil (area.getHeight() * scale));
        const auto fitted = placement.appliedTo (image.getBounds().toFloat(), area);
        g.drawImageTransformed (reduced, juce::AffineTransform::scale (fitted.getWidth() / (float) reduced.getWidth(),
                                                                       fitted.getHeight() / (float) reduced.getHeight())
                                             .translated (fitted.getX(), fitted.getY()));
    }

    void paintCheeks (juce::Graphics& g, float w, float h, const Art& art, float pixelScale)
    {
        const juce::Rectangle<float> left (0.0f, 0.0f, 44.0f, h), right (w - 44.0f, 0.0f, 44.0f, h);
        const juce::Colour light (0xFF6E3618u), dark (0xFF2C130Au);

        if (art.leftCheek.isValid())
            drawReduced (g, art.leftCheek, left, pixelScale, juce::RectanglePlacement::stretchToFit);
        else
        {
            g.setGradientFill (horizontal (light, 0.0f, dark, 44.0f));
            g.fillRect (left);
        }

        if (art.rightCheek.isValid())
            drawReduced (g, art.rightCheek, right, pixelScale, juce::RectanglePlacement::stretchToFit);
        else
        {
            g.setGradientFill (horizontal (dark, w - 44.0f, light, w));
            g.fillRect (right);
        }

        g.setGradientFill (horizontal (juce::Colour (0xFF30343Cu), 44.0f, juce::Colour (0xFF16181Bu), 47.0f));
        g.fillRect (44.0f, 0.0f, 3.0f, h);
        g.setGradientFill (horizontal (juce::Colour (0xFF16181Bu), w - 47.0f, juce::Colour (0xFF30343Cu), w - 44.0f));
        g.fillRect (w - 47.0f, 0.0f, 3.0f, h);

        const auto shade = juce::Colours::black.withAlpha (0.14f);
        g.setGradientFill (horizontal (shade, 47.0f, shade.withAlpha (0.0f), 58.0f));
        g.fillRect (47.0f, 0.0f, 11.0f, h);
        g.setGradientFill (horizontal (shade.withAlpha (0.0f), w - 58.0f, shade, w - 47.0f));
        g.fillRect (w - 58.0f, 0.0f, 11.0f, h);
    }

    void paintHeaderRule (juce::Graphics& g, float inner)
    {
        const juce::Colour rule (0xFF2A2D34u);
        g.setGradientFill (horizontal (rule.withAlpha (0.0f), 47.0f, rule.withAlpha (0.5f), 47.0f + 0.35f * inner, 78.0f));
        g.fillRect (47.0f, 78.0f, 0.65f * inner, 1.0f);
        g.setGradientFill (horizontal (rule.withAlpha (0.5f), 47.0f + 0.65f * inner, rule.withAlpha (0.0f), 47.0f + inner, 78.0f));
        g.fillRect (47.0f + 0.65f * inner, 78.0f, 0.35f * inner, 1.0f);
    }

    void paintWordmark (juce::Graphics& g, const FaceplateArt::WordmarkImages& images, float pixelScale)
    {
        if (! images.isValid())
        {
            g.setColour (juce::Colour (0xFFF0F3F8u));
            g.setFont (defaultFont (34.0f, juce::Font::bold));
            g.drawText ("TYVESSA", juce::Rectangle<float> (59.0f, 15.0f, 280.0f, 52.0f), juce::Justification::centredLeft, true);
            return;
        }

        const float logoWidth = 52.0f * (float) images.face.getWidth() / (float) images.face.getHeight();
        struct Pass
        {
            const juce::Image& image;
            float opacity, x, y;
        };
        const Pass passes[] = {
            { images.shadow, 0.55f, 59.6f, 17.0f }, { images.shadow, 0.65f, 59.2f, 16.0f }, { images.glow, 0.9f, 58.6f, 14.2f },
            { images.glow, 0.2f, 59.0f, 13.5f },    { images.face, 0.98f, 59.0f, 15.0f },
        };
        const auto placement = juce::RectanglePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
        for (const auto& pass : passes)
        {
            g.setOpacity (pass.opacity);
            drawReduced (g, pass.image, { pass.x, pass.y, logoWidth, 52.0f }, pixelScale, placement);
        }
        g.setOpacity (1.0f);
    }

    void paintTopCaptions (juce::Graphics& g, const TridentLookAndFeel& lf)
    {
        g.setFont (lf.getInterFont (11.5f));
        g.setColour (juce::Colour (0xFFD5DBE4u));
        for (const auto& row : topCaptionRows)
            g.drawText (row.text, juce::Rectangle<float> (row.x, row.y, row.w, row.h),
                        row.leftAligned ? juce::Justification::centredLeft : juce::Justification::centred, true);
    }

    void paintPanels (juce::Graphics& g, const TridentLookAndFeel& lf)
    {
        for (const auto& row : panelRows)
            drawSectionPanel (g, { row.x, row.y, row.w, row.h }, row.caption, row.tabbed, lf);

        // The synthesizer's inner frame.
        const juce::Rectangle<float> frame (485.0f, 107.0f, 501.0f, 248.0f);
        Paint::fillRoundedVertical (g, frame, 4.0f, juce::Colour (0xFF171A21u), juce::Colour (0xFF0F1116u));
        g.setColour (juce::Colour (0xFFFF9922u).withAlpha (0.24f));
        g.drawRoundedRectangle (frame, 4.0f, 1.2f);
        g.setColour (juce::Colour (0xFF2B303Cu));
        g.drawRoundedRectangle ({ 485.8f, 107.8f, 499.4f, 246.4f }, 3.5f, 0.8f);

        for (const auto& row : subsectionRows)
            drawSubsectionLabel (g, subsectionLeft, subsectionRight, row.y, row.text, row.highlighted, lf);

        const auto captionFont = lf.getInterFont (11.5f);
        for (std::size_t i = 0; i < numMarkRows; ++i)
        {
            const auto& mark = markRows[i];
            switch (mark.kind)
            {
                case MarkKind::caption:
                    g.setFont (captionFont);
                    drawCaption (g, mark.text, mark.a, mark.b, mark.c);
                    break;
                case MarkKind::divider: drawDivider (g, mark.a, mark.b, mark.c); break;
                case MarkKind::subPanel:
                    g.setColour (juce::Colour (0x0A000000u));
                    g.fillRoundedRectangle ({ mark.a, mark.b, mark.c, mark.d }, 4.0f);
                    g.setColour (juce::Colour (0xFF2D313Au));
                    g.drawRoundedRectangle ({ mark.a, mark.b, mark.c, mark.d }, 4.0f, 1.0f);
                    break;
            }
        }
    }
} // namespace

void paintStatic (juce::Graphics& g, float w, float h, const Art& art, const FaceplateArt::WordmarkImages& wordmark,
                  bool panels, const TridentLookAndFeel& lf, float pixelScale)
{
    g.fillAll (juce::Colour (0xFF141518u));

    if (art.texture.isValid())
    {
        g.setOpacity (0.3f);
        const int tw = art.texture.getWidth(), th = art.texture.getHeight();
        for (int y = 0; (float) y < h; y += th)
            for (int x = 0; (float) x < w; x += tw)
                g.drawImageAt (art.texture, x, y);
        g.setOpacity (1.0f);
    }

    g.setGradientFill (juce::ColourGradient (juce::Colour (0x18FFFFFFu), w / 2.0f, 0.0f, juce::Colour (0x24000000u), w / 2.0f, h, false));
    g.fillRect (0.0f, 0.0f, w, h);

    paintCheeks (g, w, h, art, pixelScale);
    paintHeaderRule (g, w - 94.0f);
    paintWordmark (g, wordmark, pixelScale);
    paintTopCaptions (g, lf);

    if (panels)
        paintPanels (g, lf);
}

//==============================================================================
float lampPulse (double seconds) noexcept
{
    const double t = seconds;
    return (float) (0.88 + 0.12 * (0.32 * std::sin (5.7 * t) + 0.5 * std::sin (2.1 * t) + 0.18 * std::sin (0.75 * t)));
}

juce::Point<float> powerLampCentre (float canvasWidth) noexcept
{
    return { canvasWidth - 92.0f, 39.0f };
}

void paintPowerLamp (juce::Graphics& g, float canvasWidth, float p, const TridentLookAndFeel& lf)
{
    const float cx = powerLampCentre (canvasWidth).x;
    const juce::Colour orange (0xFFFF9900u);

    const float r = 17.0f * (0.94f + 0.06f * p);
    g.setGradientFill (juce::ColourGradient (orange.withAlpha (0.24f * p), cx, 39.0f, orange.withAlpha (0.0f), cx + r, 39.0f + r, true));
    g.fillEllipse (cx - r, 39.0f - r, 2.0f * r, 2.0f * r);

    const float inner = 10.5f * (0.95f + 0.05f * p);
    g.setColour (juce::Colour (0xFFFFA61Au).withAlpha (0.4f * p));
    g.fillEllipse (cx - inner, 39.0f - inner, 2.0f * inner, 2.0f * inner);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF454B57u), cx - 5.0f, 34.0f, juce::Colour (0xFF14161Au), cx + 6.0f, 45.0f, false));
    g.fillEllipse (cx - 9.0f, 30.0f, 18.0f, 18.0f);
    g.setColour (juce::Colour (0xFF0E1014u));
    g.fillEllipse (cx - 7.0f, 32.0f, 14.0f, 14.0f);
    g.setColour (juce::Colour (0xFF687282u).withAlpha (0.6f));
    g.drawEllipse (cx - 8.5f, 30.5f, 17.0f, 17.0f, 0.8f);

    const auto jewel = juce::Colour (0xFFFFAA22u).interpolatedWith (juce::Colour (0xFFFF8800u), 1.0f - p);
    g.setGradientFill (juce::ColourGradient (jewel, cx - 1.5f, 37.0f, juce::Colour (0xFF6E3800u), cx + 3.8f, 42.8f, true));
    g.fillEllipse (cx - 6.0f, 33.0f, 12.0f, 12.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFFFFF0CCu).withAlpha (0.85f * p), cx - 0.5f, 38.2f,
                                            orange.withAlpha (0.0f), cx + 3.2f, 42.2f, true));
    g.fillEllipse (cx - 3.2f, 35.8f, 6.4f, 6.4f);

    g.setColour (juce::Colours::white.withAlpha (0.16f * p));
    g.drawLine (cx - 4.5f, 39.0f, cx + 4.5f, 39.0f, 0.6f);
    g.drawLine (cx, 34.5f, cx, 43.5f, 0.6f);
    g.drawLine (cx - 3.2f, 35.8f, cx + 3.2f, 42.2f, 0.6f);
    g.drawLine (cx - 3.2f, 42.2f, cx + 3.2f, 35.8f, 0.6f);

    g.setColour (juce::Colours::white.withAlpha (0.92f));
    g.fillEllipse (cx - 2.8f, 35.8f, 2.8f, 2.0f);
    g.setColour (juce::Colour (0xFFFFE8B3u).withAlpha (0.4f * p));
    g.fillEllipse (cx + 1.2f, 40.5f, 2.0f, 1.4f);

    g.setFont (lf.getInterFont (10.0f));
    g.setColour (juce::Colour (0xFF848E9Fu).interpolatedWith (juce::Colour (0xFFD4B08Cu), (p - 0.75f) * 0.5f));
    g.drawText ("POWER", juce::Rectangle<float> (cx - 18.0f, 49.0f, 36.0f, 13.0f), juce::Justification::centred, true);
}

//==============================================================================
void drawSectionPanel (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& caption, bool tabbed,
                       const TridentLookAndFeel& lf)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    g.setColour (juce::Colours::black.withAlpha (0.14f));
    g.fillRect (x - 1.0f, y + 1.0f, w + 2.0f, h + 2.0f);
    g.setColour (juce::Colour (tabbed ? 0x20000000u : 0x15000000u));
    g.fillRect (r);

    if (tabbed)
    {
        g.setColour (juce::Colour (0xFF363C47u).withAlpha (0.4f));
        g.drawRect (juce::Rectangle<float> (x - 1.0f, y - 1.0f, w + 2.0f, h + 2.0f), 1.5f);
    }

    g.setColour (juce::Colour (tabbed ? 0xFF2D323Bu : 0xFF23262Eu));
    g.drawRect (juce::Rectangle<float> (x + 0.5f, y + 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f)), 1.2f);

    const juce::Rectangle<float> header (x + 0.5f, y + 0.5f, w - 1.0f, 24.0f);
    g.setGradientFill (Paint::vertical (juce::Colour (0xFF181A1Fu), juce::Colour (0xFF0E0F12u), header));
    g.fillRect (header);
    g.setColour (juce::Colour (0xFF252932u));
    g.drawLine (x + 0.5f, y + 24.0f, x + w - 0.5f, y + 24.0f, 1.0f);

    if (caption.isEmpty())
        return;

    g.setFont (lf.getInterExtraBoldFont (14.0f));
    const auto area = tabbed ? juce::Rectangle<float> (x + 12.0f, y + 0.5f, 110.0f, 24.0f) : header;
    const auto justification = tabbed ? juce::Justification::centredLeft : juce::Justification::centred;
    const auto placed = tabbed ? area : area.toNearestInt().toFloat();
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    TyvUI::drawCaption (g, caption, placed.translated (0.0f, 1.0f), justification, 0.78f);
    g.setColour (juce::Colours::white);
    TyvUI::drawCaption (g, caption, placed, justification, 0.78f);
}

void drawSubsectionLabel (juce::Graphics& g, float x1, float x2, float y, const juce::String& text, bool highlighted,
                          const TridentLookAndFeel& lf)
{
    const auto font = lf.getInterExtraBoldFont (11.5f);
    const float pill = font.getStringWidthFloat (text) + 24.0f;
    const float centre = (x1 + x2) / 2.0f;
    const float row = std::floor (y);

    const auto rule = [&] (float from, float to) {
        if (to <= from)
            return;
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.fillRect (from, row + 1.0f, to - from, 1.0f);
        g.setColour (juce::Colour (0xFF090A0Du));
        g.fillRect (from, row, to - from, 1.0f);
    };
    rule (x1, centre - pill / 2.0f - 4.0f);
    rule (centre + pill / 2.0f + 4.0f, x2);

    const juce::Rectangle<float> body (centre - pill / 2.0f, y - 8.5f, pill, 17.0f);
    g.setColour (juce::Colour (highlighted ? 0xFF222733u : 0xFF181A1Fu));
    g.fillRoundedRectangle (body, 3.5f);
    if (highlighted)
    {
        g.setColour (juce::Colour (0xFFFF9933u).withAlpha (0.75f));
        g.drawRoundedRectangle (body, 3.5f, 1.0f);
    }
    else
    {
        g.setColour (juce::Colour (0xFF2D313Au));
        g.drawRoundedRectangle (body, 3.5f, 0.9f);
    }
    g.setFont (font);
    g.setColour (highlighted ? juce::Colour (0xFFFFDDAAu) : juce::Colours::white);
    g.drawText (text, body, juce::Justification::centred, true);
}

void drawCaption (juce::Graphics& g, const juce::String& text, float centreX, float top, float width)
{
    const juce::Rectangle<float> area ((float) juce::roundToInt (centreX - width / 2.0f), (float) juce::roundToInt (top),
                                       (float) juce::roundToInt (width), 14.0f);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    TyvUI::drawCaption (g, text, area.translated (0.0f, 1.0f), juce::Justification::centred, 0.72f);
    g.setColour (juce::Colours::white);
    TyvUI::drawCaption (g, text, area, juce::Justification::centred, 0.72f);
}

void drawDivider (juce::Graphics& g, float left, float right, float y)
{
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.fillRect (left, y + 1.0f, right - left, 1.0f);
    g.setColour (juce::Colour (0xFF090A0Du));
    g.fillRect (left, y, right - left, 1.0f);
}
} // namespace TyvUI::Faceplate
