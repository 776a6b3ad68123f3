/*
 * Tests a rotary knob from its geometry up to its pixels: which sizes are drawn, how far the
 * modulation arc runs, how flutes and light behave, and whether cached images match fresh drawing
 * and keep to a budget. The arc, flute and cache comparison tests draw through drawKnob, which
 * hands the fixture's slider to the look-and-feel. The arc offset travels as the slider's
 * modOffset property, so it has to be set before that call.
 */
#include "ui/UiTestSupport.h"

#include "support/TestNames.h"
#include "ui/widgets/FlutedKnob.h"
#include "ui/widgets/KnobImageCache.h"

#include <cmath>
#include <optional>
#include <ostream>

namespace
{
using tyvtest::pixel;

constexpr float rangeStart = -2.5f, rangeEnd = 2.5f; // rotary range in radians

const juce::Colour grey (0xFF808080u);

class FlutedKnobTest : public tyvtest::UiTest
{
protected:
    juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };

    // The knob drawn straight through the look-and-feel into a size x size
    // image at `scale` device pixels per pixel.
    juce::Image drawKnob (int size, float position, float scale = 1.0f, juce::Colour background = grey)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) size * scale), juce::roundToInt ((float) size * scale),
                           true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (background);
        // The scale goes into the context, not into the size handed over, so the knob still lays
        // itself out for size x size while its pixels follow the device: 44 at scale 2 gives an 88
        // px image.
        g.addTransform (juce::AffineTransform::scale (scale));
        lookAndFeel.drawRotarySlider (g, 0, 0, size, size, position, rangeStart, rangeEnd, slider);
        return image;
    }

    // Angle 0 points straight up and grows clockwise; the cosine is subtracted because y runs
    // down. Size 100, angle 0.5 and distance 36.8 give about (67.6, 17.7).
    static juce::Point<float> polar (float size, float angle, float distance)
    {
        return { size / 2.0f + distance * std::sin (angle), size / 2.0f - distance * std::cos (angle) };
    }

    // The slider position that turns the knob to a wanted angle: -0.65 gives (-0.65 + 2.5) / 5 =
    // 0.37.
    static float positionFor (float angle) { return (angle - rangeStart) / (rangeEnd - rangeStart); }
};
} // namespace

TEST_F (FlutedKnobTest, KnobsOfTenPixelsOrLessAreNotDrawn)
{
    slider.setBounds (0, 0, 10, 10);
    auto tiny = tyvtest::render (slider, 1.0f, grey);
    EXPECT_EQ (tyvtest::inkIn (tiny, tiny.getBounds(), grey, 6), 0);

    slider.setBounds (0, 0, 12, 12);
    auto small = tyvtest::render (slider, 4.0f, grey);
    tyvtest::saveArtefact (small, "knob-12px-at-400");
    EXPECT_GT (tyvtest::inkIn (small, small.getBounds(), grey, 6), 100);

    EXPECT_FALSE (TyvUI::FlutedKnob::geometry ({ 0, 0, 10, 10 }).has_value());
    EXPECT_FALSE (TyvUI::FlutedKnob::geometry ({ 0, 0, 40, 10 }).has_value());
    // Asserted, as the next line dereferences the optional. The radius is 0.7 of half the side:
    // 0.7 * 6 = 4.2.
    ASSERT_TRUE (TyvUI::FlutedKnob::geometry ({ 0, 0, 12, 12 }).has_value());
    EXPECT_FLOAT_EQ (TyvUI::FlutedKnob::geometry ({ 0, 0, 12, 12 })->knobRadius, 4.2f);
}

