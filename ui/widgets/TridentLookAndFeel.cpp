/*
 * Sets up the theme's typefaces and colours, and draws text editors, alert boxes, combo boxes and
 * tooltips. The constructor has to make the typefaces first, because the font getters hand them
 * out afterwards and menus and alerts build on those getters. For a combo box, the width decides
 * between a narrow and a wide layout, and the drawing, the font and the label position must all
 * agree on it. The label's font is then worked out again from its current text whenever JUCE asks
 * for it.
 */
#include "ui/widgets/TridentLookAndFeel.h"

#include "ui/widgets/KnobImageCache.h"
#include "ui/widgets/PaintKit.h"
#include "ui/widgets/SignText.h"

namespace TyvUI
{
TridentLookAndFeel::TridentLookAndFeel()
    : TridentLookAndFeel (builtInFontData (InterFace::bold), builtInFontData (InterFace::extraBold))
{
}

TridentLookAndFeel::TridentLookAndFeel (FontData boldData, FontData extraBoldData)
    : knobCache (std::make_unique<KnobImageCache>())
{
    // Made before any font is requested, since getInterFont and getInterExtraBoldFont pass these
    // pointers on.
    interBold = makeTypeface (boldData);
    interExtraBold = makeTypeface (extraBoldData);

    // Every font that names no face (the default sans-serif) draws in Inter
    // Bold while this is JUCE's default look-and-feel.
    if (interBold != nullptr)
        setDefaultSansSerifTypeface (interBold);

    // Pairs of JUCE colour id and ARGB value. Controls read them through findColour, as
    // drawAlertBox and drawComboBox do below, so a colour set on a single component still
    // overrides the theme there.
    const std::pair<int, juce::Colour> scheme[] = {
        { juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000u) },
        { juce::Slider::textBoxTextColourId, juce::Colour (0xFFE8ECF4u) },
        { juce::ComboBox::backgroundColourId, juce::Colour (0xFF16181Du) },
        { juce::ComboBox::outlineColourId, juce::Colour (0xFF252932u) },
        { juce::ComboBox::textColourId, juce::Colour (0xFFFFFFFFu) },
        { juce::ComboBox::arrowColourId, juce::Colour (0xFFFFFFFFu) },
        { juce::PopupMenu::backgroundColourId, juce::Colour (0xFF14161Au) },
        { juce::PopupMenu::textColourId, juce::Colour (0xFFFFFFFFu) },
        { juce::PopupMenu::headerTextColourId, juce::Colour (0xFFF59E0Bu) },
        { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xFFF59E0Bu) },
        { juce::PopupMenu::highlightedTextColourId, juce::Colour (0xFF0E1014u) },
        { juce::AlertWindow::backgroundColourId, juce::Colour (0xFF14161Au) },
        { juce::AlertWindow::textColourId, juce::Colour (0xFFFFFFFFu) },
        { juce::AlertWindow::outlineColourId, juce::Colour (0xFF252932u) },
        { juce::TextEditor::backgroundColourId, juce::Colour (0xFF111216u) },
        { juce::TextEditor::textColourId, juce::Colour (0xFFFFFFFFu) },
        { juce::TextEditor::outlineColourId, juce::Colour (0xFF252932u) },
        { juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFFF59E0Bu) },
        { juce::TextEditor::shadowColourId, juce::Colour (0x00000000u) },
        { juce::TextEditor::highlightColourId, juce::Colour (0xFFF59E0Bu).withAlpha (0.35f) },
        { juce::TextEditor::highlightedTextColourId, juce::Colour (0xFFFFFFFFu) },
        { juce::TextButton::buttonColourId, juce::Colour (0xFF16181Du) },
        { juce::TextButton::buttonOnColourId, juce::Colour (0xFF252932u) },
        { juce::TextButton::textColourOffId, juce::Colour (0xFFFFFFFFu) },
        { juce::TextButton::textColourOnId, juce::Colour (0xFFFFFFFFu) },
    };
    for (const auto& [id, colour] : scheme)
        setColour (id, colour);
}

TridentLookAndFeel::~TridentLookAndFeel()
{
    // The base class holds its own reference to Inter Bold as the default sans-serif, so that one
    // is dropped along with the two members.
    setDefaultSansSerifTypeface (nullptr);
    interBold = nullptr;
    interExtraBold = nullptr;
}

juce::Font TridentLookAndFeel::getInterFont (float height) const
{
    return interFont (interBold, height);
}

juce::Font TridentLookAndFeel::getInterExtraBoldFont (float height) const
{
    return interFont (interExtraBold, height);
}

//==============================================================================
void TridentLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    // The corner radius of 3.5 matches the outline drawn by drawTextEditorOutline; change both
    // together or the fill shows outside the corners.
    g.setColour (juce::Colour (0xFF111216u));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 3.5f);
}

void TridentLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // A read-only editor can hold the focus for selecting and copying, but keeps the grey outline
    // so that it does not look editable. The true argument also counts focus held by a child
    // component.
    const bool focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (focused ? amber : juce::Colour (0xFF252932u));
    // Inset by half a pixel so that a stroke 1 px wide covers exactly the outermost row and column
    // of pixels instead of being half clipped.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 3.5f, focused ? 1.4f : 1.0f);
}

//==============================================================================
void TridentLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                       juce::TextLayout& layout)
{
    // The box is laid out from the alert's own bounds; the text area passed in is not used.
    const auto b = alert.getLocalBounds().toFloat();

    Paint::fillRoundedVertical (g, b, 8.0f, juce::Colour (0xFF16181Du), juce::Colour (0xFF111216u));
    g.setColour (juce::Colour (0xFF2D323Eu));
    g.drawRoundedRectangle (b.reduced (0.5f), 8.0f, 1.0f);
    g.setColour (juce::Colour (0xFF353B47u).withAlpha (0.4f));
    g.drawRoundedRectangle (b.reduced (1.2f), 7.5f, 0.7f);

    juce::Path header;
    // Only the two top corners are rounded, to follow the box. The strip runs from y 0.5 to 34.5,
    // and the line drawn next at y 34, 1 px thick, covers 33.5 to 34.5, which is its bottom edge.
    header.addRoundedRectangle (b.getX() + 0.5f, b.getY() + 0.5f, b.getWidth() - 1.0f, 34.0f, 8.0f, 8.0f,
                                true, true, false, false);
    g.setColour (juce::Colour (0xFF1C1F26u));
    g.fillPath (header);
    g.setColour (juce::Colour (0xFF252934u));
    g.drawLine (b.getX() + 4.0f, 34.0f, b.getRight() - 4.0f, 34.0f, 1.0f);

    const juce::Point<float> led (b.getX() + 18.0f, b.getY() + 17.0f);
    // Drawn from the largest to the smallest, because each disc covers the middle of the one
    // before: a faint halo, the amber lamp and a white highlight.
    Paint::fillDisc (g, led, 10.0f, amber.withAlpha (0.35f));
    Paint::fillDisc (g, led, 6.0f, amber);
    Paint::fillDisc (g, led, 2.0f, juce::Colours::white);

    const float buttonHeight = (float) getAlertWindowButtonHeight();
    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text keeps 18 px free at both sides and ends above the buttons: in an alert 200 px high
    // with 28 px buttons it gets 200 - 28 - 20 = 152 px, from y 10 to 162.
    layout.draw (g, { b.getX() + 18.0f, 10.0f, b.getWidth() - 36.0f, b.getHeight() - buttonHeight - 20.0f });
}

int TridentLookAndFeel::alertButtonWidth (const juce::String& caption) const
{
    juce::GlyphArrangement line;
    line.addLineOfText (getInterFont (12.0f), caption, 0.0f, 0.0f);
    // A count of -1 takes in all glyphs, and true includes white space, so the measured width is
    // that of the whole caption. A text 100 px wide gives a button of 136, while one of 30 px
    // would give 66 and is raised to 80.
    const float textWidth = line.getBoundingBox (0, -1, true).getWidth();
    return juce::jmax (80, (int) (textWidth + 36.0f));
}

juce::Array<int> TridentLookAndFeel::getWidthsForTextButtons (juce::AlertWindow&, const juce::Array<juce::TextButton*>& buttons)
{
    juce::Array<int> widths;
    // The widths are added in the order of the buttons, as JUCE matches them up by index.
    for (auto* button : buttons)
        widths.add (alertButtonWidth (button->getButtonText()));
    return widths;
}

int TridentLookAndFeel::getAlertWindowButtonHeight() { return 28; }
juce::Font TridentLookAndFeel::getAlertWindowTitleFont() { return getInterFont (13.5f); }
juce::Font TridentLookAndFeel::getAlertWindowMessageFont() { return getInterFont (12.0f); }
juce::Font TridentLookAndFeel::getAlertWindowFont() { return getInterFont (11.0f); }

