/*
 * Paints into off-screen software images with paintModuleFace() for a face and drawStyledKnob()
 * for the knobs laid over it. The fixture's sheet() steps through the module types in a grid and
 * hands the same bounds and knob values to both, so face and knobs line up. The remaining tests
 * feed the painter bad types, rectangles and numbers, and check how a key is matched to its style.
 * Each test makes its own image, so nothing carries over.
 */
#include "ui/UiTestSupport.h"

#include "ui/fxrack/FXModulesLookAndFeel.h"
#include "ui/fxrack/ModuleDescriptors.h"
#include "ui/fxrack/ModuleFaceplates.h"

// Every faceplate and every knob style drawn into images kept as artefacts
// for the eye; the checks here are only those a picture cannot show.

namespace
{
class FaceplateRenderTest : public tyvtest::UiTest
{
protected:
    // The height of a slot on the 404 pixel canvas, less 12 above and 12 below.
    static constexpr float slotHeight = 380.0f;

    // The knobs where the rack places them, in the module's style.
    static void drawKnobs (juce::Graphics& g, int type, juce::Rectangle<float> r, const std::array<float, 5>& knobs)
    {
        // A key without a style gives null, so the check has to come before *style is used in the
        // loop. The empty slot has no knobs to draw.
        const auto* style = TyvUI::KnobStyles::find (TyvUI::moduleDescriptors[(size_t) type].knobStyle);
        if (style == nullptr || type == TyvUI::emptyModuleType)
            return;
        const float x = r.getX(), w = r.getWidth();
        // One 44 pixel knob is centred, then two rows of 36 pixel knobs are centred on 28% and 72%
        // of the width, hence the 18. The offsets count from the slot's top: 107 here is y 119 on
        // the canvas, where slots begin at 12.
        const juce::Rectangle<float> places[5] {
            { x + (w - 44.0f) / 2.0f, r.getY() + 107.0f, 44.0f, 44.0f }, { x + 0.28f * w - 18.0f, r.getY() + 197.0f, 36.0f, 36.0f },
            { x + 0.72f * w - 18.0f, r.getY() + 197.0f, 36.0f, 36.0f },  { x + 0.28f * w - 18.0f, r.getY() + 287.0f, 36.0f, 36.0f },
            { x + 0.72f * w - 18.0f, r.getY() + 287.0f, 36.0f, 36.0f },
        };
        for (int k = 0; k < 5; ++k)
        {
            // Maps 0..10 onto -0.75 pi..0.75 pi: 0 is fully left, 5 gives angle 0 and 10 is fully
            // right.
            const float angle = juce::MathConstants<float>::pi * (-0.75f + 1.5f * knobs[(size_t) k] / 10.0f);
            TyvUI::FXModulesLookAndFeel::drawStyledKnob (g, *style, places[k], angle);
        }
    }

    static juce::Image sheet (bool on)
    {
        constexpr int columns = 9;
        // Nine columns and five rows hold 45 types; a type beyond that would fall below the image
        // and be clipped.
        juce::Image image (juce::Image::ARGB, columns * 275 + 10, 5 * 395 + 10, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF0D0F12u));
        for (int type = 0; type < TyvUI::numModuleTypes; ++type)
        {
            TyvUI::FaceplateInputs in;
            in.slot = type % 6;
            in.type = type;
            in.slotOn = on;
            in.bounds = { 10.0f + (float) (type % columns) * 275.0f, 10.0f + (float) (type / columns) * 395.0f,
                          TyvUI::moduleDescriptors[(size_t) type].width, slotHeight };
            // The first knob differs from type to type so the sheet shows many positions; at type
            // 44 it is 2 + 7.48 = 9.48, still within 0..10.
            in.knobs = { 2.0f + 0.17f * (float) type, 4.0f, 6.0f, 8.0f, 10.0f };
            // Type 0 is the tape module, whose needle stops at a level of 1.5. With 0.8 it stands
            // short of the stop, where 9.0 would pin it.
            in.meter = type == 0 ? 0.8f : 9.0f;
            TyvUI::paintModuleFace (g, in);
            drawKnobs (g, type, in.bounds, in.knobs);
        }
        return image;
    }
};
} // namespace

