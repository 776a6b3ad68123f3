/*
 * Draws with the FX look into small software images and reads pixels back, so no window is needed.
 * Buttons and scroll bars are judged by the colour at a point or two. Knobs are judged by
 * comparing drawings on a grid of points, or by how dark the places are where the pointer must and
 * must not lie. The probe positions fit the sizes used here, so a new size needs new positions.
 */
#include "ui/UiTestSupport.h"

#include "ui/fxrack/FXModulesLookAndFeel.h"

// The FX look's own drawing of buttons, scroll bars and knobs, checked at a
// few telling pixels.

namespace
{
class FXModulesLookAndFeelTest : public tyvtest::UiTest
{
protected:
    TyvUI::FXModulesLookAndFeel fx;

    // A software image keeps its pixels in memory, where getPixelAt() reads them. The opaque black
    // ground gives half-covered pixels a known colour to blend with.
    static juce::Image blank (int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        juce::Graphics (image).fillAll (juce::Colour (0xFF000000u));
        return image;
    }
};
} // namespace

TEST_F (FXModulesLookAndFeelTest, PressedAndHighlightedButtonShowsPressedBodyWithAmberEdge)
{
    juce::TextButton button ("LOAD...");
    button.setSize (68, 24);

    struct Row
    {
        bool highlighted, down;
        juce::Colour bodyTop;
        bool amberEdge;
    };
    // The three body colours stand at least 12 apart in green (0x26, 0x32 and 0x18 are 38, 50 and
    // 24), which is more than the tolerance of 10.
    const Row rows[] = {
        { false, false, juce::Colour (0xff222630u), false },
        { true, false, juce::Colour (0xff2c3240u), true },
        { true, true, juce::Colour (0xff16181fu), true },
    };
    for (const auto& r : rows)
    {
        auto image = blank (68, 24);
        juce::Graphics g (image);
        // None of the expected bodies is red, so a drawing that filled the button with the colour
        // passed in would fail.
        fx.drawButtonBackground (g, button, juce::Colours::red, r.highlighted, r.down);
        EXPECT_TRUE (tyvtest::colourNear (image.getPixelAt (34, 3), r.bodyTop, 10)) << r.highlighted << r.down;
        // The edge half-covers its row: judge it by hue, amber or grey.
        const auto edge = image.getPixelAt (34, 1);
        const int warmth = (int) edge.getRed() - (int) edge.getBlue();
        if (r.amberEdge)
            EXPECT_GT (warmth, 40) << r.highlighted << r.down;
        else
            EXPECT_LT (std::abs (warmth), 30) << r.highlighted << r.down;
    }
}

TEST_F (FXModulesLookAndFeelTest, ScrollBarWithoutThumbDrawsOnlyItsTrack)
{
    juce::ScrollBar bar (false);
    auto withThumb = blank (200, 10), without = blank (200, 10);
    {
        juce::Graphics g (withThumb);
        // The thumb starts at 40 and is 60 long, so it spans 40 to 100 and the probe at x = 70 is
        // its middle. The second call differs only in its length of 0.
        fx.drawScrollbar (g, bar, 0, 0, 200, 10, false, 40, 60, false, true);
    }
    {
        juce::Graphics g (without);
        fx.drawScrollbar (g, bar, 0, 0, 200, 10, false, 40, 0, false, true);
    }
    EXPECT_TRUE (tyvtest::colourNear (without.getPixelAt (70, 5), juce::Colour (0xff101216u), 6));
    EXPECT_FALSE (tyvtest::colourNear (withThumb.getPixelAt (70, 5), juce::Colour (0xff101216u), 6)) << "the thumb covers the track";
}

TEST_F (FXModulesLookAndFeelTest, KnobIdThatNamesNoStyleFallsBackToTheEditorKnob)
{
    // The same knob drawn with a style key and with a near miss must differ;
    // the near miss must match the editor's own drawing.
    const auto draw = [] (juce::LookAndFeel& lnf, const juce::String& id) {
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setComponentID (id);
        knob.setSize (44, 44);
        knob.setLookAndFeel (&lnf);
        auto image = blank (44, 44);
        juce::Graphics g (image);
        lnf.drawRotarySlider (g, 0, 0, 44, 44, 0.5f, -2.35f, 2.35f, knob);
        knob.setLookAndFeel (nullptr);
        return image;
    };
    const auto styled = draw (fx, "phaser");
    const auto nearMiss = draw (fx, "Phaser");
    const auto editor = draw (lookAndFeel, "Phaser");

    // Every second pixel each way gives 22 * 22 = 484 samples. Two styles may agree in places, so
    // more than 50 differences are enough, while the fallback must agree at each sample.
    int styledDiffers = 0, fallbackDiffers = 0;
    for (int y = 0; y < 44; y += 2)
        for (int x = 0; x < 44; x += 2)
        {
            styledDiffers += styled.getPixelAt (x, y) != nearMiss.getPixelAt (x, y);
            fallbackDiffers += nearMiss.getPixelAt (x, y) != editor.getPixelAt (x, y);
        }
    EXPECT_GT (styledDiffers, 50);
    EXPECT_EQ (fallbackDiffers, 0);
}

TEST_F (FXModulesLookAndFeelTest, KnobPointerFollowsTheValue)
{
    // The phaser's dark pointer over its light body: at the lowest value it
    // lies toward the lower left, at the highest toward the lower right.
    const auto* style = TyvUI::KnobStyles::find ("phaser");
    ASSERT_NE (style, nullptr);
    const float start = -0.75f * juce::MathConstants<float>::pi, end = 0.75f * juce::MathConstants<float>::pi;
    // Angles run clockwise from the top, so 0.75 pi is 135 degrees. From the centre at (22, 22),
    // the points (14, 30) and (30, 30) lie 8 across and 8 down, right on the two pointer
    // directions. 44 - x gives the mirrored point, where the light body must show.
    for (const auto& [angle, x] : { std::pair { start, 14 }, std::pair { end, 30 } })
    {
        auto image = blank (44, 44);
        juce::Graphics g (image);
        TyvUI::FXModulesLookAndFeel::drawStyledKnob (g, *style, { 0.0f, 0.0f, 44.0f, 44.0f }, angle);
        const auto pointer = image.getPixelAt (x, 30);
        EXPECT_LT (pointer.getBrightness(), 0.3f) << "angle " << angle;
        const auto other = image.getPixelAt (44 - x, 30);
        EXPECT_GT (other.getBrightness(), 0.5f) << "angle " << angle;
    }
}