//==============================================================================
void TridentLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int,
                                       juce::ComboBox& box)
{
    const float w = (float) width, h = (float) height;
    const bool narrow = width < narrowComboWidth;
    // The label covers much of the box, so the true argument is needed: without it the box would
    // lose its highlight while the mouse is over the text.
    const bool hot = box.isMouseOver (true) || isButtonDown;

    g.setGradientFill (Paint::vertical (juce::Colour (isButtonDown ? 0xFF101115u : 0xFF16181Du),
                                        juce::Colour (isButtonDown ? 0xFF0B0C0Fu : 0xFF111216u), { 0.0f, 0.0f, w, h }));
    g.fillRect (0.0f, 0.0f, w, h);

    g.setColour (juce::Colour (hot ? 0xFF3A404Eu : 0xFF252932u));
    g.drawRect (juce::Rectangle<float> (0.5f, 0.5f, w - 1.0f, h - 1.0f), 1.0f);
    g.setColour (juce::Colour (0xFF303642u).withAlpha (0.4f));
    g.drawRect (juce::Rectangle<float> (1.2f, 1.2f, w - 2.4f, h - 2.4f), 0.7f);

    // The chevron is placed from the right edge and centred on cx. In a box 100 wide and 20 high,
    // cx is 86, the arms start at x 82.25 and 89.75 at y 8.2, and the tip is at y 12.7.
    const float cx = w - (narrow ? 10.0f : 14.0f);
    const float aw = narrow ? 5.5f : 7.5f, ah = narrow ? 3.6f : 4.5f;
    juce::Path chevron;
    chevron.startNewSubPath (cx - aw / 2.0f, h / 2.0f - 0.4f * ah);
    chevron.lineTo (cx, h / 2.0f + 0.6f * ah);
    chevron.lineTo (cx + aw / 2.0f, h / 2.0f - 0.4f * ah);
    g.setColour (hot ? amber : box.findColour (juce::ComboBox::arrowColourId));
    Paint::strokeRounded (g, chevron, narrow ? 1.4f : 1.8f);
}

juce::Font TridentLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return getInterFont (box.getWidth() < narrowComboWidth ? 10.5f : 12.0f);
}

// In a box 100 wide the label covers x 9 to 79 and the chevron starts at 82.25; in one 60 wide it
// covers 5 to 43 and the chevron starts at 47.25. These numbers depend on the chevron sizes in
// drawComboBox, so adjust them together.
void TridentLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text runs from its place at the left to a few pixels short of the
    // chevron, and the label adds no margin of its own inside that.
    if (box.getWidth() < narrowComboWidth)
        label.setBounds (5, 0, box.getWidth() - 22, box.getHeight());
    else
        label.setBounds (9, 0, box.getWidth() - 30, box.getHeight());
    label.setBorderSize ({ 1, 0, 1, 0 });
    label.setFont (getComboBoxFont (box));
    label.setJustificationType (juce::Justification::centredLeft);
}

juce::Font TridentLookAndFeel::comboBoxTextFont (juce::ComboBox& box, const juce::String& text, float width)
{
    auto font = getComboBoxFont (box);
    // Steps down by 0.5 from the box's font, for example 12.0, 11.5, 11.0, and stops at the first
    // height that fits. The jmax makes the last step land on the smallest height, which also ends
    // the loop for a text that never fits.
    while (font.getHeight() > smallestComboTextHeight && font.getStringWidthFloat (text) > width)
        font = font.withHeight (juce::jmax (smallestComboTextHeight, font.getHeight() - 0.5f));

    const float textWidth = font.getStringWidthFloat (text);
    // Reached with a text still too wide at the smallest height: 100 px of text in a width of 80
    // gets a scale of 0.8. A width of zero or less is left alone, as it would give a useless
    // scale.
    if (textWidth > width && width > 0.0f)
        font.setHorizontalScale (width / textWidth);
    return font;
}

juce::Font TridentLookAndFeel::getLabelFont (juce::Label& label)
{
    // A combo box shows its text in a child label, so the label's parent tells whether the text
    // needs fitting. The label's border is taken off first, since only the rest is available for
    // text. Other labels keep the JUCE font.
    if (auto* box = dynamic_cast<juce::ComboBox*> (label.getParentComponent()))
        return comboBoxTextFont (*box, label.getText(), (float) getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).getWidth());
    return juce::LookAndFeel_V4::getLabelFont (label);
}

juce::Label* TridentLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* box = juce::LookAndFeel_V4::createSliderTextBox (slider);
    // The order is top, left, bottom, right, so the sides lose their margin and one pixel stays
    // above and below.
    box->setBorderSize ({ 1, 0, 1, 0 });
    return box;
}

//==============================================================================
void TridentLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const float w = (float) width, h = (float) height;
    // The alpha is 0xFA, 250 of 255, so the tooltip is very slightly see-through.
    g.setColour (juce::Colour (0xFAFAFCFCu));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (juce::Colour (0xFF2D3139u));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 4.0f, 1.0f);

    g.setColour (juce::Colour (0xFF16181Cu));
    g.setFont (defaultFont (11.0f, juce::Font::bold));
    // The text keeps 8 px at the sides and 4 px above and below, on at most two lines; JUCE
    // squeezes or shortens what does not fit.
    g.drawFittedText (text, 8, 4, width - 16, height - 8, juce::Justification::centred, 2);
}
} // namespace TyvUI
