/*
 * Checks how a slider is turned into a segmented switch, first as data and then as pixels. The
 * table builds a plain juce::Slider per row and asks describeSwitch for style, segment count and
 * selection; the drawing tests render a SegmentedSwitchSlider and sample the image. Both steer the
 * result through the slider's style, range and value and its "labels" and "diodeStyle" properties.
 * Sample points are slider coordinates times the render scale.
 */
#include "ui/UiTestSupport.h"

#include "support/TestNames.h"
#include "ui/widgets/SegmentedSwitchSlider.h"
#include "ui/widgets/SwitchLayout.h"

#include <ostream>
#include <vector>

namespace
{
using TyvUI::SwitchStyle;

// An empty list still creates the property, which is not the same input as leaving it unset.
void setCaptions (juce::Slider& slider, const std::vector<const char*>& captions)
{
    juce::Array<juce::var> labels;
    for (const auto* caption : captions)
        labels.add (juce::String (caption));
    slider.getProperties().set ("labels", labels);
}

// One table case: the slider's settings first, then what describeSwitch must make of them. The
// rows fill the fields by position, so the order here and in the table must change together.
struct StyleRow
{
    // Printed on failure and turned into the test's name, so it must stay unique among the rows
    // once reduced to identifier words.
    const char* description;
    std::vector<const char*> captions;
    // When false, "labels" is never set and the captions field is ignored.
    bool hasCaptions;
    bool diode;
    bool vertical;
    double minimum, maximum, value;
    SwitchStyle style;
    int segments;
    // Index from zero, or -1 when no segment is lit. It is not compared when segments is 0.
    int selected;
    const char* firstCaption;
};

// GoogleTest finds this overload through the type's namespace and prints the description in place
// of the raw bytes of the row.
void PrintTo (const StyleRow& row, std::ostream* os)
{
    *os << row.description;
}

const StyleRow styleRows[] = {
    { "no captions, range 0..3: rocker captioned by index", {}, false, false, false, 0, 3, 2, SwitchStyle::rocker, 4, 2, "0" },
    { "no captions with diode style: LED without captions", {}, false, true, false, 0, 3, 2, SwitchStyle::led, 4, 2, "" },
    { "no captions, vertical: scale captioned by index", {}, false, false, true, 0, 3, 1, SwitchStyle::vertical, 4, 1, "0" },
    { "waveform captions: LED with glyphs", { "SAW", "SQR", "TRI" }, true, false, false, 0, 2, 0, SwitchStyle::led, 3, 0, "SAW" },
    { "one caption not a waveform: rocker", { "SAW", "SQR", "UP" }, true, false, false, 0, 2, 1, SwitchStyle::rocker, 3, 1, "SAW" },
    { "mixed captions with diode style: LED", { "SAW", "SQR", "UP" }, true, true, false, 0, 2, 1, SwitchStyle::led, 3, 1, "SAW" },
    { "diode style false: rocker", { "UP", "DOWN" }, true, false, false, 0, 1, 1, SwitchStyle::rocker, 2, 1, "UP" },
    { "vertical waveform captions: still the scale", { "SAW", "SQR" }, true, false, true, 0, 1, 0, SwitchStyle::vertical, 2, 0, "SAW" },
    { "value past the last caption: horizontal lights the last", { "I", "II", "III" }, true, false, false, 0, 5, 5, SwitchStyle::rocker, 3, 2, "I" },
    { "value past the last caption: vertical lights none", { "I", "II", "III" }, true, false, true, 0, 5, 5, SwitchStyle::vertical, 3, -1, "I" },
    { "range not starting at zero: selection counts from the minimum", {}, false, false, false, 2, 5, 4, SwitchStyle::rocker, 4, 2, "0" },
    { "fewer than one segment: nothing", {}, false, false, false, 0, -1, 0, SwitchStyle::none, 0, -1, "" },
};

class SwitchStyleTable : public testing::TestWithParam<StyleRow>
{
protected:
    // Starts JUCE before the test body creates its slider and shuts it down only after that slider
    // is gone.
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_P (SwitchStyleTable, ChoosesStyleSegmentsAndSelection)
{
    const auto& row = GetParam();
    juce::Slider slider (row.vertical ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    // The range comes first because setValue limits the value to the range in force.
    slider.setRange (row.minimum, row.maximum, 1.0);
    slider.setValue (row.value, juce::dontSendNotification);
    if (row.hasCaptions)
        setCaptions (slider, row.captions);
    if (row.diode)
        slider.getProperties().set ("diodeStyle", true);

    const auto layout = TyvUI::describeSwitch (slider);
    EXPECT_EQ (layout.style, row.style);
    EXPECT_EQ (layout.segments, row.segments);
    if (row.segments > 0)
    {
        EXPECT_EQ (layout.selected, row.selected);
        EXPECT_EQ (layout.captionFor (0), row.firstCaption);
        EXPECT_EQ (layout.hovered, -1);
    }
}

INSTANTIATE_TEST_SUITE_P (Rows, SwitchStyleTable, testing::ValuesIn (styleRows),
                          [] (const testing::TestParamInfo<StyleRow>& row) {
                              return tyvtest::identifierWords (row.param.description, false);
                          });

//==============================================================================
class SegmentedSwitchDrawingTest : public tyvtest::UiTest
{
protected:
    SegmentedSwitchSlider slider;

    // Sets up a horizontal switch whose values are the caption indices: four captions give the
    // range 0..3 in steps of 1. The only property written is "labels", so a "diodeStyle" set
    // earlier stays in force.
    void makeSwitch (std::vector<const char*> captions, int width, int height, double value)
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The size is converted before 1 is subtracted, so an empty list would give -1.0 and not a
        // wrapped unsigned number.
        slider.setRange (0.0, (double) captions.size() - 1.0, 1.0);
        slider.setValue (value, juce::dontSendNotification);
        setCaptions (slider, captions);
        slider.setBounds (0, 0, width, height);
    }
};

const juce::Colour litKey (0xFFFBE7CCu); // the middle of the lit key's gradient

TEST_F (SegmentedSwitchDrawingTest, RockerLightsTheKeyThatAClickThereSelects)
{
    makeSwitch ({ "OFF", "I", "II", "BOTH" }, 120, 24, 1.0);
    const auto image = tyvtest::render (slider, 2.0f);
    tyvtest::saveArtefact (image, "switch-rocker-1-of-4");

    // The frame is 118 px wide from x = 1; key 1 runs from 30.5 to 60. A
    // click at 30 selects it, so that is where it must be lit.
    EXPECT_TRUE (tyvtest::colourNear (tyvtest::pixel (image, 2 * 32.0f, 2 * 8.0f), litKey, 18));
    EXPECT_TRUE (tyvtest::colourNear (tyvtest::pixel (image, 2 * 58.0f, 2 * 8.0f), litKey, 18));
    EXPECT_LT (tyvtest::brightness (tyvtest::pixel (image, 2 * 28.0f, 2 * 8.0f)), 0.3f);
    EXPECT_LT (tyvtest::brightness (tyvtest::pixel (image, 2 * 62.0f, 2 * 8.0f)), 0.3f);
    // Drawing and hit testing divide different widths, 118 / 4 = 29.5 px and 120 / 4 = 30 px, so
    // the samples are placed where both agree on key 1.
    EXPECT_EQ (slider.segmentAt (32.0f), 1);
    EXPECT_EQ (slider.segmentAt (58.0f), 1);
}

TEST_F (SegmentedSwitchDrawingTest, HoveredKeyTurnsOrangeAndTheSelectedOneStaysLit)
{
    makeSwitch ({ "A", "B", "C" }, 90, 24, 0.0);
    slider.setHoveredStep (2);
    const auto image = tyvtest::render (slider, 2.0f);
    tyvtest::saveArtefact (image, "switch-rocker-hover");
    // The caption "C" of the hovered key is orange; the others stay as they are.
    int orange = 0;
    // The search covers the third key, which runs from about 1 + 2 x 29.33 = 59.7 to 89. The lit
    // key's colour has green 231, so the green limit of 160 keeps it out of the count.
    for (int x = 2 * 60; x < 2 * 88; ++x)
        for (int y = 2 * 4; y < 2 * 16; ++y)
        {
            const auto c = image.getPixelAt (x, y);
            orange += c.getRed() > 200 && c.getGreen() > 80 && c.getGreen() < 160 && c.getBlue() < 60 ? 1 : 0;
        }
    EXPECT_GT (orange, 10);
    EXPECT_TRUE (tyvtest::colourNear (tyvtest::pixel (image, 2 * 5.0f, 2 * 8.0f), litKey, 18));
}

TEST_F (SegmentedSwitchDrawingTest, ValuePastTheCaptionsLightsTheLastKeyButNoScaleStep)
{
    makeSwitch ({ "I", "II", "III" }, 90, 24, 0.0);
    // Widens the range past the three captions: 5 is now a valid value with no caption of its own.
    slider.setRange (0.0, 5.0, 1.0);
    slider.setValue (5.0, juce::dontSendNotification);
    const auto horizontal = tyvtest::render (slider, 2.0f);
    tyvtest::saveArtefact (horizontal, "switch-rocker-value-past-captions");
    EXPECT_TRUE (tyvtest::colourNear (tyvtest::pixel (horizontal, 2 * 85.0f, 2 * 8.0f), litKey, 18));

    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setBounds (0, 0, 70, 80);
    const auto vertical = tyvtest::render (slider, 2.0f);
    tyvtest::saveArtefact (vertical, "switch-vertical-value-past-captions");
    // No step carries the amber band or dot.
    int amber = 0;
    for (int x = 0; x < vertical.getWidth(); ++x)
        for (int y = 0; y < vertical.getHeight(); ++y)
        {
            const auto c = vertical.getPixelAt (x, y);
            // The band colour tested below, 0xFFDD7700, is (221, 119, 0) and falls inside these
            // limits, so a lit step would be counted.
            amber += c.getRed() > 200 && c.getGreen() > 90 && c.getGreen() < 140 && c.getBlue() < 40 ? 1 : 0;
        }
    EXPECT_EQ (amber, 0);

    // In range, the step lights: the middle one for value 1, halfway up.
    slider.setValue (1.0, juce::dontSendNotification);
    const auto lit = tyvtest::render (slider, 2.0f);
    tyvtest::saveArtefact (lit, "switch-vertical-middle");
    // Value 1 of three steps sits at 1 / 2 of the scale, counted by captions and not by the range
    // of 5: ty = 80 - 7 - 33 = 40.
    const float ty = 80.0f - 7.0f - 0.5f * (80.0f - 14.0f);
    EXPECT_TRUE (tyvtest::colourNear (tyvtest::pixel (lit, 2 * 22.0f, 2 * ty), juce::Colour (0xFFDD7700u), 20));
}

TEST_F (SegmentedSwitchDrawingTest, LedStyleDrawsWaveformGlyphsAndLightsTheSelectedLed)
{
    makeSwitch ({ "SAW", "SQR", "TRI", "SIN" }, 120, 24, 2.0);
    const auto image = tyvtest::render (slider, 2.0f);
    tyvtest::saveArtefact (image, "switch-led-waveforms");

    // LEDs at y = 17.5 under each segment centre (15, 45, 75, 105).
    EXPECT_GT (tyvtest::pixel (image, 2 * 75.0f, 2 * 17.5f).getRed(), 230);
    EXPECT_GT (tyvtest::pixel (image, 2 * 75.0f, 2 * 17.5f).getGreen(), 150);
    for (const float cx : { 15.0f, 45.0f, 105.0f })
        EXPECT_TRUE (tyvtest::colourNear (tyvtest::pixel (image, 2 * cx, 2 * 17.5f), juce::Colour (0xFF525762u), 20));

    // Glyphs leave ink in their boxes (y 1.5..10.5), none between them.
    for (const float cx : { 15.0f, 45.0f, 75.0f, 105.0f })
        EXPECT_GT (tyvtest::inkIn (image, juce::Rectangle<float> (2 * (cx - 7.5f), 2 * 1.5f, 2 * 15.0f, 2 * 9.0f).toNearestInt(),
                                   juce::Colours::black),
                   20);
    // This gap is x 28..32, y 3..9 in slider coordinates, between the first glyph box, which ends
    // at 22.5, and the second, which starts at 37.5.
    EXPECT_EQ (tyvtest::inkIn (image, { 2 * 28, 2 * 3, 2 * 4, 2 * 6 }, juce::Colours::black), 0);
}

TEST_F (SegmentedSwitchDrawingTest, LongCaptionsShrinkToTheirSegment)
{
    // An eight-letter caption in a 40 px LED segment starts at 9.5 px and is
    // shrunk to fit 38 px, never below 7.5 px.
    slider.getProperties().set ("diodeStyle", true);
    makeSwitch ({ "SEQUENCE", "CHORD" }, 80, 24, 0.0);
    const auto image = tyvtest::render (slider, 2.0f);
    tyvtest::saveArtefact (image, "switch-led-long-captions");
    const auto text = juce::Rectangle<int> (0, 2, 2 * 40, 2 * 13);
    // Ink stays within the segment (x 0.5 .. 39.5).
    EXPECT_GT (tyvtest::inkIn (image, text, juce::Colours::black), 30);
    // One image column, half a slider pixel wide, at the far left: ink here would mean that the
    // caption runs over the segment's edge.
    EXPECT_EQ (tyvtest::inkIn (image, { 0, 2, 1, 2 * 13 }, juce::Colours::black), 0);
}

TEST_F (SegmentedSwitchDrawingTest, SwitchWithoutSegmentsDrawsNothing)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setBounds (0, 0, 100, 24);

    // An empty caption list counts as none: the range gives the segments.
    slider.setRange (0.0, 1.0, 1.0);
    slider.getProperties().set ("labels", juce::Array<juce::var>());
    EXPECT_EQ (TyvUI::describeSwitch (slider).segments, 2);

    // A range that ends before it starts gives no segment at all.
    slider.setRange (0.0, -1.0, 1.0);
    // The empty caption list is still set, so the range decides: -1 - 0 + 1 = 0 segments.
    const auto image = tyvtest::render (slider);
    EXPECT_EQ (tyvtest::inkIn (image, image.getBounds(), juce::Colours::black), 0);
}
} // namespace
