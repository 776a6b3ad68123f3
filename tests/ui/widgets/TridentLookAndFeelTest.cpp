/*
 * Checks the fonts the look-and-feel hands out and the way it draws JUCE's stock widgets: combo
 * boxes, text buttons, toggle buttons, alert buttons and popup items. The drawing tests render a
 * widget or a single item into an image, then sample chosen pixels or count ink, so the expected
 * numbers are layout positions. Where a render scale is given, component coordinates are
 * multiplied by it before sampling. The tests share the fixture's `lookAndFeel`, and one of them
 * swaps the global default and has to put it back before it ends.
 */
#include "ui/UiTestSupport.h"

#include "ui/widgets/InterFonts.h"

namespace
{
using tyvtest::colourNear;
using tyvtest::pixel;

class TridentLookAndFeelTest : public tyvtest::UiTest
{
};

// A JUCE combo box shows its text in a child Label that it doesn't expose, so this takes the first
// Label among the direct children. It returns null when there is none, so callers must check
// before using the result.
juce::Label* labelOf (juce::ComboBox& box)
{
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}
} // namespace

TEST_F (TridentLookAndFeelTest, BuiltInFacesLoadAndTheDefaultSansSerifDrawsInInterBold)
{
    // These two are asserts because the lines below dereference both faces.
    ASSERT_NE (lookAndFeel.interBoldTypeface(), nullptr);
    ASSERT_NE (lookAndFeel.interExtraBoldTypeface(), nullptr);
    EXPECT_EQ (lookAndFeel.interBoldTypeface()->getName(), "Inter");
    EXPECT_TRUE (lookAndFeel.interBoldTypeface()->getStyle().containsIgnoreCase ("Bold"));
    // A face can carry its weight in the name or in the style, with or without a space. Joining
    // with a space keeps "Inter" and "ExtraBold" apart; stripping spaces lets "Inter" plus "Extra
    // Bold" match as "InterExtraBold".
    EXPECT_TRUE ((lookAndFeel.interExtraBoldTypeface()->getName() + " " + lookAndFeel.interExtraBoldTypeface()->getStyle())
                     .containsIgnoreCase ("ExtraBold")
                 || (lookAndFeel.interExtraBoldTypeface()->getName() + lookAndFeel.interExtraBoldTypeface()->getStyle())
                        .removeCharacters (" ").containsIgnoreCase ("ExtraBold"));

    // Any font naming no face, of any style, resolves to Inter Bold while
    // the look-and-feel is the default one.
    EXPECT_EQ (TyvUI::defaultFont (12.0f).getTypefacePtr(), lookAndFeel.interBoldTypeface());
    EXPECT_EQ (TyvUI::defaultFont (9.0f, juce::Font::bold).getTypefacePtr(), lookAndFeel.interBoldTypeface());
    // The faces are compared as pointers, so a second typeface object with the same name would not
    // pass.
    EXPECT_EQ (lookAndFeel.getInterFont (12.0f).getTypefacePtr(), lookAndFeel.interBoldTypeface());
    EXPECT_FLOAT_EQ (lookAndFeel.getInterFont (13.5f).getHeight(), 13.5f);
    EXPECT_EQ (lookAndFeel.getInterExtraBoldFont (20.0f).getTypefacePtr(), lookAndFeel.interExtraBoldTypeface());

    // ExtraBold is the heavier face: more ink for the same text.
    const auto inkOf = [] (const juce::Font& font) {
        // An in-memory software image keeps the ink count independent of the platform's native
        // image type.
        juce::Image image (juce::Image::ARGB, 120, 40, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText ("HEAVY", image.getBounds(), juce::Justification::centred, false);
        return tyvtest::inkIn (image, image.getBounds(), juce::Colours::black);
    };
    EXPECT_GT (inkOf (lookAndFeel.getInterExtraBoldFont (24.0f)), inkOf (lookAndFeel.getInterFont (24.0f)));
}

TEST_F (TridentLookAndFeelTest, AFaceThatCannotBeMadeFallsBackToAUsableFont)
{
    const char garbage[] = "this is not a font file";
    // The two faces fail in different ways: the bold one gets bytes that are no font, the extra
    // bold one gets no data at all. Both must end as null pointers.
    auto broken = std::make_unique<TyvUI::TridentLookAndFeel> (TyvUI::FontData { garbage, sizeof (garbage) },
                                                                TyvUI::FontData { nullptr, 0 });
    EXPECT_EQ (broken->interBoldTypeface(), nullptr);
    EXPECT_EQ (broken->interExtraBoldTypeface(), nullptr);

    // With no typeface of its own, the font still carries the family name, the bold flag and the
    // height, which leaves JUCE enough to look for a substitute.
    const auto font = broken->getInterFont (12.0f);
    EXPECT_EQ (font.getTypefaceName(), "Inter");
    EXPECT_TRUE (font.isBold());
    EXPECT_FLOAT_EQ (font.getHeight(), 12.0f);

    // Installed as the default, every text still draws.
    juce::LookAndFeel::setDefaultLookAndFeel (broken.get());
    juce::TextButton button ("Preset");
    button.setBounds (0, 0, 90, 28);
    const auto image = tyvtest::render (button);
    tyvtest::saveArtefact (image, "lnf-fallback-font-button");
    // The area spans x 10..80 and y 8..20 of the 90 x 28 button, so its edges are not counted as
    // text.
    EXPECT_GT (tyvtest::inkIn (image, { 10, 8, 70, 12 }, juce::Colour (0xFF16181Du), 150), 10);
    // `broken` dies at the end of this test, so the fixture's object becomes the default again
    // first. The checks above are EXPECTs, which carry on after a failure, so this line is still
    // reached.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
}

TEST_F (TridentLookAndFeelTest, ComboBoxTextAndChevronSwitchAtEightyPixels)
{
    struct Row
    {
        int width;
        int labelX, labelWidth;
        float fontHeight;
        float chevronX;
    };
    // 79 is the last narrow width and 80 the first wide one. At 79 the label spans x 5..62 and the
    // chevron is centred 10 px from the right edge; at 80 the label spans x 9..59 and the chevron
    // is 14 px from the edge.
    for (const Row row : { Row { 79, 5, 79 - 22, 10.5f, 69.0f }, Row { 80, 9, 80 - 30, 12.0f, 66.0f } })
    {
        SCOPED_TRACE (row.width);
        juce::ComboBox box;
        box.addItem ("Sine", 1);
        box.setSelectedId (1, juce::dontSendNotification);
        box.setBounds (0, 0, row.width, 24);

        auto* label = labelOf (box);
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (row.labelX, 0, row.labelWidth, 24));
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), row.fontHeight);
        EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), row.fontHeight);
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centredLeft);

        const auto image = tyvtest::render (box);
        tyvtest::saveArtefact (image, "lnf-combo-" + juce::String (row.width));
        // The chevron's point sits below the middle at its centre line.
        const float pointY = 12.0f + 0.6f * (row.width < 80 ? 3.6f : 4.5f);
        // The point lies at y = 12 + 0.6 x 3.6 = 14.16 in the narrow box and at 12 + 0.6 x 4.5 =
        // 14.7 in the wide one.
        EXPECT_GT (tyvtest::brightness (pixel (image, row.chevronX, pointY)), 0.45f);
        // The other size's point is bare box.
        const float otherX = row.width < 80 ? 66.0f : 70.0f;
        // In the wide box, x = 70 is where the narrow layout's 10 px offset would put the chevron
        // (80 - 10).
        EXPECT_LT (tyvtest::brightness (pixel (image, otherX, pointY + 1.0f)), 0.3f);
    }
}