TEST_F (FaceplateRenderTest, AllFaceplatesOnAndOff)
{
    tyvtest::saveArtefact (sheet (true), "fx-faceplates-on");
    tyvtest::saveArtefact (sheet (false), "fx-faceplates-off");
}

TEST_F (FaceplateRenderTest, EveryKnobStyleAtThreePositions)
{
    const int rows = TyvUI::KnobStyles::numStyles;
    juce::Image image (juce::Image::ARGB, 360, rows * 56 + 8, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xFF1A1D24u));
    for (int row = 0; row < rows; ++row)
    {
        const auto& style = TyvUI::KnobStyles::styles[row];
        g.setColour (juce::Colours::white);
        g.setFont (12.0f);
        g.drawText (style.key, 4, 8 + row * 56, 130, 48, juce::Justification::centredLeft);
        int x = 140;
        for (float position : { 0.0f, 0.5f, 1.0f })
        {
            // The position runs 0..1 here, not 0..10 as in drawKnobs().
            const float angle = juce::MathConstants<float>::pi * (-0.75f + 1.5f * position);
            TyvUI::FXModulesLookAndFeel::drawStyledKnob (g, style, { (float) x, 8.0f + (float) row * 56.0f, 48.0f, 48.0f }, angle);
            x += 56;
        }
        // After the loop x is 308, so this knob spans 314 to 350 of the 360 pixels. The shift of 6
        // centres 36 pixels in a 48 pixel cell.
        TyvUI::FXModulesLookAndFeel::drawStyledKnob (g, style, { (float) x + 6.0f, 14.0f + (float) row * 56.0f, 36.0f, 36.0f }, 0.0f);
    }
    tyvtest::saveArtefact (image, "fx-knob-styles");
}

TEST_F (FaceplateRenderTest, UnknownTypesAndDegenerateRectanglesPaintNothingOrStayCalm)
{
    juce::Image image (juce::Image::ARGB, 300, 400, true, juce::SoftwareImageType());
    {
        // The context has its own scope so that it is gone before the pixels are read back.
        juce::Graphics g (image);
        // Types run from 0 to 44, so -1 and 45 are the nearest invalid ones on either side.
        for (int type : { -1, 45, 1000, -1000 })
        {
            TyvUI::FaceplateInputs in;
            in.type = type;
            in.bounds = { 0.0f, 0.0f, 300.0f, 400.0f };
            TyvUI::paintModuleFace (g, in);
        }
    }
    // A grid of 24 by 24 samples stands for the whole image. It was cleared when made, so any
    // alpha above 0 means something was painted.
    for (int y = 0; y < 400; y += 17)
        for (int x = 0; x < 300; x += 13)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "an unknown type painted at " << x << "," << y;

    juce::Graphics g (image);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // There is nothing to expect here: the test passes if painting returns. The rectangles are an
    // empty one, one of 3 by 2 pixels that leaves no room for details, and one whose x is NaN.
    for (int type = 0; type < TyvUI::numModuleTypes; ++type)
        for (auto bounds : { juce::Rectangle<float> (), juce::Rectangle<float> (5.0f, 5.0f, 3.0f, 2.0f),
                             juce::Rectangle<float> (nan, 0.0f, 100.0f, 100.0f) })
        {
            TyvUI::FaceplateInputs in;
            in.type = type;
            in.bounds = bounds;
            in.knobs = { nan, nan, nan, nan, nan };
            in.meter = nan;
            TyvUI::paintModuleFace (g, in);
        }
}

TEST_F (FaceplateRenderTest, KnobIdsPickTheirStyleExactly)
{
    // Every module that has a style of its own is named by its key; a key that
    // differs by case or a trailing blank names none.
    int styled = 0;
    for (const auto& d : TyvUI::moduleDescriptors)
        if (TyvUI::KnobStyles::find (d.knobStyle) != nullptr)
            ++styled;
    // A descriptor's key need not name a style: "ah_galaxy" below is the key of type 28 and finds
    // none.
    EXPECT_EQ (styled, 30);
    EXPECT_NE (TyvUI::KnobStyles::find ("master_vol"), nullptr);
    for (const char* id : { "Chow", "chow ", "CHOMP", "", "ah_galaxy", "empty" })
        EXPECT_EQ (TyvUI::KnobStyles::find (id), nullptr) << id;
}