namespace
{
struct ArcRow
{
    const char* description;
    // Tells a missing property, passed on as a null pointer, from one that is there.
    bool present;
    juce::var offset;
    float position;
    std::optional<float> modAngle; // expected, in radians
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of ArcRow;
// without it a failing row would be printed as raw bytes.
void PrintTo (const ArcRow& row, std::ostream* os)
{
    *os << row.description;
}

// Range 5 rad; the value at the middle (angle 0).
const ArcRow arcRows[] = {
    { "no property: no arc", false, {}, 0.5f, std::nullopt },
    { "offset 0.003 exactly: no arc", true, 0.003, 0.5f, std::nullopt },
    { "offset -0.003: no arc", true, -0.003, 0.5f, std::nullopt },
    { "offset 0.0035 is under 0.02 rad: no arc", true, 0.0035, 0.5f, std::nullopt },
    { "offset 0.005 is 0.025 rad: arc", true, 0.005, 0.5f, 0.025f },
    { "offset 0.2: arc a fifth of the range on", true, 0.2, 0.5f, 1.0f },
    { "offset -0.2: arc back", true, -0.2, 0.5f, -1.0f },
    { "offset past the end: arc to the end", true, 0.9, 0.5f, 2.5f },
    { "offset past the start: arc to the start", true, -0.9, 0.5f, -2.5f },
    { "value at the end pushed further: nothing left to draw", true, 0.3, 1.0f, std::nullopt },
    { "offset as text is read as a number", true, "0.2", 0.5f, 1.0f },
};

class ModulationArcTable : public testing::TestWithParam<ArcRow>
{
};

TEST_P (ModulationArcTable, ArcRunsToTheClampedModulatedAngle)
{
    const auto& row = GetParam();
    // Position 0.5 gives -2.5 + 0.5 * 5 = 0, and an offset of 0.2 then adds 0.2 * 5 = 1 rad. At
    // position 1 the angle is already 2.5, so clamping leaves an arc of no length and no result.
    const float angle = rangeStart + row.position * (rangeEnd - rangeStart);
    const auto result = TyvUI::FlutedKnob::modulatedAngle (angle, rangeStart, rangeEnd, row.present ? &row.offset : nullptr);
    // Stops here on a mismatch, since reading an empty result below would be undefined.
    ASSERT_EQ (result.has_value(), row.modAngle.has_value());
    if (row.modAngle)
    {
        EXPECT_NEAR (*result, *row.modAngle, 1.0e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P (Rows, ModulationArcTable, testing::ValuesIn (arcRows),
                          [] (const testing::TestParamInfo<ArcRow>& row) {
                              // A test name may hold letters, digits and underscores, so the
                              // description is turned into one; two descriptions that come out
                              // alike would clash.
                              return tyvtest::identifierWords (row.param.description, false);
                          });
} // namespace

TEST_F (FlutedKnobTest, ModulationArcIsDrawnInCyanFromTheValueToTheModulatedValue)
{
    constexpr int size = 100;
    const float k = 35.0f, arcRadius = k + 1.8f;
    const auto isCyan = [] (juce::Colour c) { return c.getBlue() > 180 && c.getGreen() > 150 && c.getRed() < 120; };

    // Drawn before the property is set; the slider keeps modOffset from then on, and the later
    // drawings read its latest value.
    const auto plain = drawKnob (size, 0.5f);
    slider.getProperties().set ("modOffset", 0.2f);
    const auto arc = drawKnob (size, 0.5f);
    slider.getProperties().set ("modOffset", 0.9f);
    const auto clamped = drawKnob (size, 0.5f);
    tyvtest::saveArtefact (plain, "knob-no-arc");
    tyvtest::saveArtefact (arc, "knob-arc");
    tyvtest::saveArtefact (clamped, "knob-arc-clamped");

    // The arc from angle 0 to 1 rad: at 0.5 rad on its radius.
    const auto onArc = polar (size, 0.5f, arcRadius);
    EXPECT_TRUE (isCyan (pixel (arc, onArc.x, onArc.y))) << tyvtest::describe (pixel (arc, onArc.x, onArc.y));
    EXPECT_FALSE (isCyan (pixel (plain, onArc.x, onArc.y)));
    // Nothing on the other side of the value.
    const auto before = polar (size, -0.5f, arcRadius);
    EXPECT_FALSE (isCyan (pixel (arc, before.x, before.y)));

    // Clamped at the end of the range (2.5 rad): well past the unclamped
    // 1 rad, nothing beyond the end. (Lower down, the drop shadow darkens it.)
    const auto nearEnd = polar (size, 1.9f, arcRadius);
    EXPECT_TRUE (isCyan (pixel (clamped, nearEnd.x, nearEnd.y)));
    // Unclamped, 0.9 * 5 = 4.5 rad would sweep over this point.
    const auto pastEnd = polar (size, 2.9f, arcRadius);
    EXPECT_FALSE (isCyan (pixel (clamped, pastEnd.x, pastEnd.y)));
}

TEST_F (FlutedKnobTest, FlutesTurnWithTheValueWhileTheLightStaysPut)
{
    constexpr int size = 100;
    const float k = 35.0f;
    const float lit = -0.65f; // where the light falls

    // A flute's ridge under the light, then turned half a flute on.
    const auto ridge = drawKnob (size, positionFor (lit));
    const auto valley = drawKnob (size, positionFor (lit + TyvUI::FlutedKnob::fluteRepeat / 2.0f));
    tyvtest::saveArtefact (ridge, "knob-ridge-under-the-light");
    tyvtest::saveArtefact (valley, "knob-valley-under-the-light");

    const auto rim = polar (size, lit, 0.93f * k);
    EXPECT_GT (tyvtest::brightness (pixel (ridge, rim.x, rim.y)), 0.6f);
    EXPECT_LT (tyvtest::brightness (pixel (valley, rim.x, rim.y)), 0.35f);

    // The pointer dots follow the value.
    for (const float distance : { 0.65f * k, 0.84f * k })
    {
        const auto dotRidge = polar (size, lit, distance);
        const auto dotValley = polar (size, lit + TyvUI::FlutedKnob::fluteRepeat / 2.0f, distance);
        EXPECT_GT (tyvtest::brightness (pixel (ridge, dotRidge.x, dotRidge.y)), 0.9f);
        EXPECT_GT (tyvtest::brightness (pixel (valley, dotValley.x, dotValley.y)), 0.9f);
    }

    // The flutes' shading stays brighter on the lit side than on the far
    // side, whichever way the knob is turned.
    const auto litSide = polar (size, lit + 0.3f, 0.7f * k);
    const auto farSide = polar (size, lit + juce::MathConstants<float>::pi, 0.7f * k);
    for (const auto* image : { &ridge, &valley })
        EXPECT_GT (tyvtest::brightness (pixel (*image, litSide.x, litSide.y)),
                   tyvtest::brightness (pixel (*image, farSide.x, farSide.y)) + 0.2f);
}

TEST_F (FlutedKnobTest, CachedKnobLooksLikeTheOneDrawnAfresh)
{
    constexpr int size = 44;
    // Brings the arc into the comparison: at 0.37 it runs back 0.75 rad, at position 0 it is
    // clamped away.
    slider.getProperties().set ("modOffset", -0.15f);
    for (const float scale : { 1.0f, 2.0f })
        for (const float position : { 0.0f, 0.37f, 0.81f })
        {
            SCOPED_TRACE (juce::String (scale) + " " + juce::String (position));
            lookAndFeel.setKnobImageCacheEnabled (true);
            const auto cached = drawKnob (size, position, scale);
            lookAndFeel.setKnobImageCacheEnabled (false);
            const auto fresh = drawKnob (size, position, scale);
            if (position == 0.37f)
            {
                tyvtest::saveArtefact (cached, "knob-cached-" + juce::String (scale));
                tyvtest::saveArtefact (fresh, "knob-fresh-" + juce::String (scale));
            }

            int checked = 0;
            for (int gy = 0; gy <= 20; ++gy)
                for (int gx = 0; gx <= 20; ++gx)
                {
                    const float x = (0.5f + (float) gx * 2.1f) * scale, y = (0.5f + (float) gy * 2.1f) * scale;
                    EXPECT_TRUE (tyvtest::colourNear (pixel (cached, x, y), pixel (fresh, x, y), 40)) << x << ", " << y;
                    ++checked;
                }
            EXPECT_EQ (checked, 441);
        }
}

TEST_F (FlutedKnobTest, CacheRendersEachSizeAndFlutePositionOnce)
{
    auto& cache = lookAndFeel.knobImageCache();
    cache.clear();
    drawKnob (44, 0.5f);
    EXPECT_EQ (cache.imageCount(), 2u); // scale and body
    drawKnob (44, 0.5f);
    EXPECT_EQ (cache.imageCount(), 2u);

    // A sixth of a turn on, the flutes stand where they stood.
    drawKnob (44, 0.5f + TyvUI::FlutedKnob::fluteRepeat / (rangeEnd - rangeStart));
    // The same body serves both values, so what shows the value itself has to be drawn outside the
    // cached image.
    EXPECT_EQ (cache.imageCount(), 2u);

    // A tenth of the range is 0.5 rad, less than one repeat, so the body is new; the scale image
    // does not depend on the value and is shared.
    drawKnob (44, 0.6f);
    EXPECT_EQ (cache.imageCount(), 3u);
    drawKnob (44, 0.6f, 2.0f); // another device scale: its own images
    EXPECT_EQ (cache.imageCount(), 5u);
    drawKnob (60, 0.6f);
    EXPECT_EQ (cache.imageCount(), 7u);

    // The quantised flute position is within a third of a device pixel of the
    // true one at the flute tips.
    const float k = 0.7f * 22.0f;
    for (const float angle : { -2.0f, -0.3f, 0.0f, 0.77f, 2.4f })
    {
        const float quantised = TyvUI::KnobImageCache::quantisedFluteAngle (angle, k, 2.0f);
        // Folds the difference to the nearest whole repeat, as flutes one repeat apart look the
        // same.
        const float error = std::remainder (quantised - angle, TyvUI::FlutedKnob::fluteRepeat);
        // The angle error times the radius is a distance at the tips, doubled for scale 2. The
        // limit is half of a 0.35 px step plus rounding slack; with k = 15.4 that is about 0.0057
        // rad.
        EXPECT_LE (std::abs (error) * k * 2.0f, 0.35f / 2.0f + 1.0e-4f) << angle;
    }
}

TEST_F (FlutedKnobTest, CacheStaysWithinItsBudget)
{
    TyvUI::KnobImageCache cache (200'000);
    juce::Image image (juce::Image::ARGB, 200, 200, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    for (int i = 0; i < 40; ++i)
        cache.drawBody (g, { 0, 0, 60, 60 }, (float) i * 0.013f);
    EXPECT_LE (cache.byteCount(), 200'000u);
    // Keeping nothing at all would meet the budget too, so at least one image has to remain.
    EXPECT_GE (cache.imageCount(), 1u);
}