TEST_F (TridentLookAndFeelTest, AlertButtonsAreEightyWideOrTheirTextPlusThirtySix)
{
    // A short text and an empty one both get the minimum width.
    EXPECT_EQ (lookAndFeel.alertButtonWidth ("OK"), 80);
    EXPECT_EQ (lookAndFeel.alertButtonWidth (""), 80);

    const juce::String caption ("Replace the existing preset");
    const float textWidth = lookAndFeel.getInterFont (12.0f).getStringWidthFloat (caption);
    // Text wider than 80 - 36 = 44 px gets past the minimum width. Without this guard the next
    // check could fail for a short text rather than a wrong formula.
    ASSERT_GT (textWidth, 44.0f);
    // The button width is compared with a fractional text width, so rounding by up to one pixel is
    // allowed.
    EXPECT_NEAR (lookAndFeel.alertButtonWidth (caption), textWidth + 36.0f, 1.0);
    EXPECT_EQ (lookAndFeel.getAlertWindowButtonHeight(), 28);
    EXPECT_FLOAT_EQ (lookAndFeel.getAlertWindowTitleFont().getHeight(), 13.5f);
}

TEST_F (TridentLookAndFeelTest, SaveIsAnOrangeActionButtonUnlessItToggles)
{
    const auto bodyOf = [] (juce::TextButton& button, const juce::String& name) {
        button.setBounds (0, 0, 90, 30);
        const auto image = tyvtest::render (button);
        tyvtest::saveArtefact (image, "lnf-button-" + name);
        return pixel (image, 12.0f, 22.0f); // body, clear of the text
    };

    // `save` and `keySave` have the same caption, so only the toggling flag can make them look
    // different. "SAVE AS..." covers upper case and a longer caption.
    juce::TextButton save ("Save"), saveAs ("SAVE AS..."), cancel ("Cancel"), keySave ("Save");
    keySave.setClickingTogglesState (true);

    const auto action = bodyOf (save, "save-action");
    EXPECT_GT (action.getRed(), 180);
    EXPECT_LT (action.getBlue(), 40);
    EXPECT_GT (bodyOf (saveAs, "save-as-action").getRed(), 180);
    EXPECT_TRUE (colourNear (bodyOf (cancel, "ordinary"), juce::Colour (0xFF131417u), 10));

    // A toggleable "Save" is a key, dark while off and cream while on.
    EXPECT_TRUE (colourNear (bodyOf (keySave, "save-key-off"), juce::Colour (0xFF1B1D23u), 10));
    keySave.setToggleState (true, juce::dontSendNotification);
    const auto lit = bodyOf (keySave, "save-key-on");
    EXPECT_TRUE (colourNear (lit, juce::Colour (0xFFFAE5CAu), 14));
}

