#include "ui/UiTestSupport.h"

#include "ui/widgets/PageButtons.h"
#include "ui/widgets/SignText.h"

#include <vector>

namespace
{
namespace Sign = TyvUI::Sign;

class SignTextTest : public tyvtest::UiTest
{
};

struct SignCase
{
    juce::juce_wchar sign;
    const char* name;
};

const SignCase signs[] = { { TyvUI::Sign::downTriangle, "down-triangle" },
                           { TyvUI::Sign::close, "close" },
                           { TyvUI::Sign::position, "position" } };

constexpr float fontHeight = 40.0f;
const juce::Colour background (0xFF000000u);

// One sign on its own, centred in a 100 x 60 image, drawn either through the
// caption helper or straight with the font.
juce::Image drawSign (juce::juce_wchar sign, bool throughHelper, const juce::Font& font)
{
    juce::Image image (juce::Image::ARGB, 100, 60, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    const auto text = juce::String::charToString (sign);
    if (throughHelper)
        TyvUI::drawCaption (g, text, image.getBounds().toFloat(), juce::Justification::centred);
    else
        g.drawText (text, image.getBounds(), juce::Justification::centred, false);
    return image;
}
} // namespace

// Pixels whose brightness differs by more than a third between two images.
static int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += std::abs (tyvtest::brightness (a.getPixelAt (x, y)) - tyvtest::brightness (b.getPixelAt (x, y))) > 0.33f ? 1 : 0;
    return count;
}

TEST_F (SignTextTest, SignsLeaveInkWhereTheFontWouldDrawItsMissingGlyphBox)
{
    const auto font = lookAndFeel.getInterFont (fontHeight);
    std::vector<juce::Image> drawnSigns;
    for (const auto& sign : signs)
    {
        SCOPED_TRACE (sign.name);
        const auto drawn = drawSign (sign.sign, true, font);
        const auto boxed = drawSign (sign.sign, false, font);
        tyvtest::saveArtefact (drawn, juce::String ("sign-") + sign.name);
        tyvtest::saveArtefact (boxed, juce::String ("sign-") + sign.name + "-font-only");

        // The font has no glyph: all three come out as the same box.
        EXPECT_LT (differingPixels (boxed, drawSign (Sign::downTriangle, false, font)), 5);

        // The helper draws the sign instead: solid where a capital's middle
        // is, clearly not the box, and inside its own cell.
        const float capMiddle = 30.0f - 0.5f * font.getHeight() + font.getAscent() - 0.36f * font.getHeight();
        EXPECT_GT (tyvtest::brightness (tyvtest::pixel (drawn, 50.0f, capMiddle)), 0.8f);
        EXPECT_GT (differingPixels (drawn, boxed), 100);
        EXPECT_EQ (tyvtest::inkIn (drawn, { 0, 0, 100, 4 }, background), 0);
        EXPECT_EQ (tyvtest::inkIn (drawn, { 0, 0, 20, 60 }, background), 0);
        EXPECT_EQ (tyvtest::inkIn (drawn, { 80, 0, 20, 60 }, background), 0);
        drawnSigns.push_back (drawn);
    }

    // And each sign is its own shape.
    EXPECT_GT (differingPixels (drawnSigns[0], drawnSigns[1]), 50);
    EXPECT_GT (differingPixels (drawnSigns[1], drawnSigns[2]), 50);
    EXPECT_GT (differingPixels (drawnSigns[0], drawnSigns[2]), 50);
}

TEST_F (SignTextTest, CaptionsKeepTheirTextAndShortenTheTextBeforeTheSign)
{
    const auto font = lookAndFeel.getInterFont (12.0f);
    const juce::String caption = juce::String ("X: Filter Cutoff ") + juce::String::charToString (TyvUI::Sign::downTriangle);
    const float full = TyvUI::captionWidth (caption, font);
    EXPECT_NEAR (full, font.getStringWidthFloat ("X: Filter Cutoff ") + TyvUI::signAdvance (TyvUI::Sign::downTriangle, font), 0.01);

    // Too narrow even when squeezed: the text gives way, the sign stays.
    juce::Image image (juce::Image::ARGB, 60, 20, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.fillAll (background);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        TyvUI::drawCaption (g, caption, image.getBounds().toFloat(), juce::Justification::centred, 1.0f);
    }
    tyvtest::saveArtefact (image, "sign-caption-shortened");
    const float signWidth = TyvUI::signAdvance (TyvUI::Sign::downTriangle, font);
    EXPECT_GT (tyvtest::inkIn (image, { 60 - (int) signWidth - 2, 0, (int) signWidth + 2, 20 }, background), 3);
    EXPECT_GT (tyvtest::inkIn (image, { 0, 0, 30, 20 }, background), 10);
}

TEST_F (SignTextTest, ButtonCaptionsAndTheMenuButtonDrawTheirSigns)
{
    // The close button of a drawer and the puck-centring button: the
    // ordinary text-button look, sign in the middle.
    for (const auto sign : { TyvUI::Sign::close, TyvUI::Sign::position })
    {
        juce::TextButton button (juce::String::charToString (sign));
        button.setBounds (0, 0, 22, 22);
        const auto image = tyvtest::render (button, 4.0f);
        tyvtest::saveArtefact (image, "sign-button-" + juce::String::toHexString ((int) sign));
        EXPECT_GT (tyvtest::brightness (tyvtest::pixel (image, 4 * 11.0f, 4 * 11.0f)), 0.7f);
    }

    TyvUI::MenuPageButton menu;
    menu.setBounds (0, 0, 80, 26);
    const auto image = tyvtest::render (menu, 2.0f);
    tyvtest::saveArtefact (image, "sign-menu-button");
    // The triangle follows "MENU " in the face's centre line.
    const auto font = TyvUI::defaultFont (11.0f, juce::Font::bold);
    const float textWidth = TyvUI::captionWidth (juce::String ("MENU ") + juce::String::charToString (TyvUI::Sign::downTriangle), font);
    const float signLeft = 40.0f + textWidth / 2.0f - TyvUI::signAdvance (TyvUI::Sign::downTriangle, font);
    const float signCentre = signLeft + TyvUI::signAdvance (TyvUI::Sign::downTriangle, font) / 2.0f;
    EXPECT_GT (tyvtest::brightness (tyvtest::pixel (image, 2 * signCentre, 2 * 13.0f)), 0.6f);
}
