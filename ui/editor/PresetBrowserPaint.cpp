/*
 * Draws the preset browser: its panel, the rows of its list, and its clear, close, action and
 * category buttons. Every drawing works in layers, so shadows and glows come first, then bodies,
 * outlines and captions, and changing that order hides something. A list row passes through
 * filteredIndices to a library index, the preset is copied out of a library view, and
 * PresetBrowserRules then supplies the pill colour and the badge. Hover and press states arrive as
 * arguments from JUCE; nothing here changes the browser's state.
 */
#include "ui/editor/PresetBrowser.h"

#include "engine/TyvAudioProcessor.h"
#include "ui/editor/PresetBrowserRules.h"

namespace TyvUI
{
namespace
{
const juce::Colour accentAmber (0xFFF59E0B);
const juce::Colour gold (0xFFFFCA28);

// Walks ten points round the centre in steps of 36 degrees, alternating between the outer radius
// of 7.5 and an inner one of 7.5 * 0.45 = 3.375, which gives five tips. A favorite is filled and
// edged in a darker gold; any other preset gets a grey outline alone.
void drawFavoriteStar (juce::Graphics& g, float cx, float cy, bool favorite)
{
    constexpr float outer = 7.5f;
    juce::Path star;
    for (int k = 0; k < 10; ++k)
    {
        // The y axis points down, so taking off half pi puts point 0 at the very top: its angle is
        // -90 degrees, which lands at (cx, cy - 7.5).
        const float angle = (float) k * juce::MathConstants<float>::pi / 5.0f - juce::MathConstants<float>::halfPi;
        const float r = (k % 2 == 0) ? outer : outer * 0.45f;
        const juce::Point<float> point (cx + r * std::cos (angle), cy + r * std::sin (angle));
        if (k == 0)
            star.startNewSubPath (point);
        else
            star.lineTo (point);
    }
    star.closeSubPath();
    if (favorite)
    {
        g.setColour (gold);
        g.fillPath (star);
        g.setColour (juce::Colour (0xFFE6A817));
        g.strokePath (star, juce::PathStrokeType (1.0f));
    }
    else
    {
        g.setColour (juce::Colour (0xFF454C60));
        g.strokePath (star, juce::PathStrokeType (1.2f));
    }
}

// Strokes both diagonals of a square centred on c. The size given is half the side, so 3.5 spans 7
// pixels, and the rounded ends reach a little further.
void drawCross (juce::Graphics& g, juce::Point<float> c, float half, float thickness, juce::Colour colour)
{
    juce::Path cross;
    cross.startNewSubPath (c.x - half, c.y - half);
    cross.lineTo (c.x + half, c.y + half);
    cross.startNewSubPath (c.x + half, c.y - half);
    cross.lineTo (c.x - half, c.y + half);
    g.setColour (colour);
    g.strokePath (cross, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

void PresetBrowserComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A JUCE list box may ask for a row past the end of the list, to paint the empty space below
    // it. This check has to come before filteredIndices is indexed.
    if (row < 0 || row >= getNumRows())
        return;
    const int i = filteredIndices[(size_t) row];
    Preset preset;
    int factoryCount = 0;
    {
        // The preset and the factory count are copied from one view, so they belong to the same
        // state of the library, and the view is let go before any drawing starts. filteredIndices
        // was filled earlier than this view was taken, so an index may have gone out of range
        // since; such a row stays blank.
        const auto list = processor.presetLibrary.view();
        if (! list->isValidIndex (i))
            return;
        preset = list->presets[(size_t) i];
        factoryCount = list->factoryCount;
    }
    // Compares the library index, not the row, so the mark stays with the current program however
    // the list is filtered.
    const bool current = i == processor.getCurrentProgram();
    const auto w = (float) width, h = (float) height;

    // The selected row and the current program share the same gradient and gold bar; the bold gold
    // name further down is what tells the current one apart. The stripes on odd rows appear just
    // where neither applies.
    if (selected || current)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF2C3140), 0.0f, 0.0f, juce::Colour (0xFF181B24), 0.0f, h, false));
        g.fillRect (0.0f, 0.0f, w, h);
        g.setColour (gold);
        g.fillRect (0.0f, 0.0f, 4.0f, h);
    }
    else if (row % 2 == 1)
    {
        g.fillAll (juce::Colour (0xFF12141C));
    }
    g.setColour (juce::Colour (0xFF1C202A));
    g.drawLine (0.0f, h - 1.0f, w, h - 1.0f);

    drawFavoriteStar (g, 22.0f, h / 2.0f, preset.favorite);

    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.setColour (juce::Colour (0xFF6E788E));
    // The number is the library position counted from one, not the row, so a filtered list shows
    // gaps: index 6 reads #007 wherever it stands.
    g.drawText (juce::String::formatted ("#%03d", i + 1), 42, 0, 36, height, juce::Justification::centredLeft, true);

    g.setFont (juce::Font (13.0f, current ? juce::Font::bold : juce::Font::plain));
    g.setColour (current ? gold : juce::Colour (0xFFE6E0D4));
    // The name starts at 88 and ends at width - 222, which leaves 12 pixels before the pill at
    // width - 210. Moving the pill means changing the 310 as well.
    g.drawText (juce::String (preset.name), 88, 0, width - 310, height, juce::Justification::centredLeft, true);

    const auto category = juce::String (preset.category);
    // A preset named Default is amber whatever its category says, so this test goes before the
    // colour table.
    const auto pill = (category.isEmpty() || preset.name == "Default") ? accentAmber : PresetBrowserRules::categoryColour (category);
    // The pill covers w - 210 to w - 118 and the badge below starts at w - 100. Both are 19 high
    // and centred: a row 40 high puts their top at 10.5.
    const juce::Rectangle<float> pillBox (w - 210.0f, (h - 19.0f) / 2.0f, 92.0f, 19.0f);
    g.setColour (pill.withAlpha (0.2f));
    g.fillRoundedRectangle (pillBox, 3.5f);
    g.setColour (pill.withAlpha (0.7f));
    g.drawRoundedRectangle (pillBox, 3.5f, 1.0f);
    g.setColour (pill);
    g.setFont (juce::Font (9.5f, juce::Font::bold));
    g.drawText (category.isEmpty() ? juce::String ("DEFAULT") : category, pillBox, juce::Justification::centred, true);

    // Takes the library index, because the rule compares it with the factory count; a row number
    // would give the wrong source in a filtered list.
    const auto badge = PresetBrowserRules::sourceBadge (i, factoryCount, preset.name);
    const juce::Rectangle<float> badgeBox (w - 100.0f, (h - 19.0f) / 2.0f, 76.0f, 19.0f);
    g.setColour (juce::Colour (badge.fill));
    g.fillRoundedRectangle (badgeBox, 3.5f);
    if (badge.outlined)
    {
        g.setColour (juce::Colour (badge.textColour).withAlpha (0.4f));
        g.drawRoundedRectangle (badgeBox, 3.5f, 1.0f);
    }
    g.setColour (juce::Colour (badge.textColour));
    g.setFont (juce::Font (9.0f, badge.bold ? juce::Font::bold : juce::Font::plain));
    g.drawText (badge.text, badgeBox, juce::Justification::centred, true);
}

void PresetBrowserComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colours::black.withAlpha (0.65f));
    // The shadow is the panel's own shape moved down by 4, so it must be painted before the panel,
    // which is almost opaque.
    g.fillRoundedRectangle (0.0f, 4.0f, w, h, 8.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xF813161F), 0.0f, 0.0f, juce::Colour (0xF80B0C10), 0.0f, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 8.0f);
    g.setColour (juce::Colour (0x66C5A059));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 8.0f, 1.2f);

    g.setColour (juce::Colour (0xFF232836));
    // The upper divider stays 98 from the top while the lower one follows the height, 48 from the
    // bottom: at a height of 500 it lies at 452.
    g.drawLine (12.0f, 98.0f, w - 12.0f, 98.0f);
    g.drawLine (12.0f, h - 48.0f, w - 12.0f, h - 48.0f);

    const juce::Rectangle<float> plate (18.0f, 14.0f, 160.0f, 26.0f);
    g.setColour (juce::Colour (0xFF1C202C));
    g.fillRoundedRectangle (plate, 4.0f);
    g.setColour (juce::Colour (0xFF3B4356));
    g.drawRoundedRectangle (plate, 4.0f, 1.0f);
    const juce::Colour cyan (0xFF00E5FF);
    g.setColour (cyan.withAlpha (0.35f));
    // Three discs share the centre (28, 27), halfway down the plate, and shrink from a faint glow
    // to a white core. Moving one means moving all three.
    g.fillEllipse (23.0f, 22.0f, 10.0f, 10.0f);
    g.setColour (cyan);
    g.fillEllipse (25.0f, 24.0f, 6.0f, 6.0f);
    g.setColour (juce::Colours::white);
    g.fillEllipse (27.0f, 26.0f, 2.0f, 2.0f);
    g.setColour (juce::Colour (0xFFE6C875));
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    // The caption area starts at 36, clear of the lamp, and ends at 178, the right edge of the
    // plate.
    g.drawText ("PRESET BROWSER", juce::Rectangle<float> (36.0f, 14.0f, 142.0f, 26.0f), juce::Justification::centred, false);
}

// Has no background until the mouse is over it, and looks the same whether pressed or not.
void ClearSearchCrossButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto bounds = getLocalBounds().toFloat();
    if (highlighted)
    {
        g.setColour (juce::Colour (0xFF2A303E));
        g.fillEllipse (bounds.reduced (2.0f));
    }
    drawCross (g, bounds.getCentre(), 3.5f, 1.5f, highlighted ? accentAmber : juce::Colour (0xFF94A3B8));
}

void CloseCrossButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto body = getLocalBounds().toFloat().reduced (1.0f);
    // Pressed wins over hovered for the fill, whereas the outline and the cross follow the hover
    // alone.
    g.setColour (juce::Colour (down ? 0xFF161922 : highlighted ? 0xFF2A303E : 0xFF1C202A));
    g.fillRoundedRectangle (body, 4.0f);
    g.setColour (highlighted ? accentAmber : juce::Colour (0xFF353B47));
    g.drawRoundedRectangle (body, 4.0f, 1.0f);
    drawCross (g, body.getCentre(), 4.5f, 2.0f, highlighted ? accentAmber : juce::Colours::white);
}

// Builds the button from glow, shadow, body, top highlight, outline and caption, in that order.
// The inset of 1.5 leaves room for the resting glow, which expands by the same 1.5 and so just
// fills the component.
void LuminousOrangeActionButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = getLocalBounds().toFloat().reduced (1.5f);
    if (highlighted)
    {
        g.setColour (juce::Colour (0xFFFF9900).withAlpha (0.4f));
        g.fillRoundedRectangle (r.expanded (2.5f), 6.5f);
    }
    else
    {
        g.setColour (juce::Colour (0xFFFF8800).withAlpha (0.24f));
        g.fillRoundedRectangle (r.expanded (1.5f), 5.5f);
    }
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (r.translated (0.0f, 1.5f), 4.5f);

    const auto top = juce::Colour (down ? 0xFFD95300 : highlighted ? 0xFFFF981A : 0xFFFF7700);
    const auto bottom = juce::Colour (down ? 0xFFB83800 : highlighted ? 0xFFEA4C00 : 0xFFCC3A00);
    g.setGradientFill (juce::ColourGradient (top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle (r, 4.5f);

    g.setColour (juce::Colours::white.withAlpha (down ? 0.18f : 0.45f));
    g.drawLine (r.getX() + 3.0f, r.getY() + 1.0f, r.getRight() - 3.0f, r.getY() + 1.0f, 1.0f);
    // Here hovered is tested before pressed, the reverse of the body colours above, so a button
    // pressed under the mouse has a darker body but keeps its bright yellow edge.
    g.setColour (juce::Colour (highlighted ? 0xFFFFE600 : down ? 0xFFFFAB00 : 0xFFFFC107));
    g.drawRoundedRectangle (r.reduced (0.5f), 4.5f, 1.2f);

    g.setFont (juce::Font (11.5f, juce::Font::bold));
    // While pressed, the caption moves down one pixel with its shadow, which is the same text
    // drawn another pixel lower and therefore has to come first.
    auto textArea = r.toNearestInt().translated (0, down ? 1 : 0);
    g.setColour (juce::Colour (0x99000000));
    g.drawFittedText (getButtonText(), textArea.translated (0, 1), juce::Justification::centred, 1);
    g.setColour (juce::Colours::white);
    g.drawFittedText (getButtonText(), textArea, juce::Justification::centred, 1);
}
} // namespace TyvUI

namespace TyvUI
{
void CategoryButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The look-and-feel draws every ordinary button alike and ignores a
    // button's own colours; the selected category would only show under the
    // mouse. So once the browser has coloured the button, it draws itself in
    // those colours, with the look-and-feel's shape and its amber hover.
    if (! isColourSpecified (juce::TextButton::buttonColourId))
    {
        juce::TextButton::paintButton (g, highlighted, down);
        return;
    }

    const auto r = getLocalBounds().toFloat().reduced (2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.fillRoundedRectangle (r.translated (0.0f, 1.2f), 4.0f);

    auto body = findColour (juce::TextButton::buttonColourId);
    // Hover and press add up here: a button pressed under the mouse is first brightened and then
    // darkened.
    if (highlighted)
        body = body.brighter (0.12f);
    if (down)
        body = body.darker (0.3f);
    g.setGradientFill (juce::ColourGradient (body, 0.0f, r.getY(), body.darker (0.25f), 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle (r, 4.0f);

    g.setColour (highlighted ? accentAmber : juce::Colour (0xFF2D323E));
    g.drawRoundedRectangle (r.reduced (0.5f), 4.0f, 1.0f);
    g.setColour (juce::Colour (0xFF353B47).withAlpha (0.4f));
    g.drawLine (r.getX() + 3.0f, r.getY() + 1.0f, r.getRight() - 3.0f, r.getY() + 1.0f, 1.0f);

    // The hover amber replaces the caption colour the browser set. The toggled-on text colour is
    // not consulted, so a toggle state alone changes nothing here.
    auto captionColour = highlighted ? accentAmber : findColour (juce::TextButton::textColourOffId);
    if (down)
        captionColour = captionColour.darker (0.15f);
    g.setColour (captionColour);
    // Small buttons get smaller text: a height of 23 gives 10.5, a height of 24 gives 12.
    g.setFont (lookAndFeel.getInterFont (getHeight() < 24 ? 10.5f : 12.0f));
    g.drawFittedText (getButtonText(), getLocalBounds().reduced (4, 1), juce::Justification::centred, 1);
}
} // namespace TyvUI