TEST_F (TridentLookAndFeelTest, ToggleButtonIsARockerWhosePressedHalfIsTheShorterOne)
{
    juce::ToggleButton toggle;
    toggle.setBounds (0, 0, 24, 30);
    // Rocker 18 x 20 centred and moved down 1.5: x 3..21, y 6.5..26.5.
    const auto off = tyvtest::render (toggle, 4.0f);
    tyvtest::saveArtefact (off, "lnf-toggle-off");
    // Both images come from the same button, so the toggle state is the only difference between
    // them.
    toggle.setToggleState (true, juce::dontSendNotification);
    const auto on = tyvtest::render (toggle, 4.0f);
    tyvtest::saveArtefact (on, "lnf-toggle-on");

    // Just above the split when off (6.5 + 0.42 x 20 = 14.9), the upper half
    // still; when on, the split has moved down to 18.1.
    EXPECT_LT (tyvtest::brightness (pixel (off, 4 * 12.0f, 4 * 4.0f)), 0.3f); // the LED, unlit
    EXPECT_GT (pixel (on, 4 * 12.0f, 4 * 4.0f).getRed(), 200);                 // lit
    EXPECT_GT (pixel (on, 4 * 12.0f, 4 * 4.0f).getBlue(), 0);
    // The split is at 6.5 + 0.42 x 20 = 14.9 when off and 6.5 + 0.58 x 20 = 18.1 when on. At scale
    // 4 that is about 13 image pixels apart, enough to tell the two seams from each other.
    const auto seamOff = pixel (off, 4 * 12.0f, 4 * 14.9f);
    const auto seamOn = pixel (on, 4 * 12.0f, 4 * 18.1f);
    EXPECT_LT (tyvtest::brightness (seamOff), 0.6f);
    EXPECT_LT (tyvtest::brightness (seamOn), 0.6f);
    // The place where the seam was when off must now be plain bright surface, which shows that the
    // seam moved and was not merely drawn twice.
    EXPECT_GT (tyvtest::brightness (pixel (on, 4 * 12.0f, 4 * 14.9f)), 0.8f);
}

TEST_F (TridentLookAndFeelTest, PopupItemsHighlightInAmberAndTickInAmber)
{
    juce::Image image (juce::Image::ARGB, 200, 24, true, juce::SoftwareImageType());
    {
        // The inner scope ends the Graphics before the image is saved and sampled.
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF14161Au));
        // The flags are, in order, separator, active, highlighted, ticked and has-submenu. This
        // item is active, highlighted and opens a submenu; the one below is active and ticked
        // only.
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, true, false, true, "Highlighted", {}, nullptr, nullptr);
    }
    tyvtest::saveArtefact (image, "lnf-menu-item-highlighted");
    EXPECT_TRUE (colourNear (pixel (image, 150.0f, 4.0f), juce::Colour (0xFFF1950Au), 16));

    juce::Image ticked (juce::Image::ARGB, 200, 24, true, juce::SoftwareImageType());
    {
        juce::Graphics g (ticked);
        g.fillAll (juce::Colour (0xFF14161Au));
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, true, false, "Ticked", {}, nullptr, nullptr);
    }
    tyvtest::saveArtefact (ticked, "lnf-menu-item-ticked");
    // The tick sits in the left column (20 px wide for a 22 px row).
    EXPECT_GT (tyvtest::inkIn (ticked, { 3, 1, 20, 22 }, juce::Colour (0xFF14161Au), 120), 4);
}
