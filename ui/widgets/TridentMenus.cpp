/*
 * Draws the popup menu's background, its items and its section headers. An item is painted from
 * back to front, and its rectangle is used up on the way: the tick or icon column is cut from the
 * left, the submenu arrow from the right, and the texts get what remains. The order of these cuts
 * therefore decides the layout, and a new element must take its space before the text is drawn.
 */
#include "ui/widgets/TridentLookAndFeel.h"

#include "ui/widgets/PaintKit.h"
#include "ui/widgets/SignText.h"

namespace TyvUI
{
void TridentLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const juce::Rectangle<float> b (0.0f, 0.0f, (float) width, (float) height);
    Paint::fillRoundedVertical (g, b, 5.0f, juce::Colour (0xFF16181Du), juce::Colour (0xFF111216u));
    // A full-strength border at the edge, then a fainter one just inside it with a slightly
    // smaller radius, so that the two curves stay parallel.
    g.setColour (juce::Colour (0xFF252932u));
    g.drawRoundedRectangle (b.reduced (0.5f), 5.0f, 1.0f);
    g.setColour (juce::Colour (0xFF303642u).withAlpha (0.4f));
    g.drawRoundedRectangle (b.reduced (1.2f), 4.5f, 0.7f);
}

void TridentLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                            const juce::String& text, const juce::String& shortcutKeyText,
                                            const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        g.setColour (juce::Colour (0xFF252932u));
        // Centres the 1 px line in the row: a row 9 px high gives 4.5 - 0.5 = 4, the middle one of
        // its pixel rows 0 to 8.
        g.fillRect (area.getX() + 8, area.getY() + juce::roundToInt (area.getHeight() * 0.5f - 0.5f), area.getWidth() - 16, 1);
        return;
    }

    auto r = area.toFloat().reduced (3.0f, 1.0f);
    // A disabled item under the mouse is not lit; it takes the last branch and stays faded.
    const bool lit = isHighlighted && isActive;
    juce::Colour ink;
    if (lit && icon == nullptr)
    {
        g.setGradientFill (juce::ColourGradient (amber, r.getX(), r.getY(), juce::Colour (0xFFD97706u), r.getX(), r.getBottom(), false));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (juce::Colour (0xFFFBBF24u));
        g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 0.8f);
        ink = juce::Colour (0xFF0E1014u);
    }
    else if (lit)
    {
        // Items with an icon get a grey highlight and white text instead of the amber one.
        g.setColour (juce::Colour (0xFF333842u));
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (juce::Colour (0xFF4B5563u));
        g.drawRoundedRectangle (r.reduced (0.5f), 3.0f, 0.8f);
        ink = juce::Colours::white;
    }
    else
    {
        if (icon != nullptr)
        {
            g.setColour (juce::Colour (0xFF22252Cu));
            g.drawLine ((float) area.getX() + 1.0f, (float) area.getBottom() - 1.0f, (float) area.getRight() - 1.0f,
                        (float) area.getBottom() - 1.0f, 1.0f);
        }
        // The caller's text colour counts only while the item is not lit, as the highlights bring
        // their own ink to stay readable. Disabled items keep 45 percent of their alpha, whatever
        // the colour.
        ink = textColour != nullptr ? *textColour : juce::Colours::white;
        ink = ink.withMultipliedAlpha (isActive ? 1.0f : 0.45f);
    }

    auto font = getPopupMenuFont();
    // Limits the font to the row: an area 14 px high leaves 12 after the inset, so the text is at
    // most 12 / 1.3, about 9.2 high. A row 20 px high allows 13.8 and keeps the menu font's 12.5.
    const float maxFontHeight = r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    if (icon == nullptr)
    {
        // The column is cut off whether or not the item is ticked, so the captions of ticked and
        // plain items start at the same x. The jmin keeps it from exceeding a very narrow row.
        const auto column = r.removeFromLeft ((float) juce::jmin ((int) r.getWidth(), juce::roundToInt (maxFontHeight * 1.2f)));
        if (isTicked)
        {
            const float side = 0.45f * column.getWidth();
            const auto tick = getTickShape (1.0f);
            g.setColour (lit ? juce::Colour (0xFF0E1014u) : amber);
            // The transform scales the tick to the square and keeps its proportions, so the height
            // of 1 requested above has no effect on its size.
            g.fillPath (tick, tick.getTransformToScaleToFit (juce::Rectangle<float> (side, side).withCentre (column.getCentre()), true));
        }
    }
    else
    {
        const auto column = r.removeFromLeft ((float) juce::jmin ((int) r.getWidth(), juce::roundToInt (maxFontHeight * 2.2f)));
        // Larger icons are shrunk into the column, but small ones keep their own size and are
        // centred, not enlarged.
        icon->drawWithin (g, { column.getX() + 2.0f, r.getY() + 1.0f, column.getWidth() - 4.0f, r.getHeight() - 2.0f },
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (juce::jmin (6.0f, r.getWidth()));
    }

    g.setColour (ink);
    if (hasSubMenu)
    {
        // Cut off before the texts are drawn, so that the shortcut, which is aligned right, ends
        // left of the arrow.
        const auto arrowArea = r.removeFromRight (juce::jmin (16.0f, r.getWidth()));
        const float cx = arrowArea.getCentreX(), cy = arrowArea.getCentreY();
        const float h = 0.55f * font.getAscent();
        juce::Path arrow;
        arrow.startNewSubPath (cx - 2.5f, cy - h / 2.0f);
        arrow.lineTo (cx + 2.5f, cy);
        arrow.lineTo (cx - 2.5f, cy + h / 2.0f);
        Paint::strokeRounded (g, arrow, 1.6f);
    }

    r.removeFromRight (juce::jmin (4.0f, r.getWidth()));
    g.setFont (font);
    drawCaption (g, text, r, juce::Justification::centredLeft);

    if (shortcutKeyText.isNotEmpty())
    {
        // Set again after the caption because the shortcut is smaller: from a font of 12.5 it
        // becomes 10.6 high and slightly narrowed.
        g.setFont (font.withHeight (font.getHeight() * 0.85f).withHorizontalScale (0.95f));
        drawCaption (g, shortcutKeyText, r, juce::Justification::centredRight);
    }
}

void TridentLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                     const juce::String& sectionName)
{
    // A header at the top of the menu needs no line to part it from items above, so only those
    // further down get one.
    if (area.getY() > 6)
    {
        g.setColour (juce::Colour (0xFF252932u));
        g.drawLine ((float) area.getX() + 4.0f, (float) area.getY(), (float) area.getRight() - 4.0f, (float) area.getY(), 1.0f);
    }
    g.setFont (getInterFont (10.5f));
    g.setColour (amber);
    drawCaption (g, sectionName, area.toFloat().withTrimmedLeft (8.0f).withTrimmedRight (8.0f), juce::Justification::centredLeft);
}

juce::Font TridentLookAndFeel::getPopupMenuFont()
{
    return getInterFont (12.5f);
}
} // namespace TyvUI
